#include "product_info.h"
#include "ui/command_line.h"
#include "ui/fonts.h"
#include "ui/main_window.h"
#include "ui/platform/qt_clipboard.h"
#include "ui/platform/qt_dialog_services.h"
#include "ui/platform/qt_printer.h"
#include "ui/platform/qt_settings_store.h"

#include <QApplication>
#include <QTimer>

#include <string>
#include <vector>

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(fromUtf8(tessaly::product::kName));
    QApplication::setOrganizationName(fromUtf8(tessaly::product::kName));
    QApplication::setApplicationVersion(fromUtf8(tessaly::product::kVersion));
    // Ties the windows to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Tessaly"));
    tessaly::installFontSubstitutions();

    tessaly::QtDialogServices dialogs;
    tessaly::QtClipboard clipboard;
    tessaly::QtSettingsStore settings;
    tessaly::QtPrinterProvider printers;
    tessaly::Main window(tessaly::AppServices {dialogs, clipboard, settings, printers});
    window.show();
    // "Open With": the document named on the command line is loaded as Select File would,
    // once the window is up, so that a message about it appears over the window.
    // argv as the bytes it holds: QApplication::arguments() would turn a file name that is not
    // UTF-8 into text that names no file. QApplication has taken its own options out of argv.
    const std::vector<std::string> arguments(argv, argv + argc);
    if (const std::optional<std::string> document = tessaly::documentToOpen(arguments))
        QTimer::singleShot(0, &window, [&window, path = *document] { window.selectFile(path); });
    return QApplication::exec();
}
