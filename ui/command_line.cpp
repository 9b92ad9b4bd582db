#include "ui/command_line.h"

#include <QFile>
#include <QFileInfo>

namespace tessaly {
namespace {

// A relative name is taken from the folder the program was started in, and shown in full
// as a file dialog would give it.
std::string fullPathOf(const QString& name)
{
    return QFile::encodeName(QFileInfo(name).absoluteFilePath()).toStdString();
}

} // namespace

std::optional<std::string> documentToOpen(const QStringList& arguments)
{
    // The first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            if (i + 1 < arguments.size())
                return fullPathOf(arguments.at(i + 1));
            return std::nullopt;
        }
        if (!argument.startsWith(QLatin1Char('-')) && !argument.isEmpty())
            return fullPathOf(argument);
    }
    return std::nullopt;
}

} // namespace tessaly
