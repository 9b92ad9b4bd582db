#include "document/zip_archive.h"

#include <algorithm>
#include <zip.h>

namespace tessaly {
namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

zip_t* asZip(void* archive)
{
    return static_cast<zip_t*>(archive);
}

} // namespace

std::unique_ptr<ZipArchive> ZipArchive::open(std::string_view bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return nullptr;
    }
    return std::unique_ptr<ZipArchive>(new ZipArchive(archive));
}

ZipArchive::ZipArchive(void* archive)
    : archive_(archive)
{
    const zip_int64_t count = zip_get_num_entries(asZip(archive_), 0);
    names_.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(asZip(archive_), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
        names_.emplace_back(name ? name : "");
    }
}

ZipArchive::~ZipArchive()
{
    zip_discard(asZip(archive_));
}

bool ZipArchive::contains(std::string_view name) const
{
    return std::find(names_.begin(), names_.end(), name) != names_.end();
}

ZipArchive::ReadResult ZipArchive::read(
    std::size_t index, const std::function<bool(std::string_view)>& consume) const
{
    zip_file_t* file = zip_fopen_index(asZip(archive_), index, 0);
    if (!file)
        return ReadResult::Damaged;
    std::string buffer(kChunkSize, '\0');
    ReadResult result = ReadResult::Complete;
    for (;;) {
        const zip_int64_t count = zip_fread(file, buffer.data(), buffer.size());
        if (count < 0) {
            result = ReadResult::Damaged;
            break;
        }
        if (count == 0)
            break;
        if (!consume(std::string_view(buffer.data(), static_cast<std::size_t>(count)))) {
            result = ReadResult::Stopped;
            break;
        }
    }
    zip_fclose(file);
    return result;
}

std::string ZipArchive::readPrefix(std::string_view name, std::size_t limit) const
{
    const auto found = std::find(names_.begin(), names_.end(), name);
    if (found == names_.end())
        return {};
    std::string prefix;
    read(static_cast<std::size_t>(found - names_.begin()), [&](std::string_view chunk) {
        prefix.append(chunk.substr(0, limit - prefix.size()));
        return prefix.size() < limit;
    });
    return prefix;
}

} // namespace tessaly
