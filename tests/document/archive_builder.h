#pragma once

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <string>
#include <vector>

namespace tessaly::testing {

// A member to write: its name as bytes (not necessarily UTF-8) and its content.
struct PackedFile {
    std::string name;
    std::string bytes;
};

// How to write an archive with libarchive's writer: a format by libarchive's name ("zip",
// "ustar", "pax", "7zip", "cpio", "ar", "raw"), an optional compression filter ("gzip", "xz",
// "bzip2", "zstd"...), writer options ("zip:encryption=zipcrypt") and a passphrase.
struct ArchiveRecipe {
    std::string format;
    std::string filter;
    std::string options;
    std::string passphrase;
};

inline std::string buildArchive(const ArchiveRecipe& recipe, const std::vector<PackedFile>& members)
{
    std::string out;
    struct archive* writer = archive_write_new();
    EXPECT_EQ(archive_write_set_format_by_name(writer, recipe.format.c_str()), ARCHIVE_OK) << recipe.format;
    if (!recipe.filter.empty()) {
        EXPECT_EQ(archive_write_add_filter_by_name(writer, recipe.filter.c_str()), ARCHIVE_OK)
            << recipe.filter;
    }
    if (!recipe.options.empty()) {
        EXPECT_EQ(archive_write_set_options(writer, recipe.options.c_str()), ARCHIVE_OK) << recipe.options;
    }
    if (!recipe.passphrase.empty())
        archive_write_set_passphrase(writer, recipe.passphrase.c_str());
    archive_write_set_bytes_in_last_block(writer, 1);
    const auto write = [](struct archive*, void* data, const void* buffer, size_t size) -> la_ssize_t {
        static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), size);
        return static_cast<la_ssize_t>(size);
    };
    EXPECT_EQ(archive_write_open(writer, &out, nullptr, write, nullptr), ARCHIVE_OK)
        << archive_error_string(writer);
    for (const PackedFile& member : members) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, member.name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(member.bytes.size()));
        archive_entry_set_mtime(entry, 1'700'000'000, 0);
        EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << archive_error_string(writer);
        for (std::size_t at = 0; at < member.bytes.size();) {
            const la_ssize_t written
                = archive_write_data(writer, member.bytes.data() + at, member.bytes.size() - at);
            if (written <= 0) {
                ADD_FAILURE() << archive_error_string(writer);
                break;
            }
            at += static_cast<std::size_t>(written);
        }
        archive_entry_free(entry);
    }
    EXPECT_EQ(archive_write_close(writer), ARCHIVE_OK) << archive_error_string(writer);
    archive_write_free(writer);
    return out;
}

// `bytes` compressed with `filter`, as a compressed file that is no archive.
inline std::string compressBytes(const std::string& filter, const std::string& bytes)
{
    return buildArchive({"raw", filter, "", ""}, {{"data", bytes}});
}

} // namespace tessaly::testing
