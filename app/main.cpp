#include "product_info.h"
#include "ui/fonts.h"
#include "ui/main_window.h"
#include "ui/platform/qt_clipboard.h"
#include "ui/platform/qt_dialog_services.h"
#include "ui/platform/qt_settings_store.h"
#include "ui/services/text_printer.h"

#include <QApplication>

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Until the desktop's printers are reached, printing offers nothing and says so.
class NoPrinters final : public tessaly::PrinterProvider {
public:
    std::unique_ptr<tessaly::TextPrinter> openDefaultPrinter() override { return nullptr; }
    std::unique_ptr<tessaly::TextPrinter> openPdfFile(const std::string&) override { return nullptr; }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(fromUtf8(tessaly::product::kName));
    QApplication::setOrganizationName(fromUtf8(tessaly::product::kName));
    QApplication::setApplicationVersion(fromUtf8(tessaly::product::kVersion));
    tessaly::installFontSubstitutions();

    tessaly::QtDialogServices dialogs;
    tessaly::QtClipboard clipboard;
    tessaly::QtSettingsStore settings;
    NoPrinters printers;
    tessaly::Main window(tessaly::AppServices {dialogs, clipboard, settings, printers});
    window.show();
    return QApplication::exec();
}
