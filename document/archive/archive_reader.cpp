#include "document/archive/archive_reader.h"

#include "document/archive/member_name.h"

#include <archive.h>
#include <archive_entry.h>
#include <array>
#include <cerrno>
#include <memory>
#include <unistd.h>

namespace tessaly {
namespace {

// Blocks read from a descriptor are this large.
constexpr std::size_t kReadBlock = 64 * 1024;

using FilterSupport = int (*)(struct archive*);

// The decompression filters, each named: a filter whose library is missing would otherwise
// start an external program, which a confined reader may not do (and should not need).
constexpr std::array<FilterSupport, 7> kFilters = {archive_read_support_filter_gzip,
    archive_read_support_filter_bzip2, archive_read_support_filter_xz, archive_read_support_filter_lzma,
    archive_read_support_filter_lzip, archive_read_support_filter_zstd, archive_read_support_filter_compress};

// The filters that this libarchive runs itself: the others answer ARCHIVE_WARN, meaning that they
// would start a program, and are left out. Asked once.
const std::vector<FilterSupport>& builtInFilters()
{
    static const std::vector<FilterSupport> filters = [] {
        std::vector<FilterSupport> found;
        for (const FilterSupport support : kFilters) {
            struct archive* probe = archive_read_new();
            if (probe == nullptr)
                continue;
            if (support(probe) == ARCHIVE_OK)
                found.push_back(support);
            archive_read_free(probe);
        }
        return found;
    }();
    return filters;
}

struct ArchiveDeleter {
    void operator()(struct archive* archive) const { archive_read_free(archive); }
};
using ArchiveHandle = std::unique_ptr<struct archive, ArchiveDeleter>;

ArchiveHandle newReader()
{
    ArchiveHandle archive(archive_read_new());
    if (!archive)
        return archive;
    for (const FilterSupport support : builtInFilters())
        support(archive.get());
    archive_read_support_format_tar(archive.get());
    archive_read_support_format_zip(archive.get());
    archive_read_support_format_7zip(archive.get());
    archive_read_support_format_cpio(archive.get());
    archive_read_support_format_ar(archive.get());
    archive_read_support_format_iso9660(archive.get());
    // A compressed file that is no archive: its one member is the document itself.
    archive_read_support_format_raw(archive.get());
    return archive;
}

// The descriptor's bytes, after those already read; each block counts toward the ratio of
// unpacked to packed bytes.
struct DescriptorSource {
    std::string_view head;
    int fd;
    UnpackBudget* budget;
    std::array<char, kReadBlock> block {};
};

la_ssize_t readFromDescriptor(struct archive* archive, void* data, const void** buffer)
{
    auto* source = static_cast<DescriptorSource*>(data);
    if (!source->head.empty()) {
        *buffer = source->head.data();
        const auto size = static_cast<la_ssize_t>(source->head.size());
        source->budget->addPacked(source->head.size());
        source->head = {};
        return size;
    }
    while (true) {
        const ssize_t got = ::read(source->fd, source->block.data(), source->block.size());
        if (got >= 0) {
            *buffer = source->block.data();
            source->budget->addPacked(static_cast<std::uint64_t>(got));
            return got;
        }
        if (errno != EINTR) {
            archive_set_error(archive, errno, "The file could not be read.");
            return -1;
        }
    }
}

std::string errorText(struct archive* archive)
{
    const char* text = archive_error_string(archive);
    return text != nullptr ? text : "unknown error";
}

class Member final : public ArchiveMember {
public:
    Member(struct archive* archive, std::string name, UnpackBudget& budget)
        : archive_(archive)
        , name_(std::move(name))
        , budget_(budget)
    {
    }

    const std::string& name() const override { return name_; }

    std::string_view next() override
    {
        if (ended_)
            return {};
        const void* data = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        // Sparse members leave holes between blocks; a hole holds no text, so it is not filled.
        const int status = archive_read_data_block(archive_, &data, &size, &offset);
        if (status == ARCHIVE_EOF) {
            ended_ = true;
            return {};
        }
        if (status < ARCHIVE_WARN) {
            ended_ = true;
            problem_ = "it is damaged (" + errorText(archive_) + ")";
            return {};
        }
        if (budget_.spent()) {
            ended_ = true; // spent elsewhere, which said so
            return {};
        }
        if (!budget_.take(size)) {
            ended_ = true;
            problem_ = "reading stopped here: " + budget_.reason();
            return {};
        }
        return {static_cast<const char*>(data), size};
    }

    bool ended() const { return ended_; }
    const std::string& problem() const { return problem_; }

private:
    struct archive* archive_;
    std::string name_;
    UnpackBudget& budget_;
    bool ended_ = false;
    std::string problem_;
};

} // namespace

ArchiveReading readArchive(const ArchiveInput& input, UnpackBudget& budget,
    const std::function<bool()>& cancelled, const std::function<void(ArchiveMember&)>& visit)
{
    ArchiveReading reading;
    ArchiveHandle archive = newReader();
    if (!archive)
        return reading;
    DescriptorSource source {input.bytes, input.fd, &budget};
    const int opened = input.fd >= 0
        ? archive_read_open(archive.get(), &source, nullptr, readFromDescriptor, nullptr)
        : archive_read_open_memory(archive.get(), input.bytes.data(), input.bytes.size());
    if (opened != ARCHIVE_OK)
        return reading;

    std::uint64_t members = 0;
    std::string lastName;
    while (true) {
        struct archive_entry* entry = nullptr;
        const int status = archive_read_next_header(archive.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN) {
            if (!reading.recognised)
                return reading; // not an archive after all
            reading.problems.push_back({lastName.empty() ? "" : lastName,
                (lastName.empty() ? "the archive is damaged (" : "the archive is damaged after this member (")
                    + errorText(archive.get()) + ")"});
            break;
        }
        reading.recognised = true;
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue; // folders, links and devices hold no document
        const bool single = archive_format(archive.get()) == ARCHIVE_FORMAT_RAW;
        std::string name = single ? std::string() : memberName(entry);
        lastName = name;
        if (budget.spent() || (cancelled && cancelled()))
            break;
        if (++members > budget.limits().maxMembers) {
            budget.spend(
                "the archive holds more than " + std::to_string(budget.limits().maxMembers) + " members");
            reading.problems.push_back({std::move(name), "reading stopped here: " + budget.reason()});
            break;
        }
        if (archive_entry_is_data_encrypted(entry) > 0) {
            reading.problems.push_back({std::move(name), "it is encrypted and was skipped"});
            continue;
        }
        Member member(archive.get(), std::move(name), budget);
        visit(member);
        // What the visitor left unread is still unpacked to reach the next member of a
        // compressed stream, so it counts; elsewhere it is skipped without unpacking.
        if (!member.ended() && !budget.spent()) {
            if (archive_filter_count(archive.get()) > 1) {
                while (!member.next().empty()) { }
            } else {
                archive_read_data_skip(archive.get());
            }
        }
        if (!member.problem().empty())
            reading.problems.push_back({member.name(), member.problem()});
        if (budget.spent())
            break;
    }
    return reading;
}

bool looksLikeCompressedStream(std::string_view bytes)
{
    return bytes.starts_with("\x1F\x8B") // gzip
        || (bytes.size() >= 10 && bytes.starts_with("BZh") && bytes[3] >= '1' && bytes[3] <= '9'
            && (bytes.substr(4, 6) == "\x31\x41\x59\x26\x53\x59"
                || bytes.substr(4, 6) == "\x17\x72\x45\x38\x50\x90"))
        || bytes.starts_with(std::string_view("\xFD"
                                              "7zXZ\0",
            6)) // xz
        || bytes.starts_with("LZIP") || bytes.starts_with("\x28\xB5\x2F\xFD") // zstd
        || bytes.starts_with("\x1F\x9D"); // compress
}

bool looksLikeArchive(std::string_view bytes)
{
    constexpr std::size_t kTarMagic = 257;
    constexpr std::size_t kIsoDescriptors[] = {0x8001, 0x8801, 0x9001};
    if (bytes.starts_with("7z\xBC\xAF\x27\x1C") || bytes.starts_with("!<arch>\n")
        || bytes.starts_with("070707") || bytes.starts_with("070701") || bytes.starts_with("070702"))
        return true;
    if (bytes.size() >= kTarMagic + 5 && bytes.substr(kTarMagic, 5) == "ustar")
        return true;
    for (const std::size_t at : kIsoDescriptors) {
        if (bytes.size() >= at + 5 && bytes.substr(at, 5) == "CD001")
            return true;
    }
    return false;
}

} // namespace tessaly
