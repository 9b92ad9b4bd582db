/*
 * Tests how QtDialogServices turns the program's text into Qt's form and how its dialogs behave.
 * Carriage returns become line breaks and filter strings become Qt name filters. A message box
 * opened by showMessage answers Enter with its default button, and a progress dialog shows steps,
 * reports a cancel and goes away with its owner. pressEnterInNextBox must be called before
 * showMessage, because its timer only runs once the box's modal event loop is turning.
 */
#include "ui/platform/qt_dialog_services.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tessaly {
namespace {

TEST(QtDialogServices, CarriageReturnsBecomeLineBreaks)
{
    // Each lone carriage return becomes one line break, so "\r\r" gives an empty line between the
    // two sentences.
    EXPECT_EQ(toDisplayText("This will print 3  Email(s)\r\rAre you Sure ?"),
        QStringLiteral("This will print 3  Email(s)\n\nAre you Sure ?"));
    // A carriage return and line feed pair collapses to a single line break, not two.
    EXPECT_EQ(toDisplayText("a\r\nb"), QStringLiteral("a\nb"));
    EXPECT_EQ(toDisplayText("caf\xc3\xa9"), QStringLiteral("caf\u00e9"));
}

TEST(QtDialogServices, FilterStringsBecomeQtNameFilters)
{
    // Each "label|pattern" pair becomes "label (patterns)": "*.*" is widened to "*", and ";"
    // between patterns becomes a blank.
    EXPECT_EQ(toQtNameFilters("All Files (*.*)|*.*|Text Files(*.txt)|*.txt"),
        (QStringList {QStringLiteral("All Files (*.*) (*)"), QStringLiteral("Text Files(*.txt) (*.txt)")}));
    EXPECT_EQ(toQtNameFilters("HTML Files (*.htm,*.html)|*.htm;*.html"),
        QStringList {QStringLiteral("HTML Files (*.htm,*.html) (*.htm *.html)")});
}

struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Records the message box that is about to open, then presses Enter in it.
std::shared_ptr<BoxSeen> pressEnterInNextBox()
{
    auto seen = std::make_shared<BoxSeen>();
    // A zero-delay timer fires inside the modal box's event loop; the shared pointer lets the test
    // read what the lambda saw after the box closes.
    QTimer::singleShot(0, [seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        QTest::keyClick(box, Qt::Key_Return);
    });
    return seen;
}

TEST(QtDialogServices, EnterAnswersTheDefaultButton)
{
    QtDialogServices dialogs;
    auto seen = pressEnterInNextBox();
    Message question;
    question.prompt = "This will print 0  Email(s)\r\rAre you Sure ?";
    question.title = "print";
    question.icon = MessageIcon::Information;
    question.buttons = MessageButtons::YesNo;
    // With defaultIsNo, Enter lands on No, so the answer shows which button was the default.
    question.defaultIsNo = true;
    EXPECT_EQ(dialogs.showMessage(question), MessageAnswer::No);
    EXPECT_EQ(seen->title, QStringLiteral("print"));
    EXPECT_EQ(seen->text, QStringLiteral("This will print 0  Email(s)\n\nAre you Sure ?"));
    EXPECT_EQ(seen->icon, QMessageBox::Information);

    seen = pressEnterInNextBox();
    // No title is set here, so the box falls back to "Tessaly"; Exclamation is shown with Qt's
    // Warning icon.
    Message notice;
    notice.prompt = "Nothing to Delete";
    notice.icon = MessageIcon::Exclamation;
    EXPECT_EQ(dialogs.showMessage(notice), MessageAnswer::Ok);
    EXPECT_EQ(seen->title, QStringLiteral("Tessaly"));
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
}

TEST(QtDialogServices, ProgressDialogShowsStepsAndReportsCancel)
{
    QWidget window;
    window.show();
    window.activateWindow();
    QtDialogServices dialogs;
    {
        std::unique_ptr<ProgressDialog> progress = dialogs.openProgress("Reading documents");
        auto* shown = window.findChild<QProgressDialog*>();
        if (shown == nullptr) // no active window on some offscreen setups: the dialog is top-level
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(widget))
                    shown = dialog;
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(shown->windowTitle(), QStringLiteral("Reading documents"));

        progress->setProgress("Reading b.txt", 1, 3);
        EXPECT_EQ(shown->labelText(), QStringLiteral("Reading b.txt"));
        EXPECT_EQ(shown->value(), 1);
        EXPECT_EQ(shown->maximum(), 3);
        EXPECT_FALSE(progress->wasCancelled());

        // Cancelling the Qt dialog directly is what wasCancelled must pick up.
        shown->cancel();
        EXPECT_TRUE(progress->wasCancelled());
        // The guarded pointer turns null once the dialog is destroyed, proving that dropping the
        // ProgressDialog removes the Qt dialog too.
        QPointer<QProgressDialog> watched(shown);
        progress.reset();
        EXPECT_TRUE(watched.isNull());
    }
}

} // namespace
} // namespace tessaly
