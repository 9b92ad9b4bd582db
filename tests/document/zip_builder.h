#pragma once

#include "document_fixtures.h"

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

namespace tessaly::testing {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// The bytes of a zip archive holding `entries` (name, content) in order, stored uncompressed when
// `store` is set so a test can find and alter their bytes.
inline std::string makeZip(const ZipEntries& entries, bool store = false)
{
    TemporaryFolder folder;
    const std::string path = (folder.path() / "archive.zip").string();
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return {};
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (store)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    zip_close(archive);
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

} // namespace tessaly::testing
