/*
 * Builds open and save requests for DialogServices and keeps each FileDialogObject's last chosen
 * path, which seeds the next dialog's initial name.
 */
#include "ui/services/dialog_services.h"

#include "product_info.h"

namespace tessaly {

std::string Message::shownTitle() const
{
    return title ? *title : std::string(product::kName);
}

std::optional<FileChoice> FileDialogObject::showOpen(
    DialogServices& dialogs, std::string filter, int preselectedFilter, bool fileMustExist)
{
    FileDialogRequest request;
    request.kind = FileDialogKind::Open;
    request.filter = std::move(filter);
    request.preselectedFilter = preselectedFilter;
    request.fileMustExist = fileMustExist;
    return show(dialogs, std::move(request));
}

std::optional<FileChoice> FileDialogObject::showSave(
    DialogServices& dialogs, std::string filter, int preselectedFilter)
{
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.filter = std::move(filter);
    request.preselectedFilter = preselectedFilter;
    // Save requests ask before replacing, while fileMustExist keeps its default there.
    request.askBeforeReplacing = true;
    return show(dialogs, std::move(request));
}

std::optional<FileChoice> FileDialogObject::show(DialogServices& dialogs, FileDialogRequest request)
{
    request.initialName = lastPath_;
    std::optional<std::string> path = dialogs.chooseFile(request);
    // A cancelled dialog or an empty path returns nothing and keeps the remembered path.
    if (!path || path->empty())
        return std::nullopt;
    lastPath_ = *path;
    return FileChoice {*path, fileNameOf(*path)};
}

std::string fileNameOf(std::string_view path)
{
    // Only '/' separates folders: "/home/a/list.txt" gives "list.txt", a path without a slash
    // comes back whole, and one ending in '/' gives an empty name.
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace tessaly
