#pragma once

#include "document/document_loader.h"
#include "engine/result_list.h"
#include "engine/scan.h"
#include "ui/services/app_services.h"
#include "ui/services/dialog_services.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolBar;
class QTreeView;

namespace tessaly {

class ReaderPool;
class ResultListModel;

// The document a scan reads: the file loaded last, or a placeholder without addresses.
struct ScanDocument {
    std::string path;
    std::string text = "RichTextBox1";
};

// The main window: pick a document, scan it for addresses, and work with the result list.
// Every control carries its design name as object name.
class Main final : public QMainWindow, private ScanWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Main)

public:
    explicit Main(AppServices services, QWidget* parent = nullptr);
    ~Main() override;

    // Ends the program. The program quits the application, which closes the window on its
    // way out; tests record the call.
    void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }
    // Shows a pop-up menu at a global position and runs the chosen item. Tests replace it.
    void setPopupHandler(std::function<void(QMenu&, const QPoint&)> popup) { popup_ = std::move(popup); }

    const ResultList& results() const { return results_; }
    const ScanDocument& document() const { return RTF1; }

    // Commands, named after the control and event that run them.
    void cmdopen_Click();
    void cmdscan_Click();
    void Toolbar1_ButtonClick(const QString& key);
    void bnCopyToClipboard_Click();
    void bnExportToCSV_Click();
    void bnSaveToFile_Click();
    void mnuexit_Click();
    void mnuabout_Click();
    void mnudelete_Click();
    void mnucopy_Click();
    void mnuprint_Click();
    // Loads `path` the way Select File does after its dialog; also the action of a drop.
    void selectFile(const std::string& path);
    // The action of a drop: one file is selected as Select File would; several files or a
    // folder have every document (files, and the files in folders) scanned in turn into the
    // list, with a progress dialog.
    void openDroppedPaths(const std::vector<std::string>& paths);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Loads `path` off the user-interface thread, in a reader; a load that takes more than a
    // moment shows its progress and can be cancelled, which gives nothing.
    std::optional<DocumentText> loadShowingProgress(const std::string& path);
    // The readers documents are read in, started when first needed.
    std::shared_ptr<ReaderPool> readers();
    void buildControls();
    void buildMenus();
    void buildToolbar();
    void arrangeControls();
    void setFocusOrder();
    void Form_Load();
    void Form_Unload();
    void ListView1_MouseDown(Qt::MouseButton button, const QPoint& position);
    void showModeChooser();
    std::optional<int> selectedRow() const;
    void putOnClipboard(std::string_view text);
    // The scan of openDroppedPaths(); throws when it runs out of memory.
    void scanDroppedPaths(const std::vector<std::string>& paths);

    // The scan's view of this window.
    std::string_view documentText() const override;
    std::string domainText() const override;
    std::string extractionLimitText() const override;
    void setProgress(int value) override;
    void setCaption(std::string_view caption) override;
    void setCountLabel(std::string_view text) override;
    ResultList& resultList() override;
    DialogServices& dialogs() override;

    AppServices services_;
    std::function<void()> quit_;
    std::function<void(QMenu&, const QPoint&)> popup_;
    ResultList results_;
    ResultListModel* model_ = nullptr;
    ScanDocument RTF1;
    FileDialogObject CommonDialog1;
    // The PDF offered in place of a missing printer remembers its own file, so the exports'
    // dialog never proposes a PDF's name.
    FileDialogObject pdfFileDialog_;
    // Set by Exit: the close that quitting brings stores nothing.
    bool exiting_ = false;
    bool batchRunning_ = false;
    bool closeRequested_ = false;
    std::shared_ptr<ReaderPool> readers_;

    QToolBar* Toolbar1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Image1 = nullptr;
    QLineEdit* txtDomainCheck = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* cmdopen = nullptr;
    QLineEdit* txtFileScan = nullptr;
    QGroupBox* Frame2 = nullptr;
    QPushButton* cmdscan = nullptr;
    QRadioButton* mailSepOpComma = nullptr;
    QRadioButton* mailSepOpLBr = nullptr;
    QTreeView* ListView1 = nullptr;
    QProgressBar* prg1 = nullptr;
    QLabel* lblscancount = nullptr;
    QLineEdit* txtmailcount = nullptr;
    QPushButton* bnCopyToClipboard = nullptr;
    QPushButton* bnExportToCSV = nullptr;
    QPushButton* bnSaveToFile = nullptr;

    QMenu* mnufile = nullptr;
    QAction* mnuexit = nullptr;
    QAction* mnuabout = nullptr;
    QMenu* mnuremove = nullptr;
    QAction* mnudelete = nullptr;
    QAction* mnusep = nullptr;
    QAction* mnucopy = nullptr;
    QAction* mnusep1 = nullptr;
    QAction* mnuprint = nullptr;
};

} // namespace tessaly
