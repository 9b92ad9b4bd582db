#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// A printer used as a text device: one font, lines top to bottom behind a fixed indent.
class TextPrinter {
public:
    TextPrinter() = default;
    TextPrinter(const TextPrinter&) = delete;
    TextPrinter& operator=(const TextPrinter&) = delete;
    virtual ~TextPrinter() = default;

    virtual void setFont(std::string_view face, double points, bool bold) = 0;
    // Prints one line of UTF-8 text behind the indent of four blanks, going on to a new page
    // first when the line would not fit on this one.
    virtual void printLine(std::string_view text) = 0;
    // Ends the document and hands it over; false when the job failed.
    virtual bool endDocument() = 0;
};

// Where printed documents go.
class PrinterProvider {
public:
    PrinterProvider() = default;
    PrinterProvider(const PrinterProvider&) = delete;
    PrinterProvider& operator=(const PrinterProvider&) = delete;
    virtual ~PrinterProvider() = default;

    // The system's default printer, or nullptr when there is none.
    virtual std::unique_ptr<TextPrinter> openDefaultPrinter() = 0;
    // The names of the installed printers; empty when no printer is installed.
    virtual std::vector<std::string> printerNames() = 0;
    // The printer of that name, or nullptr when it cannot be started.
    virtual std::unique_ptr<TextPrinter> openPrinter(const std::string& name) = 0;
    // A printer that writes a PDF file at `path`, or nullptr when it cannot be started.
    virtual std::unique_ptr<TextPrinter> openPdfFile(const std::string& path) = 0;
};

} // namespace tessaly
