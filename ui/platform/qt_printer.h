#pragma once

#include "ui/services/text_printer.h"

namespace tessaly {

// The system's printers through Qt: the default CUPS printer, and PDF files written by Qt's
// own PDF engine. Reports are painted line by line with QPainter.
class QtPrinterProvider final : public PrinterProvider {
public:
    // nullptr when the system has no default printer, which is how Qt reports that none is
    // installed (or that no print server runs).
    std::unique_ptr<TextPrinter> openDefaultPrinter() override;
    std::vector<std::string> printerNames() override;
    std::unique_ptr<TextPrinter> openPrinter(const std::string& name) override;
    // The PDF is painted into a temporary file beside `path` that replaces it only when the
    // whole job succeeded. nullptr when that temporary file cannot be made.
    std::unique_ptr<TextPrinter> openPdfFile(const std::string& path) override;
};

} // namespace tessaly
