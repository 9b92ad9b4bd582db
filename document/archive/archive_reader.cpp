#include "document/archive/archive_reader.h"

#include "document/archive/member_name.h"

#include <archive.h>
#include <archive_entry.h>
#include <array>
#include <memory>

namespace tessaly {
namespace {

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

// A compressed stream is opened with the filters and the raw format alone, so that the document
// inside (a tar, a zip that may be an office package, a mailbox) is told apart by the caller, as
// for any file; an archive with its formats alone.
ArchiveHandle newReader(PackedKind kind)
{
    ArchiveHandle archive(archive_read_new());
    if (!archive)
        return archive;
    if (kind == PackedKind::CompressedStream) {
        for (const FilterSupport support : builtInFilters())
            support(archive.get());
        archive_read_support_format_raw(archive.get());
        return archive;
    }
    archive_read_support_format_tar(archive.get());
    archive_read_support_format_zip(archive.get());
    archive_read_support_format_7zip(archive.get());
    archive_read_support_format_cpio(archive.get());
    archive_read_support_format_ar(archive.get());
    archive_read_support_format_iso9660(archive.get());
    return archive;
}

// The input's first bytes, then the blocks its source gives.
struct StreamSource {
    std::string_view first;
    const std::function<std::string_view()>* more;
};

la_ssize_t readFromStream(struct archive*, void* data, const void** buffer)
{
    auto* source = static_cast<StreamSource*>(data);
    std::string_view block = source->first;
    source->first = {};
    if (block.empty())
        block = (*source->more)();
    *buffer = block.data();
    return static_cast<la_ssize_t>(block.size());
}

// Members of tar, cpio and ar archives are stored as they are: reading them unpacks nothing that
// was not counted already (an ISO 9660 image can point many files at the same bytes, so it counts).
bool storesMembersAsTheyAre(struct archive* archive)
{
    const int base = archive_format(archive) & ARCHIVE_FORMAT_BASE_MASK;
    return base == ARCHIVE_FORMAT_TAR || base == ARCHIVE_FORMAT_CPIO || base == ARCHIVE_FORMAT_AR;
}

std::string errorText(struct archive* archive)
{
    const char* text = archive_error_string(archive);
    return text != nullptr ? text : "unknown error";
}

class Member final : public ArchiveMember {
public:
    Member(struct archive* archive, std::string name, UnpackBudget& budget, bool counted)
        : archive_(archive)
        , name_(std::move(name))
        , budget_(budget)
        , counted_(counted)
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
        if (counted_ && !budget_.take(size)) {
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
    bool counted_;
    bool ended_ = false;
    std::string problem_;
};

} // namespace

ArchiveReading readArchive(const ArchiveInput& input, PackedKind kind, UnpackBudget& budget,
    const std::function<bool()>& cancelled, const std::function<void(ArchiveMember&)>& visit)
{
    ArchiveReading reading;
    ArchiveHandle archive = newReader(kind);
    if (!archive)
        return reading;
    StreamSource source {input.bytes, &input.more};
    const int opened = input.more
        ? archive_read_open(archive.get(), &source, nullptr, readFromStream, nullptr)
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
        Member member(archive.get(), std::move(name), budget, !storesMembersAsTheyAre(archive.get()));
        visit(member);
        if (single)
            break; // a compressed stream holds one document: what it left unread is never unpacked
        // A member left unread is skipped: without unpacking where the archive allows it, else
        // through the enclosing stream, which counts what it unpacks.
        if (!member.ended() && !budget.spent())
            archive_read_data_skip(archive.get());
        if (!member.problem().empty())
            reading.problems.push_back({member.name(), member.problem()});
        if (budget.spent())
            break;
    }
    return reading;
}

} // namespace tessaly
