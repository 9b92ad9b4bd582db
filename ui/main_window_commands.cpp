// The main window's commands: Select File, the scan, the toolbar, the menus, the exports and
// the result list's pop-up menu.
#include "document/document_loader.h"
#include "output/list_exports.h"
#include "output/print_list_report.h"
#include "product_info.h"
#include "ui/frmabout.h"
#include "ui/frmoptions.h"
#include "ui/main_window.h"
#include "ui/platform/local_paths.h"
#include "ui/result_list_model.h"
#include "ui/services/clipboard.h"
#include "ui/services/command_guard.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTreeView>
#include <QUrl>

namespace tessaly {
namespace {

// Pairs of description and patterns, every field ended by '|' except the last, with a
// description's patterns separated by ';'. The last pair, "All Files (*)|*", lets any file be
// chosen.
constexpr std::string_view kOpenFilter = "Doc Files (*.doc)|*.doc|"
                                         "Text Files (*.txt)|*.txt|"
                                         "HTML Files (*.htm,*.html)|*.htm;*.html|"
                                         "PDF Files (*.pdf)|*.pdf|"
                                         "Rich Text (*.rtf)|*.rtf|"
                                         "Excel Files (*.xls)|*.xls|"
                                         "Office and OpenDocument (*.docx *.xlsx *.pptx *.odt *.ods *.odp)|"
                                         "*.docx;*.xlsx;*.pptx;*.odt;*.ods;*.odp|"
                                         "Pictures (*.png *.jpg *.jpeg *.tif *.tiff *.bmp *.gif *.webp)|"
                                         "*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.bmp;*.gif;*.webp|"
                                         "E-mail Files (*.eml *.mbox *.msg)|*.eml;*.mbox;*.msg|"
                                         "Archives and Compressed Files (*.zip *.tar *.tgz *.gz "
                                         "*.bz2 *.xz *.lz *.zst *.7z *.cpio *.a *.iso)|"
                                         "*.zip;*.tar;*.tgz;*.gz;*.bz2;*.xz;*.lz;*.zst;*.7z;"
                                         "*.cpio;*.a;*.iso|"
                                         "All Files (*)|*";

// The local files and folders a drag carries; empty when it carries anything else.
std::vector<std::string> droppedPaths(const QMimeData* mime)
{
    if (mime == nullptr || !mime->hasUrls())
        return {};
    std::vector<std::string> paths;
    for (const QUrl& url : mime->urls()) {
        // One URL that is not a local file rejects the whole drag, so a drop never opens only part
        // of what was dragged.
        if (!url.isLocalFile())
            return {};
        // pathFromUrl keeps the exact bytes the URL encodes, so a file name that is not UTF-8
        // still names the same file.
        paths.push_back(pathFromUrl(url));
    }
    return paths;
}

} // namespace

void Main::cmdopen_Click()
{
    // The list is emptied before the dialog opens, so cancelling the dialog also leaves the list
    // empty.
    model_->clearList();
    const std::optional<FileChoice> choice
        = CommonDialog1.showOpen(services_.dialogs, std::string(kOpenFilter), 1);
    if (!choice)
        return;
    selectFile(choice->fullPath);
}

void Main::selectFile(const std::string& path)
{
    // Cleared here as well, because a single dropped file reaches selectFile through
    // openDroppedPaths without passing cmdopen_Click.
    model_->clearList();
    std::optional<DocumentText> read;
    // When the guard returns false, the command ends here, before the document, its path or the
    // box change.
    if (!runCommandWithinMemory(services_.dialogs, [&] { read = loadShowingProgress(path); }))
        return;
    if (!read)
        return; // cancelled: the user knows, and the document and its path stay as they were
    DocumentText& loaded = *read;
    if (!loaded.ok) {
        // The box keeps naming the document that is loaded, so a scan never reads another
        // document than the one shown.
        Message message;
        message.prompt = std::string(product::kName) + " could not read\r" + path + "\r" + loaded.error;
        message.title = "Select File";
        message.icon = MessageIcon::Exclamation;
        services_.dialogs.showMessage(message);
        return;
    }
    // The path and the text are replaced together, and only after a successful read.
    RTF1.path = path;
    RTF1.text = std::move(loaded.text);
    // The box shows a display form of the path, and the scan turns it back into bytes with
    // pathFromQt.
    txtFileScan->setText(pathForDisplay(path));
    if (!loaded.warning.empty()) {
        // Part of the document was read: it stays loaded, and the message says what is missing.
        Message message;
        message.prompt
            = std::string(product::kName) + " could not read all of\r" + path + "\r" + loaded.warning;
        message.title = "Select File";
        message.icon = MessageIcon::Exclamation;
        services_.dialogs.showMessage(message);
    }
}

void Main::cmdscan_Click()
{
    // Entries the scan appends sit after this count. If the scan runs out of memory, the second
    // function removes entries from the end down to it; for example, 10 before and 14 after leaves
    // 10.
    const std::size_t countBefore = results_.count();
    runCommandWithinMemory(
        services_.dialogs,
        [this] {
            // The scan reads the document named in the box.
            startTheScan(*this, pathFromQt(txtFileScan->text()));
            model_->showAppendedEntries();
        },
        [this, countBefore] {
            // The list goes back to what it held before the scan.
            while (results_.count() > countBefore)
                results_.removeAt(results_.count() - 1);
            model_->showAppendedEntries();
        });
}

void Main::Toolbar1_ButtonClick(const QString& key)
{
    // A key that matches none of these does nothing.
    if (key == QLatin1String("clipboard"))
        bnCopyToClipboard_Click();
    else if (key == QLatin1String("csv"))
        bnExportToCSV_Click();
    else if (key == QLatin1String("txt"))
        bnSaveToFile_Click();
    else if (key == QLatin1String("options"))
        showModeChooser();
    else if (key == QLatin1String("help"))
        services_.dialogs.shellOpen(pathFromQt(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/help.htm"))));
    else if (key == QLatin1String("website"))
        services_.dialogs.shellOpen(product::kWebsite);
}

void Main::showModeChooser()
{
    frmoptions::showModal(services_, this);
}

void Main::bnCopyToClipboard_Click()
{
    // An empty list gets a message, and the clipboard keeps what it held.
    if (results_.empty()) {
        showNoResultsToCopy(services_.dialogs);
        return;
    }
    putOnClipboard(clipboardText(results_));
}

void Main::bnExportToCSV_Click()
{
    // The separator is read before the radio button is reset to comma below, so this export uses
    // the choice the user made.
    const CsvSeparator separator
        = mailSepOpComma->isChecked() ? CsvSeparator::Comma : CsvSeparator::LineBreak;
    if (results_.empty()) {
        showNoResultsToExport(services_.dialogs);
        return;
    }
    // After an export, comma is set here, while Save to File sets line break. With an empty list,
    // neither changes the buttons.
    mailSepOpComma->setChecked(true);
    saveExportFile(
        services_.dialogs, CommonDialog1, kCsvExportFilter, 1, csvExportBytes(results_, separator));
}

void Main::bnSaveToFile_Click()
{
    if (results_.empty()) {
        showNoResultsToExport(services_.dialogs);
        return;
    }
    mailSepOpLBr->setChecked(true);
    saveExportFile(services_.dialogs, CommonDialog1, kTextExportFilter, kTextExportPreselectedFilter,
        textExportBytes(results_));
}

void Main::mnuexit_Click()
{
    // Quitting closes the window, but Exit skips the close sequence: nothing is stored.
    exiting_ = true;
    quit_();
}

void Main::mnuabout_Click()
{
    frmabout about(this);
    about.exec();
}

bool Main::eventFilter(QObject* watched, QEvent* event)
{
    // A right-click on the entries is taken over only when there are results. Otherwise, the press
    // goes on to the default handling.
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (!results_.empty() && press->button() == Qt::RightButton) {
            ListView1_MouseDown(press->button(), press->position().toPoint());
            return true;
        }
    }
    // The menu key opens the same menu, at the selected entry.
    if (watched == ListView1 && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        // The keyboard event is consumed even when there is nothing to show, so no other menu
        // opens.
        if (!results_.empty() && selectedRow()) {
            // The menu opens at the middle of the current entry, mapped from viewport to screen
            // coordinates.
            const QRect entry = ListView1->visualRect(ListView1->currentIndex());
            popup_(*mnuremove, ListView1->viewport()->mapToGlobal(entry.center()));
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Main::ListView1_MouseDown(Qt::MouseButton button, const QPoint& position)
{
    if (results_.empty() || button != Qt::RightButton)
        return;
    // The entry under the pointer is the one the menu's commands act on.
    const QModelIndex under = ListView1->indexAt(position);
    // A right-click on blank space keeps the current selection, and the menu still opens at the
    // pointer.
    if (under.isValid())
        ListView1->selectionModel()->setCurrentIndex(under, QItemSelectionModel::ClearAndSelect);
    popup_(*mnuremove, ListView1->viewport()->mapToGlobal(position));
}

std::optional<int> Main::selectedRow() const
{
    // With several rows selected, the first that the selection model lists is used. With none
    // selected, the result is nullopt and the menu's commands do nothing.
    const QModelIndexList selected = ListView1->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.constFirst().row();
}

void Main::mnudelete_Click()
{
    // removeEntry gets its own copy of the address rather than the model's text for the row it
    // removes.
    if (const std::optional<int> row = selectedRow())
        model_->removeEntry(std::string(model_->address(*row)));
}

void Main::mnucopy_Click()
{
    if (const std::optional<int> row = selectedRow())
        putOnClipboard(model_->address(*row));
}

void Main::mnuprint_Click()
{
    Message question;
    question.prompt = "This will print " + std::to_string(results_.count()) + "  Email(s)\r\rAre you Sure ?";
    question.title = "print";
    question.icon = MessageIcon::Information;
    question.buttons = MessageButtons::YesNo;
    // No is the default, so pressing Enter does not start printing.
    question.defaultIsNo = true;
    if (services_.dialogs.showMessage(question) != MessageAnswer::Yes)
        return;
    std::vector<std::string_view> addresses;
    addresses.reserve(results_.count());
    // One address per entry, in list order.
    for (std::size_t i = 0; i < results_.count(); ++i)
        addresses.emplace_back(results_.text(i));
    printListReport(addresses, services_.dialogs, services_.printers, pdfFileDialog_);
}

void Main::putOnClipboard(std::string_view text)
{
    // Only a false result from setText brings a message.
    if (services_.clipboard.setText(text))
        return;
    Message message;
    message.prompt = std::string(product::kName) + " could not reach the clipboard; nothing was copied.";
    message.title = "Clipboard";
    message.icon = MessageIcon::Exclamation;
    services_.dialogs.showMessage(message);
}

void Main::dragEnterEvent(QDragEnterEvent* event)
{
    // Progress dialogs process events while a load or a batch scan runs, so without this check a
    // drop could start another one inside it.
    if (!batchRunning_ && !droppedPaths(event->mimeData()).empty())
        event->acceptProposedAction();
}

void Main::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> paths = droppedPaths(event->mimeData());
    // This is checked again on drop, because batchRunning_ may have changed since the drag
    // entered.
    if (batchRunning_ || paths.empty())
        return;
    event->acceptProposedAction();
    openDroppedPaths(paths);
}

} // namespace tessaly
