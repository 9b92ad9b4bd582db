/*
 * Sets up the Compare and Delete window and defines its compare step. deleteDesign names the
 * labels differently, leaves out the added row, has compared Browse empty the counts, and reverses
 * both focus pairs. cmdMerge_Click changes both panes with compareAndDelete, then sets the removed
 * figure and the new master count.
 */
#include "compare/windows/frmcompare_and_delete.h"

#include "compare/count_field.h"
#include "compare/list_operations.h"
#include "compare/windows/list_pane_model.h"

#include <QIcon>
#include <QLabel>

namespace tessaly {
namespace {

CompareWindowDesign deleteDesign()
{
    CompareWindowDesign design;
    design.caption = QStringLiteral("Compare and Delete");
    design.pathCaptionName = "Label3";
    design.pathCaption = QStringLiteral("Master List Location.");
    design.masterHeadingName = "Label1";
    design.masterHeading = QStringLiteral("Master List.");
    design.comparedHeadingName = "Label2";
    design.comparedHeading = QStringLiteral("Remove This List From Master List");
    design.searchCaptionName = "Label5";
    design.hasAddedRow = false;
    design.comparedBrowseEmptiesCounts = true;
    design.compareBeforeSave = false;
    design.searchBeforeRemove = false;
    design.widthTwips = 7800;
    design.heightTwips = 8160;
    return design;
}

} // namespace

// Label5 here is the search caption; in Compare and Add, Label5 is the added caption.
frmcompare_and_delete::frmcompare_and_delete(AppServices services, QWidget* parent)
    : CompareWindow(services, deleteDesign(), parent)
    , Label3(pathCaption_)
    , Label1(masterHeading_)
    , Label2(comparedHeading_)
    , Label5(searchCaption_)
{
    setObjectName(QStringLiteral("frmcompare_and_delete"));
    setWindowIcon(QIcon(QStringLiteral(":/compare/compare_delete.svg")));
}

void frmcompare_and_delete::cmdMerge_Click()
{
    if (refuseBlankMasterEntries())
        return;
    // Only the compared pane is checked. cmdbrowsecompare refuses to load it while the master pane
    // is empty.
    if (comparedPane_.empty()) {
        showMessage("Two Files Must Be Loaded Before \r\rYou Can Compare And Delete", "Load a master file",
            MessageIcon::Exclamation);
        return;
    }
    masterModel_->change([&](ListPane& master) {
        comparedModel_->change([&](ListPane& compared) { compareAndDelete(master, compared); });
    });
    // The removed figure is how far the compared pane shrank from its loaded count. For example, a
    // baseline of "40" with 10 left gives 30.
    setLabelText(lblremoved, differenceFigure(labelText(lbllist2count), comparedPane_.count()));
    setLabelText(lblmastercount, countFieldText(masterPane_.count()));
}

} // namespace tessaly
