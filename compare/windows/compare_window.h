#pragma once

#include "compare/list_pane.h"
#include "ui/services/app_services.h"
#include "ui/services/dialog_services.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <string>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolBar;
class QToolButton;

namespace tessaly {

class ListPaneModel;

// What sets the two compare windows apart in their look; their commands differ in code.
struct CompareWindowDesign {
    QString caption;
    // Object names and texts of the labels whose names differ between the windows.
    const char* pathCaptionName;
    QString pathCaption;
    const char* masterHeadingName;
    QString masterHeading;
    const char* comparedHeadingName;
    QString comparedHeading;
    const char* searchCaptionName;
    // The "Email(s) Added :" row, emptied with the other counts by the master Browse.
    bool hasAddedRow;
    // Whether Browse for the compared list empties the removed and master counts.
    bool comparedBrowseEmptiesCounts;
    // Focus order: Compare Files before Save List, and the search box before Remove Text.
    bool compareBeforeSave;
    bool searchBeforeRemove;
    // The designed client area, in twips.
    int widthTwips;
    int heightTwips;
};

// A compare window: a master pane and a compared pane, the commands that load, clean, save
// and print the master list, and count fields kept as decimal text in labels. Modal, made
// afresh for each use; closing it discards everything, unsaved changes included.
class CompareWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompareWindow)

public:
    ~CompareWindow() override;

protected:
    CompareWindow(AppServices services, const CompareWindowDesign& design, QWidget* parent);

    // "Compare Files": what tells the windows apart.
    virtual void cmdMerge_Click() = 0;

    // Shared steps of the two comparisons.
    // When the master pane holds an empty entry: says so, clears the master pane, true.
    bool refuseBlankMasterEntries();
    void showMessage(std::string prompt, std::optional<std::string> title, MessageIcon icon);
    static std::string labelText(const QLabel* label);
    static void setLabelText(QLabel* label, const std::string& text);
    // A window closes only by its Close tool or its close box; Escape leaves it open.
    void keyPressEvent(QKeyEvent* event) override;

    AppServices services_;
    ListPane masterPane_;
    ListPane comparedPane_;
    ListPaneModel* masterModel_ = nullptr;
    ListPaneModel* comparedModel_ = nullptr;
    FileDialogObject dlg1;
    // The PDF offered in place of a missing printer remembers its own file.
    FileDialogObject pdfFileDialog_;

    QToolBar* Toolbar1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* pathCaption_ = nullptr;
    QLabel* lblfilescan = nullptr;
    QLabel* masterHeading_ = nullptr;
    QLabel* comparedHeading_ = nullptr;
    QListView* List1 = nullptr;
    QListView* List2 = nullptr;
    QPushButton* cmdbrowsemaster = nullptr;
    QPushButton* cmddeletemaster = nullptr;
    QPushButton* cmdbrowsecompare = nullptr;
    QPushButton* cmddeletecompare = nullptr;
    QGroupBox* Frame2 = nullptr;
    QToolButton* cmdMerge = nullptr;
    QToolButton* cmdprint = nullptr;
    QToolButton* cmdsave = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLabel* searchCaption_ = nullptr;
    QLineEdit* Text2 = nullptr;
    QToolButton* cmdremove = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* lblremoved = nullptr;
    QLabel* addedCaption_ = nullptr; // Label5 "Email(s) Added :" where the window has the row
    QLabel* lbladded = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* lblmastercount = nullptr;
    QLabel* lbllist2count = nullptr; // a count field that is never shown

private:
    void buildControls(const CompareWindowDesign& design);
    void arrangeControls(const CompareWindowDesign& design);
    void setFocusOrder(const CompareWindowDesign& design);
    void connectControls();
    void Form_Load();

    void Toolbar1_ButtonClick(const QString& key);
    void cmdbrowsemaster_Click();
    void cmdbrowsecompare_Click();
    void cmddeletemaster_Click();
    void cmddeletecompare_Click();
    void List1_Click();
    void List2_Click();
    void cmdsave_Click();
    void cmdprint_Click();
    void cmdremove_Click();
    void showHelp();
    void showAbout();
    // Runs a command; running out of memory ends it with a message.
    template<typename Command> void runGuarded(Command command);

    // Shows the open dialog for a list file; the chosen path, or nothing after telling the
    // user that the command was cancelled.
    std::optional<std::string> chooseListFile();
    // Loads the file into the pane, saying so when it could not be read or was too long.
    // False when it could not be read.
    bool loadInto(ListPaneModel& model, const std::string& path);
    void deleteSelected(ListPaneModel& model, QPushButton* button, bool isMaster);

    bool comparedBrowseEmptiesCounts_ = false;
};

} // namespace tessaly
