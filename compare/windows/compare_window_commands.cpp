/*
 * Holds the command handlers the two compare windows share: loading lists with Browse, deleting a
 * selected entry, saving, printing, removing entries that contain some text, the toolbar commands,
 * and the message helpers. Every command changes a pane through its ListPaneModel's change and
 * then rewrites the count labels. The figures are kept as text in those labels and read back by
 * labelText, so the order in which labels are read and written matters. Loading goes through
 * chooseListFile, then loadInto, and only after a successful read are the counts written.
 */
#include "compare/count_field.h"
#include "compare/list_file.h"
#include "compare/list_operations.h"
#include "compare/windows/compare_window.h"
#include "compare/windows/list_pane_model.h"
#include "output/print_list_report.h"
#include "ui/frmabout.h"
#include "ui/platform/local_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <string_view>
#include <vector>

namespace tessaly {
namespace {

// Open-dialog filter written as pairs of a description and a pattern separated by '|'.
constexpr std::string_view kListFilter
    = "Text Files (*.txt*)|*.txt*|HTML Files (*.htm,*.html)|*.htm;*.html|Email Files (*.eml)|*.eml";
constexpr std::string_view kSaveFilter = "All Files (*.*)|*.*|Text Files(*.txt)|*.txt";

// Builds the limit message from ListPane::kMaxEntries, so the text always matches the limit.
std::string limitText()
{
    return "A list can hold at most " + std::to_string(ListPane::kMaxEntries) + " entries.";
}

} // namespace

// Sends the message with whatever buttons Message holds by default, and ignores the answer.
// deleteSelected builds its own Message because it needs Yes and No.
void CompareWindow::showMessage(std::string prompt, std::optional<std::string> title, MessageIcon icon)
{
    Message message;
    message.prompt = std::move(prompt);
    message.title = std::move(title);
    message.icon = icon;
    services_.dialogs.showMessage(message);
}

std::string CompareWindow::labelText(const QLabel* label)
{
    return label->text().toStdString();
}

void CompareWindow::setLabelText(QLabel* label, const std::string& text)
{
    label->setText(QString::fromStdString(text));
}

// Keys are the action data values set in buildControls. A key with no branch does nothing.
void CompareWindow::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("exit"))
        close();
    else if (key == QLatin1String("print"))
        cmdprint_Click();
    else if (key == QLatin1String("help"))
        showHelp();
    else if (key == QLatin1String("about"))
        showAbout();
}

void CompareWindow::showHelp()
{
    // The help page is looked up under the directory of the running executable, at help/help.htm.
    const QString page
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/help.htm"));
    services_.dialogs.shellOpen(pathFromQt(page));
}

void CompareWindow::showAbout()
{
    frmabout about(this);
    about.exec();
}

std::optional<std::string> CompareWindow::chooseListFile()
{
    // With fileMustExist false, a path that does not exist can be returned. It is then left to
    // loadInto to read.
    const std::optional<FileChoice> choice
        = dlg1.showOpen(services_.dialogs, std::string(kListFilter), 1, /*fileMustExist=*/false);
    if (!choice) {
        showMessage("You cancelled the operation", std::nullopt, MessageIcon::Information);
        return std::nullopt;
    }
    return choice->fullPath;
}

bool CompareWindow::loadInto(ListPaneModel& model, const std::string& path)
{
    ListLoad load;
    try {
        // Keeps the outcome of the read for the checks below.
        model.change([&](ListPane& pane) { load = loadListFile(path, pane); });
    } catch (...) {
        // What was read so far goes, as the Browse that started the load had emptied the pane.
        model.change([](ListPane& pane) { pane.clear(); });
        // Rethrows after clearing, so runGuarded, which wraps every Browse, still sees the
        // failure.
        throw;
    }
    if (!load.ok()) {
        showMessage("The list file could not be read.\r\r" + path + "\r" + load.error, std::nullopt,
            MessageIcon::Exclamation);
        return false;
    }
    // The file was read, but the lines past the limit were dropped. The load still counts as a
    // success.
    if (load.leftOut > 0) {
        showMessage(limitText() + "\r\rThe last " + std::to_string(load.leftOut)
                + " line(s) of the file were left out.",
            "List too long", MessageIcon::Exclamation);
    }
    return true;
}

void CompareWindow::cmdbrowsemaster_Click()
{
    // Clears the pane and counts before the dialog opens, so cancelling leaves the master pane
    // empty with blank counts.
    masterModel_->change([](ListPane& pane) { pane.clear(); });
    lblremoved->clear();
    lblmastercount->clear();
    if (lbladded != nullptr)
        lbladded->clear();
    const std::optional<std::string> path = chooseListFile();
    if (!path)
        return;
    // The path is shown before the read, so it stays visible even when loadInto fails.
    lblfilescan->setText(pathForDisplay(*path));
    lblfilescan->setToolTip(lblfilescan->text());
    if (!loadInto(*masterModel_, *path))
        return;
    setLabelText(lblmastercount, countFieldText(masterPane_.count()));
}

void CompareWindow::cmdbrowsecompare_Click()
{
    // The compared pane is emptied even when the master check below turns the command away.
    comparedModel_->change([](ListPane& pane) { pane.clear(); });
    if (comparedBrowseEmptiesCounts_) {
        lblremoved->clear();
        lblmastercount->clear();
    }
    if (masterPane_.empty()) {
        showMessage("You must Load a master file first", "Load a master file", MessageIcon::Exclamation);
        return;
    }
    const std::optional<std::string> path = chooseListFile();
    if (!path || !loadInto(*comparedModel_, *path))
        return;
    // Writes the hidden baseline count that each window's cmdMerge_Click subtracts from.
    setLabelText(lbllist2count, countFieldText(comparedPane_.count()));
}

void CompareWindow::deleteSelected(ListPaneModel& model, QPushButton* button, bool isMaster)
{
    ListPane& pane = model.pane();
    if (pane.empty()) {
        showMessage("Nothing to Delete", "Error", MessageIcon::Exclamation);
        return;
    }
    // The entry's text is both the title and the question, prefixed with "Delete." only in the
    // master pane.
    const std::string entry = pane.selectedText();
    Message question;
    question.prompt = isMaster ? "Delete.  " + entry + "  ?" : entry;
    question.title = entry;
    question.icon = MessageIcon::Information;
    question.buttons = MessageButtons::YesNo;
    if (services_.dialogs.showMessage(question) != MessageAnswer::Yes)
        return;
    const int selected = pane.selectedIndex();
    // Checked after the answer, so with no selected row the question is still asked and Yes then
    // does nothing.
    if (selected < 0)
        return;
    model.change([selected](ListPane& changed) { changed.removeAt(static_cast<std::size_t>(selected)); });
    // Disabled again until a new selection. The count labels are not changed here.
    button->setEnabled(false);
}

void CompareWindow::cmddeletemaster_Click()
{
    deleteSelected(*masterModel_, cmddeletemaster, true);
}

void CompareWindow::cmddeletecompare_Click()
{
    deleteSelected(*comparedModel_, cmddeletecompare, false);
}

void CompareWindow::List1_Click()
{
    const QModelIndexList selected = List1->selectionModel()->selectedRows();
    // -1 marks no selection in the pane. The button is only ever enabled here; it is disabled
    // again by deleteSelected or Form_Load.
    masterPane_.select(selected.isEmpty() ? -1 : selected.front().row());
    if (!selected.isEmpty())
        cmddeletemaster->setEnabled(true);
}

void CompareWindow::List2_Click()
{
    const QModelIndexList selected = List2->selectionModel()->selectedRows();
    comparedPane_.select(selected.isEmpty() ? -1 : selected.front().row());
    if (!selected.isEmpty())
        cmddeletecompare->setEnabled(true);
}

void CompareWindow::cmdsave_Click()
{
    // The command goes ahead when either pane holds entries, but only masterPane_ is written. An
    // empty error string means the save succeeded.
    if (masterPane_.empty() && comparedPane_.empty()) {
        showMessage("Sorry.  Nothing to Save", "Error", MessageIcon::Exclamation);
        return;
    }
    const std::optional<FileChoice> choice = dlg1.showSave(services_.dialogs, std::string(kSaveFilter), 2);
    if (!choice)
        return;
    const std::string error = saveListFile(choice->fullPath, masterPane_);
    if (!error.empty()) {
        showMessage("The list could not be saved.\r\r" + choice->fullPath + "\r" + error, "Save failed",
            MessageIcon::Exclamation);
    }
}

void CompareWindow::cmdprint_Click()
{
    if (masterPane_.empty()) {
        showMessage("There is Nothing to Print ", "OOPs", MessageIcon::Exclamation);
        return;
    }
    // The views point into masterPane_'s entries and are only used during the print call below.
    const std::vector<std::string_view> addresses(masterPane_.entries().begin(), masterPane_.entries().end());
    printListReport(addresses, services_.dialogs, services_.printers, pdfFileDialog_);
}

void CompareWindow::cmdremove_Click()
{
    if (masterPane_.empty()) {
        showMessage("You must Load a master file first", "Load a master file", MessageIcon::Exclamation);
        return;
    }
    const std::string searchText = Text2->text().toStdString();
    if (searchText.empty()) {
        showMessage("Enter some text to search for", "Enter text to search", MessageIcon::Exclamation);
        return;
    }
    // Removes every master entry that contains the search text.
    masterModel_->change([&searchText](ListPane& pane) { removeEntriesContaining(pane, searchText); });
    Label4->setText(QStringLiteral("Email(s) Removed"));
    // With no number in the master count there is no figure to show, and no not-found
    // message, since whether anything was removed is unknown.
    setLabelText(lblremoved, differenceFigure(labelText(lblmastercount), masterPane_.count()));
    setLabelText(lblmastercount, countFieldText(masterPane_.count()));
    // Only a figure of exactly "0" counts as not found. It also empties the search box.
    if (labelText(lblremoved) == "0") {
        showMessage(searchText + " Not found", std::string(), MessageIcon::Exclamation);
        Text2->clear();
    }
}

bool CompareWindow::refuseBlankMasterEntries()
{
    if (!hasBlankEntry(masterPane_))
        return false;
    showMessage("Blank Lines in your Master List are not allowed\r\rPlease remove them and reload the list",
        "Blank Lines Found", MessageIcon::Exclamation);
    // Only the pane is cleared. The path and count labels keep what they showed.
    masterModel_->change([](ListPane& pane) { pane.clear(); });
    return true;
}

} // namespace tessaly
