#include "ui/command_line.h"

#include <QFile>

namespace tessaly {

std::optional<std::string> documentToOpen(const QStringList& arguments)
{
    // The first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            if (i + 1 < arguments.size())
                return QFile::encodeName(arguments.at(i + 1)).toStdString();
            return std::nullopt;
        }
        if (!argument.startsWith(QLatin1Char('-')) && !argument.isEmpty())
            return QFile::encodeName(argument).toStdString();
    }
    return std::nullopt;
}

} // namespace tessaly
