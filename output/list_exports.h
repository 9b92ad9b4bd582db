#pragma once

#include <string>
#include <string_view>

namespace tessaly {

class DialogServices;
class FileDialogObject;
class ResultList;

// What follows each address in a CSV export: a comma, or one more line break.
enum class CsvSeparator { Comma, LineBreak };

// The text export: a header line, then one address a line; every line ends with CR LF.
std::string textExportBytes(const ResultList& list);
// The CSV export: each address, the separator, then CR LF. No header, nothing quoted.
std::string csvExportBytes(const ResultList& list, CsvSeparator separator);
// What follows each address in the CSV export.
std::string_view csvExportSuffix(CsvSeparator separator);
// The whole list for the clipboard: each address followed by CR LF.
std::string clipboardText(const ResultList& list);

inline constexpr std::string_view kTextExportFilter = "All Files (*.*)|*.*|Text Files(*.txt)|*.txt";
inline constexpr int kTextExportPreselectedFilter = 2;
inline constexpr std::string_view kCsvExportFilter = "Outlook CSV Format(*.csv)|*.csv";

// Tells the user that an export found nothing to export or copy.
void showNoResultsToExport(DialogServices& dialogs);
void showNoResultsToCopy(DialogServices& dialogs);

// Asks for a file with the save dialog and writes `bytes` to it atomically, then says where
// the file went or why it could not be saved. A cancelled dialog ends silently. True when
// the file was written.
bool saveExportFile(DialogServices& dialogs, FileDialogObject& fileDialog, std::string_view filter,
    int preselectedFilter, std::string_view bytes);

} // namespace tessaly
