/*
 * Builds the main window in a fixed order: controls and the result model, menus, the toolbar,
 * layouts and sizes from design twips, and tab order. Form_Load then restores the first column's
 * position and width from the Settings section. On close, Form_Unload writes those two values back
 * as text before quit_ runs, unless a batch scan is running or Exit has started. The window serves
 * as the ScanWindow a scan works through: it hands out the document text, domain, extraction
 * limit, result list and dialogs, and takes progress, caption and count updates. The list model
 * reads results_ in place, so results_ must outlive it.
 */
#include "ui/main_window.h"

#include "product_info.h"
#include "ui/fonts.h"
#include "ui/result_list_model.h"
#include "ui/services/command_guard.h"
#include "ui/services/settings_store.h"
#include "ui/twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace tessaly {
namespace {

constexpr std::string_view kSettingsSection = "Settings";
// Stored as the 1-based visual position of the first column, so 1 means leftmost.
constexpr std::string_view kColumnPositionKey = "Col1";
// Stored in twips, so the width keeps its size in inches across screens of different DPI.
constexpr std::string_view kColumnWidthKey = "ColWidth1";
// 1440 twips is one inch, 96 pixels at 96 dpi.
constexpr double kDesignColumnWidthTwips = 1440;
// The design's client area, without the menu bar; arrangeControls adds the menu bar's height.
constexpr double kDesignClientWidthTwips = 9285;
constexpr double kDesignClientHeightTwips = 6225;
// A stored width beyond this is not a width anyone set by hand.
constexpr double kWidestColumnPixels = 32767;

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The whole text as a number, or std::nullopt.
template<typename Number> std::optional<Number> parseNumber(const std::optional<std::string>& text)
{
    // Parsing fails on a missing value, an empty string, leading spaces or a '+', any trailing
    // text such as "96px", and a value out of the type's range.
    if (!text)
        return std::nullopt;
    Number value {};
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::string formatNumber(double value)
{
    char buffer[64];
    // to_chars writes the shortest text that from_chars reads back to the same double, so a width
    // saved here parses unchanged in Form_Load; to_string is the fallback if the buffer is too
    // small.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

QIcon picture(const char* name)
{
    // Icons live in the resource tree under :/main/, named after the key; for example, "csv" gives
    // :/main/csv.svg.
    return QIcon(QStringLiteral(":/main/") + QLatin1String(name) + QStringLiteral(".svg"));
}

} // namespace

Main::Main(AppServices services, QWidget* parent)
    : QMainWindow(parent)
    , services_(services)
    , quit_([] { QCoreApplication::quit(); })
    , popup_([](QMenu& menu, const QPoint& position) { menu.exec(position); })
{
    setObjectName(QStringLiteral("Main"));
    setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25));
    setWindowTitle(QStringLiteral("Tessaly."));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tessaly.svg")));
    setAcceptDrops(true);

    // Order matters: arrangeControls, setFocusOrder and Form_Load all use widgets that
    // buildControls creates, and Form_Load needs the list's header, which exists once the model is
    // set.
    buildControls();
    buildMenus();
    buildToolbar();
    arrangeControls();
    setFocusOrder();
    Form_Load();
}

Main::~Main()
{
    // The model reads results_, which goes before the base class deletes the child widgets.
    ListView1->setModel(nullptr);
    delete model_;
}

void Main::buildControls()
{
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));

    Image1 = new QLabel(Frame1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(picture("banner").pixmap(QSize(122, 30)));

    txtDomainCheck = new QLineEdit(Frame1);
    txtDomainCheck->setObjectName(QStringLiteral("txtDomainCheck"));
    // A file dropped here is meant for the window, not as text for the domain box.
    txtDomainCheck->setAcceptDrops(false);

    Label2 = new QLabel(QStringLiteral("Only Extract Emails With This Domain Name.."), Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(txtDomainCheck);

    cmdopen = new QPushButton(QStringLiteral("Select File"), Frame1);
    cmdopen->setObjectName(QStringLiteral("cmdopen"));
    cmdopen->setToolTip(QStringLiteral("Select a file to extract emails from"));

    txtFileScan = new QLineEdit(Frame1);
    txtFileScan->setObjectName(QStringLiteral("txtFileScan"));
    txtFileScan->setFont(designFont(QStringLiteral("Verdana"), 9));
    // The box names the loaded document; a document is changed with Select File or a drop.
    txtFileScan->setReadOnly(true);

    Frame2 = new QGroupBox(QStringLiteral("Export Output Format"), Frame1);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    mailSepOpComma = new QRadioButton(QStringLiteral("Comma"), Frame2);
    mailSepOpComma->setObjectName(QStringLiteral("mailSepOpComma"));
    mailSepOpLBr = new QRadioButton(QStringLiteral("Line break"), Frame2);
    mailSepOpLBr->setObjectName(QStringLiteral("mailSepOpLBr"));
    // Both radio buttons share Frame2 as parent, so Qt's auto-exclusivity keeps exactly one of
    // them checked.
    for (QRadioButton* option : {mailSepOpComma, mailSepOpLBr}) {
        option->setToolTip(QStringLiteral("Output Format For Export."));
        option->setFont(designFont(QStringLiteral("Verdana"), 8.25));
    }
    // Form_Load later checks Line break, which then wins as the starting choice.
    mailSepOpComma->setChecked(true);

    cmdscan = new QPushButton(QStringLiteral("Start The Scan "), Frame1);
    cmdscan->setObjectName(QStringLiteral("cmdscan"));
    cmdscan->setToolTip(QStringLiteral("Scan the File"));

    ListView1 = new QTreeView(Frame1);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setToolTip(QStringLiteral("Right Click For Options When List Is Shown.."));
    ListView1->setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setIconSize(QSize(16, 16));
    // The model reads results_ in place and is given the list_entry icon for its rows.
    model_ = new ResultListModel(results_, picture("list_entry"), this);
    ListView1->setModel(model_);
    // Columns can be dragged into a new order; Form_Unload stores where the first one ended up.
    ListView1->header()->setSectionsMovable(true);
    ListView1->header()->setStretchLastSection(false);
    // Filtering both the viewport and the view lets eventFilter see mouse presses, which arrive at
    // the viewport, as well as events sent to the view itself.
    ListView1->viewport()->installEventFilter(this);
    ListView1->installEventFilter(this);

    prg1 = new QProgressBar(Frame1);
    prg1->setObjectName(QStringLiteral("prg1"));
    prg1->setRange(0, 100);
    prg1->setValue(0);
    prg1->setTextVisible(false);

    lblscancount = new QLabel(Frame1);
    lblscancount->setObjectName(QStringLiteral("lblscancount"));

    // Controls the user never sees: the extraction limit and the three export buttons that
    // the toolbar reaches.
    txtmailcount = new QLineEdit(this);
    txtmailcount->setObjectName(QStringLiteral("txtmailcount"));
    txtmailcount->hide();
    const auto hiddenButton = [this](const char* name, const char* icon, const char* tip) {
        auto* button = new QPushButton(picture(icon), QString(), this);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(QLatin1String(tip));
        button->hide();
        return button;
    };
    bnCopyToClipboard = hiddenButton("bnCopyToClipboard", "clipboard", "Copy results to clipboard");
    bnExportToCSV
        = hiddenButton("bnExportToCSV", "csv", "Export results into a Microsoft Outlook compatible CSV file");
    bnSaveToFile = hiddenButton("bnSaveToFile", "txt", "Export results into a text file");

    connect(cmdopen, &QPushButton::clicked, this, &Main::cmdopen_Click);
    connect(cmdscan, &QPushButton::clicked, this, &Main::cmdscan_Click);
    connect(bnCopyToClipboard, &QPushButton::clicked, this, &Main::bnCopyToClipboard_Click);
    connect(bnExportToCSV, &QPushButton::clicked, this, &Main::bnExportToCSV_Click);
    connect(bnSaveToFile, &QPushButton::clicked, this, &Main::bnSaveToFile_Click);
}

void Main::buildMenus()
{
    mnufile = menuBar()->addMenu(QStringLiteral("&File"));
    mnufile->setObjectName(QStringLiteral("mnufile"));
    mnuexit = mnufile->addAction(QStringLiteral("Exit"), this, &Main::mnuexit_Click);
    mnuexit->setObjectName(QStringLiteral("mnuexit"));
    mnuabout = menuBar()->addAction(QStringLiteral("About"), this, &Main::mnuabout_Click);
    mnuabout->setObjectName(QStringLiteral("mnuabout"));

    // Never in the menu bar: the result list's pop-up menu.
    mnuremove = new QMenu(QStringLiteral("remove item"), this);
    mnuremove->setObjectName(QStringLiteral("mnuremove"));
    mnudelete = mnuremove->addAction(QStringLiteral("Remove Item."), this, &Main::mnudelete_Click);
    mnudelete->setObjectName(QStringLiteral("mnudelete"));
    mnusep = mnuremove->addSeparator();
    mnusep->setObjectName(QStringLiteral("mnusep"));
    mnucopy = mnuremove->addAction(QStringLiteral("Copy Item To Clipboard."), this, &Main::mnucopy_Click);
    mnucopy->setObjectName(QStringLiteral("mnucopy"));
    mnusep1 = mnuremove->addSeparator();
    mnusep1->setObjectName(QStringLiteral("mnusep1"));
    mnuprint = mnuremove->addAction(QStringLiteral("Print List."), this, &Main::mnuprint_Click);
    mnuprint->setObjectName(QStringLiteral("mnuprint"));
}

void Main::buildToolbar()
{
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setIconSize(QSize(32, 32));
    // Hiding the toggle action keeps the window's context menu from offering to hide the toolbar.
    Toolbar1->toggleViewAction()->setVisible(false);
    struct Button {
        const char* caption;
        const char* key;
        const char* tooltip;
    };
    static constexpr Button kButtons[] = {
        {"Clipboard", "clipboard", "Copy Results to clipboard"},
        {"Export CSV", "csv", "Export to a CSV file"},
        {"Export Other", "txt", "Export to a TXT file"},
        {"Options", "options", "Compare Files."},
        {"Help", "help", "Help Manual"},
        {"Website", "website", "Our Website"},
    };
    for (const Button& button : kButtons) {
        QAction* action = Toolbar1->addAction(picture(button.key), QLatin1String(button.caption));
        action->setObjectName(QLatin1String(button.key));
        // The key in the action's data, for example "options", is what Toolbar1_ButtonClick
        // dispatches on; the same key names the icon.
        action->setData(QLatin1String(button.key));
        action->setToolTip(QLatin1String(button.tooltip));
    }
    connect(Toolbar1, &QToolBar::actionTriggered, this, [this](QAction* action) {
        // Every toolbar command runs inside runCommandWithinMemory with the window's dialog
        // services; the action is captured by reference only for the length of this call.
        runCommandWithinMemory(services_.dialogs, [&] { Toolbar1_ButtonClick(action->data().toString()); });
    });
}

void Main::arrangeControls()
{
    const double dpi = logicalDpiX();
    // Rounds twipsToPixels to the nearest pixel at the window's logical horizontal DPI.
    const auto pixels
        = [dpi](double twips) { return static_cast<int>(std::lround(twipsToPixels(twips, dpi))); };

    txtDomainCheck->setMinimumWidth(pixels(3015));
    txtFileScan->setMinimumWidth(pixels(4000));
    cmdopen->setMinimumWidth(pixels(1365));
    cmdscan->setMinimumWidth(pixels(2370));
    // Fixed at the banner pixmap's own 122 by 30 pixels, not scaled with DPI.
    Image1->setFixedSize(122, 30);
    ListView1->setMinimumHeight(pixels(1500));

    auto* options = new QHBoxLayout(Frame2);
    options->addWidget(mailSepOpComma);
    options->addWidget(mailSepOpLBr);
    options->addStretch();

    auto* grid = new QGridLayout(Frame1);
    grid->addWidget(txtDomainCheck, 0, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(Image1, 0, 2, Qt::AlignRight);
    grid->addWidget(txtFileScan, 1, 0, 1, 2);
    grid->addWidget(cmdopen, 1, 2, Qt::AlignRight);
    grid->addWidget(Frame2, 2, 0);
    grid->addWidget(cmdscan, 2, 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(ListView1, 3, 0, 1, 3);
    grid->addWidget(prg1, 4, 0, 1, 3);
    grid->addWidget(lblscancount, 5, 0, 1, 3);
    // Column 1 takes the spare width, and row 3, the result list, takes the spare height.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralArea"));
    auto* outer = new QVBoxLayout(central);
    outer->addWidget(Frame1);
    setCentralWidget(central);

    // At 96 dpi the 9285 by 6225 twip design gives about 619 by 415 pixels, plus the menu bar's
    // height.
    resize(
        pixels(kDesignClientWidthTwips), pixels(kDesignClientHeightTwips) + menuBar()->sizeHint().height());
}

void Main::setFocusOrder()
{
    // Focus moves through the inputs from top to bottom and ends on the result list; the domain
    // box has focus at start.
    QWidget::setTabOrder(txtDomainCheck, mailSepOpComma);
    QWidget::setTabOrder(mailSepOpComma, mailSepOpLBr);
    QWidget::setTabOrder(mailSepOpLBr, txtFileScan);
    QWidget::setTabOrder(txtFileScan, cmdopen);
    QWidget::setTabOrder(cmdopen, cmdscan);
    QWidget::setTabOrder(cmdscan, ListView1);
    txtDomainCheck->setFocus();
}

void Main::Form_Load()
{
    // The title becomes the product name followed by the three version parts; for example, major
    // 1, minor 2 and patch 3 give " 1.2.3" after the name.
    setWindowTitle(fromUtf8(product::kName)
        + QStringLiteral(" %1.%2.%3")
              .arg(product::kVersionMajor)
              .arg(product::kVersionMinor)
              .arg(product::kVersionPatch));
    txtmailcount->setText(fromUtf8(kExtractionLimitText));

    QHeaderView* header = ListView1->header();
    const double dpi = logicalDpiX();
    // An unparsable or out-of-range position is ignored: with 3 columns, only 1 to 3 moves the
    // first column, and a stored 2 moves it to visual index 1.
    const std::optional<int> position
        = parseNumber<int>(services_.settings.value(kSettingsSection, kColumnPositionKey));
    if (position && *position >= 1 && *position <= header->count())
        header->moveSection(header->visualIndex(0), *position - 1);
    double width = parseNumber<double>(services_.settings.value(kSettingsSection, kColumnWidthKey))
                       .value_or(kDesignColumnWidthTwips);
    // A missing or unparsable width falls back to one inch, and so do NaN, infinity, zero,
    // negative widths and any width over 32767 pixels.
    if (!std::isfinite(width) || width <= 0 || twipsToPixels(width, dpi) > kWidestColumnPixels)
        width = kDesignColumnWidthTwips;
    // The width is at least 1 pixel after rounding, so a tiny stored width never collapses the
    // column.
    header->resizeSection(0, std::max(1, static_cast<int>(std::lround(twipsToPixels(width, dpi)))));

    mailSepOpLBr->setChecked(true);
}

void Main::Form_Unload()
{
    const QHeaderView* header = ListView1->header();
    // Written back in the forms Form_Load reads: the 1-based visual position, and the width
    // converted from pixels to twips.
    services_.settings.setValue(
        kSettingsSection, kColumnPositionKey, std::to_string(header->visualIndex(0) + 1));
    services_.settings.setValue(kSettingsSection, kColumnWidthKey,
        formatNumber(pixelsToTwips(header->sectionSize(0), logicalDpiX())));
}

void Main::closeEvent(QCloseEvent* event)
{
    // The progress dialog of a running scan of dropped documents ends it first.
    if (batchRunning_) {
        closeRequested_ = true; // a load of one document stops and closes the window
        event->ignore();
        return;
    }
    event->accept();
    // Once accepted, a close after Exit skips storing and quitting, since quitting is already
    // under way.
    if (exiting_)
        return;
    // Settings are written before quit_ runs, so they are stored before the application leaves its
    // event loop.
    Form_Unload();
    quit_();
}

std::string_view Main::documentText() const
{
    // The view points into RTF1.text and stays valid only until the document is replaced.
    return RTF1.text;
}

std::string Main::domainText() const
{
    // toStdString gives the text as UTF-8 bytes.
    return txtDomainCheck->text().toStdString();
}

std::string Main::extractionLimitText() const
{
    return txtmailcount->text().toStdString();
}

void Main::setProgress(int value)
{
    // QProgressBar ignores a value outside the 0 to 100 range set in buildControls.
    prg1->setValue(value);
}

void Main::setCaption(std::string_view caption)
{
    setWindowTitle(fromUtf8(caption));
}

void Main::setCountLabel(std::string_view text)
{
    lblscancount->setText(fromUtf8(text));
}

ResultList& Main::resultList()
{
    return results_;
}

DialogServices& Main::dialogs()
{
    return services_.dialogs;
}

} // namespace tessaly
