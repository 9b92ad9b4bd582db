/*
 * Converts file paths between raw bytes and Qt: decoded names for display, file-name encoding back
 * from a QString, and exact percent-encoding to and from file URLs.
 */
#include "ui/platform/local_paths.h"

#include <QByteArray>
#include <QFile>

namespace tessaly {

QString pathForDisplay(std::string_view path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string pathFromQt(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

std::string pathFromUrl(const QUrl& url)
{
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

QUrl urlFromPath(std::string_view path)
{
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    // '/' stays literal so the URL keeps its folders, and other reserved or non-ASCII bytes become
    // %XX escapes.
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

} // namespace tessaly
