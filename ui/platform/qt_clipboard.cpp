/*
 * Puts UTF-8 text on the system clipboard through Qt, failing only when the application has no
 * clipboard object.
 */
#include "ui/platform/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace tessaly {

bool QtClipboard::setText(std::string_view utf8Text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    clipboard->clear();
    clipboard->setText(QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size())));
    return true;
}

} // namespace tessaly
