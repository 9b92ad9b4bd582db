#pragma once

#include <string_view>
#include <vector>

namespace tessaly {

class DialogServices;
class FileDialogObject;
class PrinterProvider;

// Prints the list report of `addresses` on the default printer. Where no printer is
// installed it offers to save the report as a PDF file instead, through the window's own
// file dialog object. A job that fails is reported; the program goes on in every case.
void printListReport(const std::vector<std::string_view>& addresses, DialogServices& dialogs,
    PrinterProvider& printers, FileDialogObject& fileDialog);

} // namespace tessaly
