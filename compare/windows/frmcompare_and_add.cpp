/*
 * Sets up the Compare and Add window and defines its compare step. addDesign gives the base class
 * the window's captions and label names, turns on the added row, leaves the counts alone on
 * compared Browse, and sets the size. The constructor then points this window's own label names at
 * the base class labels. cmdMerge_Click changes both panes with compareAndAdd and fills in the
 * duplicate, added and master counts.
 */
#include "compare/windows/frmcompare_and_add.h"

#include "compare/count_field.h"
#include "compare/list_operations.h"
#include "compare/windows/list_pane_model.h"

#include <QIcon>
#include <QLabel>

namespace tessaly {
namespace {

CompareWindowDesign addDesign()
{
    CompareWindowDesign design;
    design.caption = QStringLiteral("Compare and Add.");
    design.pathCaptionName = "Label1";
    design.pathCaption = QStringLiteral("Master List location.");
    design.masterHeadingName = "Label2";
    design.masterHeading = QStringLiteral("Master File");
    design.comparedHeadingName = "Label8";
    design.comparedHeading = QStringLiteral("Add To Master If Not Already There");
    design.searchCaptionName = "Label11";
    design.hasAddedRow = true;
    design.comparedBrowseEmptiesCounts = false;
    design.compareBeforeSave = true;
    design.searchBeforeRemove = true;
    design.widthTwips = 7830;
    design.heightTwips = 8430;
    return design;
}

} // namespace

// The label members are initialised after the base constructor has built the widgets, so they copy
// pointers that are already set.
frmcompare_and_add::frmcompare_and_add(AppServices services, QWidget* parent)
    : CompareWindow(services, addDesign(), parent)
    , Label1(pathCaption_)
    , Label2(masterHeading_)
    , Label8(comparedHeading_)
    , Label11(searchCaption_)
    , Label5(addedCaption_)
{
    setObjectName(QStringLiteral("frmcompare_and_add"));
    setWindowIcon(QIcon(QStringLiteral(":/compare/compare_add.svg")));
}

void frmcompare_and_add::cmdMerge_Click()
{
    // A blank master entry ends the command before the empty-pane check, and also empties the
    // master pane.
    if (refuseBlankMasterEntries())
        return;
    if (masterPane_.empty() || comparedPane_.empty()) {
        showMessage("Sorry.  Nothing to Compare", "Error", MessageIcon::Exclamation);
        return;
    }
    CompareAndAddOutcome outcome;
    // The nested change calls put both panes in compareAndAdd's reach at once.
    masterModel_->change([&](ListPane& master) {
        comparedModel_->change([&](ListPane& compared) { outcome = compareAndAdd(master, compared); });
    });
    // When adding would push the master past the limit, compareAndAdd leaves both panes as they
    // were, and the message quotes masterWouldHold.
    if (!outcome.changed) {
        showMessage("A list can hold at most " + std::to_string(ListPane::kMaxEntries) + " entries.\r\r"
                + "Adding the compared list would give the master list "
                + std::to_string(outcome.masterWouldHold) + " entries, so nothing was changed.",
            "List too long", MessageIcon::Exclamation);
        return;
    }
    Label4->setText(QStringLiteral("Duplicate Email(s) Found:  "));
    // The duplicates are how far the compared pane shrank from its loaded count. For example, a
    // baseline of "40" with 33 left gives 7, and those 33 are the added entries.
    setLabelText(lblremoved, differenceFigure(labelText(lbllist2count), comparedPane_.count()));
    setLabelText(lbladded, countFieldText(comparedPane_.count()));
    setLabelText(lblmastercount, countFieldText(masterPane_.count()));
}

} // namespace tessaly
