/*
 * Tests the mode chooser window: its fixed size, its labels and its button captions, and what each
 * of its three buttons does. Two buttons hide the chooser and open their compare window as a modal
 * dialog; the exit button opens nothing. A fixture builds recording fakes for dialogs, clipboard,
 * settings and printers and bundles them into the services the window is given.
 */
#include "support/scripted_dialogs.h"
#include "ui/frmoptions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tessaly {
namespace {

using testing::FakeClipboard;
using testing::FakePrinters;
using testing::MemorySettings;
using testing::ScriptedDialogs;

class ModeChooser : public ::testing::Test {
protected:
    ScriptedDialogs dialogs_;
    FakeClipboard clipboard_;
    MemorySettings settings_;
    FakePrinters printers_;
    // The services take the four fakes declared above, so those fields must come first in order to
    // be built first.
    AppServices services_ {dialogs_, clipboard_, settings_, printers_};
};

TEST_F(ModeChooser, ShowsBothModesInAFixedWindow)
{
    frmoptions chooser(services_);
    chooser.show();
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Options.."));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(chooser.minimumSize(), chooser.maximumSize());
    const auto text = [&](const char* name) { return chooser.findChild<QWidget*>(QLatin1String(name)); };
    EXPECT_EQ(static_cast<QLabel*>(text("Label1"))->text(),
        QStringLiteral("Remove duplicates from master list\n\nAdd new email(s) to master if found."));
    EXPECT_EQ(static_cast<QLabel*>(text("Label2"))->text(),
        QStringLiteral("Remove all entries of master list\n\nIf present in compared list."));
    // The captions are pinned as the window shows them: cmdremove reads "Add" and cmdadd reads
    // "Remove".
    EXPECT_EQ(static_cast<QAbstractButton*>(text("cmdremove"))->text(), QStringLiteral("Add"));
    EXPECT_EQ(static_cast<QAbstractButton*>(text("cmdadd"))->text(), QStringLiteral("Remove"));
    EXPECT_EQ(static_cast<QAbstractButton*>(text("cmdexit"))->text(), QStringLiteral("Exit"));
}

TEST_F(ModeChooser, EachButtonClosesTheChooserAndOpensItsWindowModally)
{
    struct Case {
        const char* button;
        QString opened; // empty: nothing opens
    };
    const Case cases[] = {
        {"cmdremove", QStringLiteral("frmcompare_and_add")},
        {"cmdadd", QStringLiteral("frmcompare_and_delete")},
        {"cmdexit", QString()},
    };
    for (const Case& c : cases) {
        frmoptions chooser(services_);
        chooser.show();
        QString opened;
        bool chooserWasHidden = false;
        // A click that opens a modal window blocks in that window's event loop until it closes.
        // This zero-delay timer fires inside that loop, records which window opened and whether
        // the chooser was already hidden, and then closes the window so the click can return.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                chooserWasHidden = !chooser.isVisible();
                modal->close();
            }
        });
        ASSERT_TRUE(chooser.isVisible()) << c.button;
        QTest::mouseClick(chooser.findChild<QAbstractButton*>(QLatin1String(c.button)), Qt::LeftButton);
        // For the exit button no modal loop runs, so the pending timer fires here instead. It
        // finds no modal widget and leaves opened empty, which matches the case's expectation.
        QApplication::processEvents();
        EXPECT_EQ(opened, c.opened) << c.button;
        if (!c.opened.isEmpty()) {
            EXPECT_TRUE(chooserWasHidden) << c.button << ": the chooser stayed over the window it opened";
        }
        EXPECT_FALSE(chooser.isVisible()) << c.button;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.button;
    }
}

} // namespace
} // namespace tessaly
