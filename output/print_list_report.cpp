/*
 * Prints the list report. It opens the default printer; when there is none it uses the only
 * installed printer if there is exactly one, and otherwise asks whether to write a PDF file
 * instead. The lines come from reportLines and go to the printer one by one in Arial 10, then
 * endDocument closes the job. Every failure shows the same exclamation message under the "print"
 * title, while declining or cancelling the PDF offer ends quietly.
 */
#include "output/print_list_report.h"

#include "output/report_layout.h"
#include "ui/services/dialog_services.h"
#include "ui/services/text_printer.h"

#include <memory>

namespace tessaly {
namespace {

constexpr std::string_view kPrintTitle = "print";

void reportFailure(DialogServices& dialogs)
{
    Message message;
    message.prompt = "The list could not be printed.";
    message.title = std::string(kPrintTitle);
    message.icon = MessageIcon::Exclamation;
    dialogs.showMessage(message);
}

// Asks for a PDF file in place of the missing printer, saying why there is none: a printer
// that writes it, or nullptr when the user declined or cancelled.
std::unique_ptr<TextPrinter> offerPdfInstead(DialogServices& dialogs, PrinterProvider& printers,
    FileDialogObject& fileDialog, std::string_view whyNoPrinter)
{
    Message question;
    question.prompt = std::string(whyNoPrinter) + "\r\rSave the list as a PDF file instead?";
    question.title = std::string(kPrintTitle);
    question.icon = MessageIcon::Information;
    question.buttons = MessageButtons::YesNo;
    if (dialogs.showMessage(question) != MessageAnswer::Yes)
        return nullptr;
    const std::optional<FileChoice> choice = fileDialog.showSave(dialogs, "PDF Files (*.pdf)|*.pdf", 1);
    if (!choice)
        return nullptr;
    std::unique_ptr<TextPrinter> pdf = printers.openPdfFile(choice->fullPath);
    if (!pdf)
        reportFailure(dialogs);
    return pdf;
}

} // namespace

void printListReport(const std::vector<std::string_view>& addresses, DialogServices& dialogs,
    PrinterProvider& printers, FileDialogObject& fileDialog)
{
    std::unique_ptr<TextPrinter> printer = printers.openDefaultPrinter();
    if (!printer) {
        const std::vector<std::string> names = printers.printerNames();
        if (names.size() == 1) {
            // With a single printer there is no doubt which one is meant.
            printer = printers.openPrinter(names.front());
            if (!printer) {
                reportFailure(dialogs);
                return;
            }
        } else {
            // Zero printers and two or more without a default both come here, and the prompt says
            // which case it is.
            printer = offerPdfInstead(dialogs, printers, fileDialog,
                names.empty() ? "No printer is installed." : "No default printer is set.");
        }
    }
    // Still null only when the PDF offer was declined or cancelled, or its failure was already
    // reported, so nothing more is shown.
    if (!printer)
        return;
    printer->setFont("arial", 10, false);
    for (const std::string& line : reportLines(addresses))
        printer->printLine(line);
    // Only the result of closing the job decides whether the failure message appears.
    if (!printer->endDocument())
        reportFailure(dialogs);
}

} // namespace tessaly
