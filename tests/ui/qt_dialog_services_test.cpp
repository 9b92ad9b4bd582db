#include "ui/platform/qt_dialog_services.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tessaly {
namespace {

TEST(QtDialogServices, CarriageReturnsBecomeLineBreaks)
{
    EXPECT_EQ(toDisplayText("This will print 3  Email(s)\r\rAre you Sure ?"),
        QStringLiteral("This will print 3  Email(s)\n\nAre you Sure ?"));
    EXPECT_EQ(toDisplayText("a\r\nb"), QStringLiteral("a\nb"));
    EXPECT_EQ(toDisplayText("caf\xc3\xa9"), QStringLiteral("caf\u00e9"));
}

TEST(QtDialogServices, FilterStringsBecomeQtNameFilters)
{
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
    question.defaultIsNo = true;
    EXPECT_EQ(dialogs.showMessage(question), MessageAnswer::No);
    EXPECT_EQ(seen->title, QStringLiteral("print"));
    EXPECT_EQ(seen->text, QStringLiteral("This will print 0  Email(s)\n\nAre you Sure ?"));
    EXPECT_EQ(seen->icon, QMessageBox::Information);

    seen = pressEnterInNextBox();
    Message notice;
    notice.prompt = "Nothing to Delete";
    notice.icon = MessageIcon::Exclamation;
    EXPECT_EQ(dialogs.showMessage(notice), MessageAnswer::Ok);
    EXPECT_EQ(seen->title, QStringLiteral("Tessaly"));
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
}

// The title bar as the X server holds it: Qt would put the application's name into an empty
// title. Runs where the platform is xcb (under xvfb-run); elsewhere there is no title bar.
TEST(QtDialogServicesOnX11, AnEmptyTitleShowsAnEmptyTitleBar)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server: run with QT_QPA_PLATFORM=xcb under xvfb-run";
    const struct {
        std::optional<std::string> title;
        const char* shown;
    } cases[] = {{std::string(), "\" \""}, {std::nullopt, "\"Tessaly\""}, {"print", "\"print\""}};
    for (const auto& c : cases) {
        QByteArray properties;
        QTimer::singleShot(300, [&properties] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(box->winId()), QStringLiteral("_NET_WM_NAME")});
            xprop.waitForFinished(10000);
            properties = xprop.readAllStandardOutput().trimmed();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QtDialogServices dialogs;
        Message message;
        message.prompt = "xyz Not found";
        message.title = c.title;
        dialogs.showMessage(message);
        EXPECT_EQ(properties, QByteArray("_NET_WM_NAME(UTF8_STRING) = ") + c.shown);
    }
}

// The shell's open is handed to the desktop's opener, here a stand-in that writes down what it
// was given, and nothing is reported back, whether the target exists or not. The offscreen
// platform opens nothing, so this too runs on X.
TEST(QtDialogServicesOnX11, ShellOpenHandsTheTargetOverAndShowsNothing)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "the offscreen platform opens nothing: run with QT_QPA_PLATFORM=xcb under xvfb-run";
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("opened.txt"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(record) + "'\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);

    bool messageShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&messageShown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            messageShown = true;
            modal->close();
        }
    });
    watch.start(20);
    QtDialogServices dialogs;
    dialogs.shellOpen("/nonexistent/help\xFF/help.htm");
    dialogs.shellOpen("https://tessaly.example.org");
    QByteArray opened;
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired() && opened.count('\n') < 2;) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QFile file(record);
        if (file.open(QIODevice::ReadOnly))
            opened = file.readAll();
    }
    qputenv("PATH", path);

    EXPECT_EQ(opened, "file:///nonexistent/help%FF/help.htm\nhttps://tessaly.example.org\n");
    EXPECT_FALSE(messageShown);
    for (const QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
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

        shown->cancel();
        EXPECT_TRUE(progress->wasCancelled());
        QPointer<QProgressDialog> watched(shown);
        progress.reset();
        EXPECT_TRUE(watched.isNull());
    }
}

} // namespace
} // namespace tessaly
