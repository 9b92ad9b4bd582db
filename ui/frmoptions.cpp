/*
 * Builds the options dialog, which offers two list comparisons, each a description beside a tool
 * button, plus an Exit button. Design sizes are given in twips and converted to pixels at the
 * screen's logical DPI. The constructor builds the widgets, wires each button to its click
 * handler, fills the descriptions in Form_Load, then fixes the size and centres the dialog. A
 * click closes the chooser and runs the chosen compare window modally with the same services and
 * parent, so showModal returns only after both have closed.
 */
#include "ui/frmoptions.h"

#include "compare/windows/frmcompare_and_add.h"
#include "compare/windows/frmcompare_and_delete.h"
#include "ui/platform/qt_dialog_services.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

#include <cmath>

namespace tessaly {
frmoptions::frmoptions(AppServices services, QWidget* parent)
    : QDialog(parent)
    , services_(services)
{
    setObjectName(QStringLiteral("frmoptions"));
    setWindowTitle(QStringLiteral("Options.."));
    setWindowIcon(QIcon(QStringLiteral(":/compare/options.svg")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
        | Qt::MSWindowsFixedSizeDialogHint);

    const double dpi = logicalDpiX();
    // Twips are 1/1440 inch: at 96 dpi a 1035 by 780 twip button becomes 69 by 52 pixels.
    const auto px = [dpi](int twips) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); };

    QFont labelFont = font();
    labelFont.setPointSizeF(9.75);
    QFont boldFont = labelFont;
    boldFont.setBold(true);

    Frame1 = new QGroupBox(QStringLiteral("Select Option Required."), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    const auto label = [this](const char* name, const QFont& labelFont) {
        auto* created = new QLabel(Frame1);
        created->setObjectName(QLatin1String(name));
        created->setFont(labelFont);
        // Plain text, so the descriptions are never read as rich text markup.
        created->setTextFormat(Qt::PlainText);
        created->setWordWrap(true);
        return created;
    };
    Label1 = label("Label1", boldFont);
    Label2 = label("Label2", boldFont);
    Label3 = label("Label3", labelFont);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setText(QStringLiteral("For more information on these options, please read the Help."));
    const auto rule = [this](const char* name) {
        auto* line = new QFrame(Frame1);
        line->setObjectName(QLatin1String(name));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    };
    Line1 = rule("Line1");
    Line2 = rule("Line2");
    const auto button = [&](const char* name, const QString& caption, const QString& icon) {
        auto* created = new QToolButton(this);
        created->setObjectName(QLatin1String(name));
        created->setText(caption);
        created->setIcon(QIcon(icon));
        created->setIconSize(QSize(32, 32));
        created->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        created->setFocusPolicy(Qt::StrongFocus);
        created->setMinimumSize(px(1035), px(780));
        return created;
    };
    cmdremove = button("cmdremove", QStringLiteral("Add"), QStringLiteral(":/compare/add.svg"));
    cmdadd = button("cmdadd", QStringLiteral("Remove"), QStringLiteral(":/compare/delete.svg"));
    cmdexit = button("cmdexit", QStringLiteral("Exit"), QStringLiteral(":/compare/exit.svg"));
    Label1->setMinimumSize(px(3795), px(1095));
    Label2->setMinimumSize(px(3645), px(855));
    Label3->setMinimumWidth(px(3060));

    auto* grid = new QGridLayout(Frame1);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(cmdremove, 0, 1, Qt::AlignTop);
    grid->addWidget(Line1, 1, 0, 1, 2);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(cmdadd, 2, 1, Qt::AlignTop);
    grid->addWidget(Line2, 3, 0, 1, 2);
    grid->addWidget(Label3, 4, 0);
    grid->addWidget(cmdexit, 4, 1, Qt::AlignTop);
    grid->setColumnStretch(0, 1);

    auto* window = new QHBoxLayout(this);
    window->setContentsMargins(px(120), px(60), px(105), px(90));
    window->addWidget(Frame1);

    // Tab order runs down the buttons in the order they are shown.
    setTabOrder(cmdremove, cmdadd);
    setTabOrder(cmdadd, cmdexit);
    connect(cmdremove, &QToolButton::clicked, this, [this] { cmdremove_Click(); });
    connect(cmdadd, &QToolButton::clicked, this, [this] { cmdadd_Click(); });
    connect(cmdexit, &QToolButton::clicked, this, [this] { cmdexit_Click(); });

    // The descriptions are set before the size is fixed, so their wrapped height counts in
    // sizeHint.
    Form_Load();
    // The dialog is at least 5775 by 4080 twips (385 by 272 pixels at 96 dpi), or its layout's
    // hint if that is larger, and cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(px(5775), px(4080))));
    // Centres the dialog on its screen's available area; with no screen it stays where Qt put it.
    if (const QScreen* shown = screen())
        move(shown->availableGeometry().center() - rect().center());
}

void frmoptions::showModal(AppServices services, QWidget* parent)
{
    frmoptions chooser(services, parent);
    chooser.exec();
}

void frmoptions::Form_Load()
{
    Label1->setText(
        toDisplayText("Remove duplicates from master list\r\rAdd new email(s) to master if found."));
    Label2->setText(toDisplayText("Remove all entries of master list\r\rIf present in compared list."));
}

void frmoptions::cmdremove_Click()
{
    // Hiding the chooser ends its event loop, but its exec returns only after this handler, and
    // with it the compare window's exec, has finished.
    close();
    // The compare window takes the chooser's parent, not the chooser, as its own parent.
    frmcompare_and_add window(services_, parentWidget());
    window.exec();
}

void frmoptions::cmdadd_Click()
{
    close();
    frmcompare_and_delete window(services_, parentWidget());
    window.exec();
}

void frmoptions::cmdexit_Click()
{
    close();
}

} // namespace tessaly
