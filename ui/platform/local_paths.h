#pragma once

#include <QString>
#include <QUrl>

#include <string>
#include <string_view>

namespace tessaly {

// Linux file names are bytes, and the core takes them as they are. A QString cannot hold
// every byte string (a byte that is not UTF-8 turns into U+FFFD), so a path goes into Qt only
// to be shown, and comes back from Qt through the file-name encoding, or exactly through the
// percent-encoding of a URL where Qt gives one.
QString pathForDisplay(std::string_view path);
std::string pathFromQt(const QString& path);
// The bytes of a local file URL's path, exactly as the URL encodes them.
std::string pathFromUrl(const QUrl& url);
// A file URL that keeps every byte of `path`.
QUrl urlFromPath(std::string_view path);

} // namespace tessaly
