/*
 * Walks a folder tree depth first, calling one callback for each regular file and another for each
 * folder that cannot be opened or fully listed. Each folder's names are gathered and its stream
 * closed before any entry is visited, then sorted. Each entry is classed as file, folder or other
 * from its directory type, with lstat as the fallback. Folders recurse; links and other kinds are
 * passed over.
 */
#include "document/folder_walk.h"

#include "document/file_reader.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace tessaly {
namespace {

enum class EntryKind { File, Folder, Other };

EntryKind kindOf(const std::string& path, unsigned char type)
{
    if (type == DT_REG)
        return EntryKind::File;
    if (type == DT_DIR)
        return EntryKind::Folder;
    if (type != DT_UNKNOWN)
        return EntryKind::Other;
    // Some file systems do not say; lstat does not follow a link either.
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0)
        return EntryKind::Other;
    if (S_ISREG(info.st_mode))
        return EntryKind::File;
    return S_ISDIR(info.st_mode) ? EntryKind::Folder : EntryKind::Other;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

void walk(const std::string& folder, const std::function<void(const std::string&)>& onFile,
    const std::function<void(const std::string&, const std::string&)>& onError)
{
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        onError(folder, describeFileError(errno));
        return;
    }
    std::vector<std::pair<std::string, unsigned char>> entries;
    // readdir returns null both at the end and on an error, so errno is cleared before each call
    // to tell the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            entries.emplace_back(std::string(name), entry->d_type);
        errno = 0;
    }
    if (errno != 0)
        onError(folder, describeFileError(errno));
    // Closed before recursing, so only one directory stream is open whatever the depth.
    dir.reset();
    std::sort(entries.begin(), entries.end());

    // For "/" this gives "/etc", not "//etc".
    const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
    for (const auto& [name, type] : entries) {
        const std::string path = prefix + name;
        switch (kindOf(path, type)) {
        case EntryKind::File:
            onFile(path);
            break;
        case EntryKind::Folder:
            walk(path, onFile, onError);
            break;
        case EntryKind::Other:
            break;
        }
    }
}

} // namespace

void walkFolder(const std::string& folder, const std::function<void(const std::string& path)>& onFile,
    const std::function<void(const std::string& path, const std::string& reason)>& onError)
{
    walk(folder, onFile, onError);
}

} // namespace tessaly
