/*
 * Gives each UI test a fresh main window over scripted dialogs, a fake clipboard, in-memory
 * settings and fake printers, plus a temporary folder for the files it reads. The services outlive
 * any window, so openWindow can replace the window, and the new one sees whatever settings the old
 * one stored, as after a restart. Helpers find named child widgets, write files, run Select File
 * then Start The Scan, and read back the addresses shown in the list.
 */
#pragma once

#include "support/scripted_dialogs.h"
#include "support/temporary_files.h"
#include "ui/main_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace tessaly::testing {

// A main window over scripted services, with a folder for its files.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { openWindow(); }

    // Opens a new window over the same services, as a restart of the program would.
    void openWindow()
    {
        // The new window is built before the old one is destroyed by the assignment to window_.
        window_ = std::make_unique<Main>(AppServices {dialogs_, clipboard_, settings_, printers_});
        // Quits are counted rather than ending the process, so tests can check how often the
        // window asked to quit.
        window_->setQuitHandler([this] { ++quits_; });
        // Records each context menu the window would pop up. When popupChoice_ is set, its action
        // is triggered at once in place of the user's pick.
        window_->setPopupHandler([this](QMenu& menu, const QPoint&) {
            popups_.push_back(&menu);
            if (popupChoice_)
                popupChoice_->trigger();
        });
        window_->show();
    }

    template<typename Widget> Widget* child(const char* name) const
    {
        auto* widget = window_->findChild<Widget*>(QLatin1String(name));
        // A missing widget fails the test with its name printed, and the null result is still
        // returned to the caller.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    std::string writeFile(const std::string& name, const std::string& content) const
    {
        const std::string path = folder_.filePath(QString::fromStdString(name)).toStdString();
        // Binary mode keeps the content's bytes unchanged. The name is relative to the temporary
        // folder, and its parent folder must already exist.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    static std::string readFile(const std::string& path) { return testing::readFile(path); }

    // Select File with the file `content`, then Start The Scan.
    void scanDocument(const std::string& content, const QString& domainText = {})
    {
        // Every call rewrites document.txt, so repeated scans reuse one path.
        dialogs_.chooseNext(writeFile("document.txt", content));
        QTest::mouseClick(child<QPushButton>("cmdopen"), Qt::LeftButton);
        // An empty domainText clears the filter, so every address found is listed.
        child<QLineEdit>("txtDomainCheck")->setText(domainText);
        QTest::mouseClick(child<QPushButton>("cmdscan"), Qt::LeftButton);
    }

    QStringList shownAddresses() const
    {
        QStringList shown;
        const QAbstractItemModel* model = child<QTreeView>("ListView1")->model();
        // Only column 0, the address column, is read.
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->index(row, 0).data().toString();
        return shown;
    }

    QTemporaryDir folder_;
    ScriptedDialogs dialogs_;
    FakeClipboard clipboard_;
    MemorySettings settings_;
    FakePrinters printers_;
    std::unique_ptr<Main> window_;
    int quits_ = 0;
    std::vector<QMenu*> popups_;
    QAction* popupChoice_ = nullptr;
};

} // namespace tessaly::testing
