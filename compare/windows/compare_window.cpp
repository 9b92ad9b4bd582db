/*
 * Builds the dialog that both compare windows share, using a CompareWindowDesign to fill in the
 * parts where the two windows differ. The constructor runs five steps in a fixed order: create the
 * widgets, lay them out in twips converted to pixels, chain the tab order, connect signals to the
 * command handlers, and set the starting state. Each later step uses widget pointers that
 * buildControls fills, so that step must run first. Browse, compare, save, print, remove and the
 * toolbar run their commands through runGuarded. Delete and the pane selection handlers are
 * connected directly.
 */
#include "compare/windows/compare_window.h"

#include "compare/windows/list_pane_model.h"
#include "ui/services/command_guard.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace tessaly {
namespace {

// The panes and the action buttons are designed in Tahoma 8.25 pt; Linux desktops rarely
// have it, so look-alike sans fonts stand behind it.
QFont paneFont()
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}

// Makes an action button with a 24-pixel icon above its caption, in the pane font. StrongFocus
// lets Tab reach it, which setFocusOrder relies on.
QToolButton* pictureButton(QWidget* parent, const char* name, const QString& caption, const QString& icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFont(paneFont());
    return button;
}

} // namespace

// comparedBrowseEmptiesCounts_ is copied out of the design because only cmdbrowsecompare needs it
// after construction. The other design fields are used up by the four build steps below.
CompareWindow::CompareWindow(AppServices services, const CompareWindowDesign& design, QWidget* parent)
    : QDialog(parent)
    , services_(services)
    , comparedBrowseEmptiesCounts_(design.comparedBrowseEmptiesCounts)
{
    setWindowTitle(design.caption);
    buildControls(design);
    arrangeControls(design);
    setFocusOrder(design);
    connectControls();
    Form_Load();
}

CompareWindow::~CompareWindow() = default;

void CompareWindow::buildControls(const CompareWindowDesign& design)
{
    const auto label = [this](const char* name, const QString& text) {
        auto* created = new QLabel(text, this);
        created->setObjectName(QLatin1String(name));
        return created;
    };
    const auto button = [this](const char* name, const QString& caption) {
        auto* created = new QPushButton(caption, this);
        created->setObjectName(QLatin1String(name));
        created->setAutoDefault(false); // Enter in the search box presses nothing
        return created;
    };
    // Panes are read-only and single-select. List1_Click and List2_Click copy the single selected
    // row into the ListPane, and deleteSelected later removes that row.
    const auto pane = [this](const char* name, ListPaneModel* model) {
        auto* view = new QListView(this);
        view->setObjectName(QLatin1String(name));
        view->setModel(model);
        view->setUniformItemSizes(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setFont(paneFont());
        return view;
    };

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(24, 24));
    // Each tool's key is both the action's object name and its data. Toolbar1_ButtonClick
    // dispatches on the data, so a key added here needs a matching branch there.
    const struct {
        const char* caption;
        const char* key;
        const char* icon;
    } tools[] = {
        {"Close", "exit", ":/compare/close.svg"},
        {"Print List", "print", ":/compare/print.svg"},
        {"Help", "help", ":/compare/help.svg"},
        {"About", "about", ":/compare/about.svg"},
    };
    for (const auto& tool : tools) {
        QAction* action = Toolbar1->addAction(QIcon(QLatin1String(tool.icon)), QLatin1String(tool.caption));
        action->setObjectName(QLatin1String(tool.key));
        action->setData(QLatin1String(tool.key));
        action->setToolTip(QLatin1String(tool.caption));
    }
    // Runs after the loop so the toolbar has already made a button for each action. NoFocus keeps
    // the toolbar out of the tab chain set in setFocusOrder.
    for (QWidget* toolButton : Toolbar1->findChildren<QToolButton*>())
        toolButton->setFocusPolicy(Qt::NoFocus);

    Frame1 = new QGroupBox(QStringLiteral("File Area."), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    pathCaption_ = label(design.pathCaptionName, design.pathCaption);
    lblfilescan = label("lblfilescan", QString());
    lblfilescan->setTextFormat(Qt::PlainText);
    masterHeading_ = label(design.masterHeadingName, design.masterHeading);
    comparedHeading_ = label(design.comparedHeadingName, design.comparedHeading);
    // Each model is given the pane member it shows. The commands change panes through the model's
    // change, never the view.
    masterModel_ = new ListPaneModel(masterPane_, this);
    comparedModel_ = new ListPaneModel(comparedPane_, this);
    List1 = pane("List1", masterModel_);
    List2 = pane("List2", comparedModel_);
    cmdbrowsemaster = button("cmdbrowsemaster", QStringLiteral("Browse "));
    cmddeletemaster = button("cmddeletemaster", QStringLiteral("Delete Selected"));
    cmdbrowsecompare = button("cmdbrowsecompare", QStringLiteral("Browse "));
    cmddeletecompare = button("cmddeletecompare", QStringLiteral("Delete Selected"));

    Frame2 = new QGroupBox(QStringLiteral("Actions."), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    cmdMerge = pictureButton(
        this, "cmdMerge", QStringLiteral("Compare Files"), QStringLiteral(":/compare/merge.svg"));
    cmdprint = pictureButton(
        this, "cmdprint", QStringLiteral("Print List"), QStringLiteral(":/compare/print.svg"));
    cmdsave
        = pictureButton(this, "cmdsave", QStringLiteral("Save List"), QStringLiteral(":/compare/save.svg"));

    Frame3 = new QGroupBox(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    searchCaption_ = label(design.searchCaptionName,
        QStringLiteral("Search the master list for the following text and remove it."));
    searchCaption_->setWordWrap(true);
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    // The search text has no length limit of its own.
    Text2->setMaxLength(std::numeric_limits<int>::max());
    cmdremove = pictureButton(
        this, "cmdremove", QStringLiteral("Remove Text"), QStringLiteral(":/compare/remove.svg"));
    cmdremove->setFont(font()); // only the three action buttons use the pane font

    Label4 = label("Label4", QString());
    lblremoved = label("lblremoved", QString());
    // Without the added row, addedCaption_ and lbladded stay null. arrangeControls and
    // cmdbrowsemaster test for null before using them.
    if (design.hasAddedRow) {
        addedCaption_ = label("Label5", QStringLiteral("Email(s) Added :"));
        lbladded = label("lbladded", QString());
    }
    Label6 = label("Label6", QStringLiteral("Number of Email(s) in Master :"));
    lblmastercount = label("lblmastercount", QString());
    // Holds the compared pane's count as loaded. cmdMerge_Click in each window uses it as the
    // starting figure when working out how many entries the comparison took out.
    lbllist2count = label("lbllist2count", QString());
    lbllist2count->hide();
}

void CompareWindow::arrangeControls(const CompareWindowDesign& design)
{
    const double dpi = logicalDpiX();
    // A twip is 1/1440 inch, so at 96 dpi px(1560) = 1560 × 96 / 1440 = 104 and px(480) = 32.
    // lround rounds to the nearest pixel rather than truncating.
    const auto px = [dpi](int twips) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); };

    for (QListView* view : {List1, List2})
        view->setMinimumSize(px(3495) / 2, px(2790) / 2);
    for (QPushButton* button : {cmdbrowsemaster, cmddeletemaster, cmdbrowsecompare, cmddeletecompare})
        button->setMinimumSize(px(1560), px(480));
    // At least the designed size, and never so small that a caption is cut short.
    for (QToolButton* button : {cmdMerge, cmdprint, cmdsave, cmdremove})
        button->setMinimumSize(button->sizeHint().expandedTo(QSize(px(1160), px(765))));
    // A long path must not widen the window; the whole of it is in the tooltip.
    lblfilescan->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Text2->setMinimumWidth(px(1905));

    auto* files = new QGridLayout(Frame1);
    files->addWidget(pathCaption_, 0, 0, 1, 2);
    files->addWidget(lblfilescan, 1, 0, 1, 2);
    files->addWidget(masterHeading_, 2, 0);
    files->addWidget(comparedHeading_, 2, 1);
    files->addWidget(List1, 3, 0);
    files->addWidget(List2, 3, 1);
    auto* masterButtons = new QHBoxLayout;
    masterButtons->addWidget(cmdbrowsemaster);
    masterButtons->addWidget(cmddeletemaster);
    auto* comparedButtons = new QHBoxLayout;
    comparedButtons->addWidget(cmdbrowsecompare);
    comparedButtons->addWidget(cmddeletecompare);
    files->addLayout(masterButtons, 4, 0);
    files->addLayout(comparedButtons, 4, 1);
    // Row 3 holds the panes, so extra height goes to the lists. Equal column stretch keeps the
    // master and compared halves the same width.
    files->setRowStretch(3, 1);
    files->setColumnStretch(0, 1);
    files->setColumnStretch(1, 1);

    auto* actions = new QHBoxLayout(Frame2);
    actions->addWidget(cmdMerge);
    actions->addWidget(cmdprint);
    actions->addWidget(cmdsave);

    auto* search = new QGridLayout(Frame3);
    search->addWidget(searchCaption_, 0, 0);
    search->addWidget(Text2, 1, 0, Qt::AlignBottom);
    // Remove Text spans both rows to the right of the caption and search box. Column 0 alone
    // stretches, so the box takes any spare width.
    search->addWidget(cmdremove, 0, 1, 2, 1);
    search->setColumnStretch(0, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Frame2, 1);
    bottom->addWidget(Frame3, 1);

    auto* counts = new QGridLayout;
    counts->addWidget(Label4, 0, 0);
    counts->addWidget(lblremoved, 0, 1);
    int row = 1;
    // The master-count row moves up to row 1 when there is no added row, so the count grid has no
    // gap.
    if (addedCaption_ != nullptr) {
        counts->addWidget(addedCaption_, row, 0);
        counts->addWidget(lbladded, row, 1);
        ++row;
    }
    counts->addWidget(Label6, row, 0);
    counts->addWidget(lblmastercount, row, 1);
    counts->setColumnStretch(1, 1);
    counts->setHorizontalSpacing(px(195));
    counts->setColumnMinimumWidth(0, px(2160));

    auto* content = new QVBoxLayout;
    // Margins apply to everything below the toolbar. The outer layout has zero margins and
    // spacing, so the toolbar runs edge to edge.
    content->setContentsMargins(px(210), px(105), px(150), px(90));
    content->addWidget(Frame1, 1);
    content->addLayout(bottom);
    content->addLayout(counts);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(Toolbar1);
    window->addLayout(content, 1);

    // Starting size from the design, for example 7830 × 8430 twips gives 522 × 562 px at 96 dpi.
    // The minimum sizes set above can still make the window larger.
    resize(px(design.widthTwips), px(design.heightTwips));
}

void CompareWindow::setFocusOrder(const CompareWindowDesign& design)
{
    // Indexes 6–7 and 9–10 are the two pairs the design may reverse. With both flags false, the
    // order runs cmdsave, cmdMerge, cmdprint, cmdremove, Text2.
    QWidget* order[] = {List1, List2, cmdbrowsemaster, cmddeletemaster, cmdbrowsecompare, cmddeletecompare,
        cmdMerge, cmdsave, cmdprint, Text2, cmdremove};
    if (!design.compareBeforeSave)
        std::swap(order[6], order[7]);
    if (!design.searchBeforeRemove)
        std::swap(order[9], order[10]);
    // Links each widget to the next: 11 widgets give 10 setTabOrder calls. i + 1 < size stops
    // before the last widget, which has no successor.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // The master pane starts with focus, as the first widget in the chain.
    List1->setFocus();
}

template<typename Command> void CompareWindow::runGuarded(Command command)
{
    runCommandWithinMemory(services_.dialogs, command);
}

void CompareWindow::connectControls()
{
    // Passes the action's data key, set in buildControls, on to Toolbar1_ButtonClick. Because this
    // wrapper already guards the call, the Print tool reaches cmdprint_Click already guarded.
    connect(Toolbar1, &QToolBar::actionTriggered, this, [this](QAction* action) {
        runGuarded([this, action] { Toolbar1_ButtonClick(action->data().toString()); });
    });
    connect(cmdbrowsemaster, &QPushButton::clicked, this,
        [this] { runGuarded([this] { cmdbrowsemaster_Click(); }); });
    connect(cmdbrowsecompare, &QPushButton::clicked, this,
        [this] { runGuarded([this] { cmdbrowsecompare_Click(); }); });
    // Delete and the selection handlers are connected without runGuarded.
    connect(cmddeletemaster, &QPushButton::clicked, this, [this] { cmddeletemaster_Click(); });
    connect(cmddeletecompare, &QPushButton::clicked, this, [this] { cmddeletecompare_Click(); });
    // selectionChanged fires on any change, including a cleared selection, so the handlers must
    // cope with no selected row.
    connect(List1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { List1_Click(); });
    connect(List2->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { List2_Click(); });
    connect(cmdMerge, &QToolButton::clicked, this, [this] { runGuarded([this] { cmdMerge_Click(); }); });
    connect(cmdprint, &QToolButton::clicked, this, [this] { runGuarded([this] { cmdprint_Click(); }); });
    connect(cmdsave, &QToolButton::clicked, this, [this] { runGuarded([this] { cmdsave_Click(); }); });
    connect(cmdremove, &QToolButton::clicked, this, [this] { runGuarded([this] { cmdremove_Click(); }); });
}

void CompareWindow::keyPressEvent(QKeyEvent* event)
{
    // A dialog would take Escape as a close and drop the unsaved lists with it.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event keeps Escape from reaching any parent widget. Returning before
        // QDialog::keyPressEvent skips the dialog's own Escape handling.
        event->accept();
        return;
    }
    // Every other key, Enter included, gets the normal dialog handling. The buttons are not
    // auto-default, so Enter does not press one.
    QDialog::keyPressEvent(event);
}

void CompareWindow::Form_Load()
{
    // Label4 starts with this caption. cmdremove_Click and the Compare and Add merge later replace
    // it with their own caption.
    Label4->setText(QStringLiteral("Duplicate Email(s)"));
    Text2->clear();
    // Both delete buttons stay disabled until List1_Click or List2_Click sees a selected row.
    cmddeletemaster->setEnabled(false);
    cmddeletecompare->setEnabled(false);
}

} // namespace tessaly
