/*
 * Reads and writes the user's settings through QSettings, naming both organization and application
 * after the product, and stores each value under a "section/key" path.
 */
#include "ui/platform/qt_settings_store.h"

#include "product_info.h"

#include <QSettings>
#include <QString>

namespace tessaly {
namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString settingsKey(std::string_view section, std::string_view key)
{
    return fromUtf8(section) + QLatin1Char('/') + fromUtf8(key);
}

} // namespace

std::optional<std::string> QtSettingsStore::value(std::string_view section, std::string_view key) const
{
    // A fresh QSettings on each call reaches the same store, so no object is kept between calls;
    // an invalid variant means the key was never written.
    const QVariant stored
        = QSettings(fromUtf8(product::kName), fromUtf8(product::kName)).value(settingsKey(section, key));
    if (!stored.isValid())
        return std::nullopt;
    return stored.toString().toStdString();
}

void QtSettingsStore::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    QSettings settings(fromUtf8(product::kName), fromUtf8(product::kName));
    settings.setValue(settingsKey(section, key), fromUtf8(value));
}

} // namespace tessaly
