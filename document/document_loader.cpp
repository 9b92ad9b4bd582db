#include "document/document_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace tessaly {
namespace {

DocumentText failure(std::string reason)
{
    DocumentText result;
    result.error = std::move(reason);
    return result;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

DocumentText loadDocumentText(const std::string& path)
{
    // Only regular files are opened: a folder, pipe or device could block or never end.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return failure(std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return failure("It is not a regular file.");

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return failure(std::strerror(errno));

    DocumentText result;
    try {
        result.text.resize(static_cast<std::size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        return failure("The file is too large to be read into memory.");
    }
    const std::size_t read = std::fread(result.text.data(), 1, result.text.size(), file.get());
    if (std::ferror(file.get()))
        return failure(std::strerror(errno));
    result.text.resize(read);

    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    if (std::string_view(result.text).starts_with(kUtf8Bom))
        result.text.erase(0, kUtf8Bom.size());
    result.ok = true;
    return result;
}

} // namespace tessaly
