/*
 * Builds the about dialog from the product constants: an icon panel beside the name and version,
 * then the description and the credit between two sunken rules. All text comes from product_info's
 * UTF-8 string views. Each view is converted with its explicit length, so it needs no terminating
 * null. The dialog is laid out once in the constructor and holds no state beyond its child
 * widgets.
 */
#include "ui/frmabout.h"

#include "product_info.h"
#include "ui/fonts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace tessaly {
namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFrame* horizontalRule(const char* name, QWidget* parent)
{
    auto* rule = new QFrame(parent);
    rule->setObjectName(QLatin1String(name));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

} // namespace

frmabout::frmabout(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmabout"));
    setWindowTitle(QStringLiteral("About."));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tessaly.svg")));
    setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25));
    // The dialog is not deleted when closed, so a caller that owns it, on the stack or otherwise,
    // still holds a valid object after exec returns.
    setAttribute(Qt::WA_DeleteOnClose, false);

    const QString name = fromUtf8(product::kName);
    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::StyledPanel);
    Image2 = new QLabel(Picture1);
    Image2->setObjectName(QStringLiteral("Image2"));
    // The SVG icon is rendered once to a 64 by 64 pixmap, and the label shows that fixed bitmap.
    Image2->setPixmap(QIcon(QStringLiteral(":/icons/tessaly.svg")).pixmap(QSize(64, 64)));
    auto* pictureLayout = new QVBoxLayout(Picture1);
    pictureLayout->addWidget(Image2);

    lblName = new QLabel(name, this);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setFont(designFont(QStringLiteral("MS Sans Serif"), 14, true));
    lblVersion = new QLabel(QStringLiteral("Version ") + fromUtf8(product::kVersion), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblDescription = new QLabel(
        name + QStringLiteral(" finds e-mail addresses in documents and compares address lists."), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    Line1 = horizontalRule("Line1", this);
    Line2 = horizontalRule("Line2", this);
    lblCredit = new QLabel(QStringLiteral("Made by the ") + name
            + QStringLiteral(" developers. Updates and help: ") + fromUtf8(product::kWebsite),
        this);
    lblCredit->setObjectName(QStringLiteral("lblCredit"));
    lblCredit->setWordWrap(true);
    // Selectable so the website address can be copied out of the credit.
    lblCredit->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* heading = new QVBoxLayout;
    heading->addWidget(lblName);
    heading->addWidget(lblVersion);
    heading->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(Picture1);
    top->addLayout(heading, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Line1);
    layout->addWidget(lblDescription);
    layout->addWidget(Line2);
    layout->addWidget(lblCredit);
    // The dialog is sized to the layout's hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(360);
}

} // namespace tessaly
