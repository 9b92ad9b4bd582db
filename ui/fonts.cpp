/*
 * Registers fallback families for the design's window fonts once per process, and builds design
 * fonts that always go through that registration first.
 */
#include "ui/fonts.h"

#include <QStringList>

namespace tessaly {

void installFontSubstitutions()
{
    // A function-local static runs the lambda on the first call only, so later calls add nothing.
    static const bool installed = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
            {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)installed;
}

QFont designFont(const QString& family, double points, bool bold)
{
    installFontSubstitutions();
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace tessaly
