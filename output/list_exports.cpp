/*
 * Builds the export and clipboard text from the result list and saves an export through the save
 * dialog. Every format comes from joinAddresses with its own prefix and suffix; saveExportFile
 * writes the bytes with writeFileAtomically and then shows one message, either where the file went
 * or why it failed.
 */
#include "output/list_exports.h"

#include "engine/result_list.h"
#include "output/atomic_write.h"
#include "product_info.h"
#include "ui/services/dialog_services.h"

namespace tessaly {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Every address followed by `suffix`, in list order.
std::string joinAddresses(const ResultList& list, std::string_view prefix, std::string_view suffix)
{
    // Sizes are summed first so the string is reserved once. For example, addresses of 10 and 12
    // bytes with CR LF and no prefix come to 26 bytes.
    std::size_t size = prefix.size();
    for (std::size_t i = 0; i < list.count(); ++i)
        size += std::string_view(list.text(i)).size() + suffix.size();
    std::string bytes;
    bytes.reserve(size);
    bytes.append(prefix);
    for (std::size_t i = 0; i < list.count(); ++i) {
        bytes.append(std::string_view(list.text(i)));
        bytes.append(suffix);
    }
    return bytes;
}

void showNoResults(DialogServices& dialogs, std::string prompt)
{
    Message message;
    message.prompt = std::move(prompt);
    message.title = "No results";
    message.icon = MessageIcon::Information;
    dialogs.showMessage(message);
}

} // namespace

std::string textExportBytes(const ResultList& list)
{
    // The header line ends with a period, a space and CR LF.
    const std::string header = "Extracted by " + std::string(product::kName) + ". " + std::string(kLineEnd);
    return joinAddresses(list, header, kLineEnd);
}

std::string csvExportBytes(const ResultList& list, CsvSeparator separator)
{
    return joinAddresses(list, {}, csvExportSuffix(separator));
}

std::string_view csvExportSuffix(CsvSeparator separator)
{
    // Comma gives ",\r\n". LineBreak gives "\r\n\r\n", so an empty line follows each address.
    return separator == CsvSeparator::Comma ? ",\r\n" : "\r\n\r\n";
}

std::string clipboardText(const ResultList& list)
{
    return joinAddresses(list, {}, kLineEnd);
}

void showNoResultsToExport(DialogServices& dialogs)
{
    showNoResults(dialogs, "There are no results to be exported.");
}

void showNoResultsToCopy(DialogServices& dialogs)
{
    showNoResults(dialogs, "There are no results to be copied to the clipboard.");
}

bool saveExportFile(DialogServices& dialogs, FileDialogObject& fileDialog, std::string_view filter,
    int preselectedFilter, std::string_view bytes)
{
    const std::optional<FileChoice> choice
        = fileDialog.showSave(dialogs, std::string(filter), preselectedFilter);
    // A cancelled dialog returns before any message is shown.
    if (!choice)
        return false;

    Message message;
    // An empty string means the file was written. Otherwise it holds the reason, which is shown
    // after the path.
    const std::string failure = writeFileAtomically(choice->fullPath, bytes);
    if (failure.empty()) {
        message.prompt = choice->fullPath;
        message.title = choice->fileName + " saved as ..";
    } else {
        message.prompt
            = std::string(product::kName) + " could not save\r" + choice->fullPath + "\r" + failure;
        message.title = "Save failed";
        message.icon = MessageIcon::Exclamation;
    }
    dialogs.showMessage(message);
    return failure.empty();
}

} // namespace tessaly
