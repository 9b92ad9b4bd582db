#include "document/document_loader.h"

#include "document/archive/archive_reader.h"
#include "document/document_format.h"
#include "document/file_reader.h"
#include "document/mail/mail_signature.h"
#include "document/mail/mbox_text.h"
#include "document/mail/mime_message_text.h"
#include "document/ocr/picture_text.h"
#include "document/office/compound_file_text.h"
#include "document/office/office_package_text.h"
#include "document/pdf/pdf_text.h"
#include "document/reader_text.h"
#include "document/rtf/rtf_to_text.h"
#include "document/text_encoding.h"
#include "document/web/html_signature.h"
#include "document/web/html_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessaly {
namespace {

DocumentText success(std::string text)
{
    DocumentText result;
    result.ok = true;
    result.text = std::move(text);
    return result;
}

constexpr const char* kPasswordProtectedError = "The document is protected by a password.";

bool looksLikeText(std::string_view bytes)
{
    return std::memchr(bytes.data(), '\0', std::min<std::size_t>(bytes.size(), 4096)) == nullptr;
}

// A long load names at most this many members that could not be read.
constexpr std::size_t kMaxNamedProblems = 20;

void appendPackedDocument(std::string_view bytes, PackedKind kind, int depth, const LoadOptions& options,
    UnpackBudget& budget, ReaderText& out);

// Notes what was not read of a document inside another one: all of it, with why, or a part. One
// without text (a picture of a logo) or whose load was cancelled is nothing to tell.
void noteProblem(const DocumentText& inner, ReaderText& out)
{
    if (inner.ok && !inner.warning.empty())
        out.warn(inner.warning);
    else if (!inner.ok && !inner.cancelled && inner.error != kNoReadableTextError)
        out.warn(inner.error, true);
}

// Appends the text of a document found inside another one (an attachment, a uuencoded file).
// `options` are the outer load's, without its progress, which counts the outer document's pages;
// `budget` is the top-level document's, shared by everything unpacked inside it.
void appendAttachedDocument(
    std::string_view bytes, int depth, const LoadOptions& options, UnpackBudget& budget, ReaderText& out)
{
    if (depth > options.unpackLimits.maxDepth || out.full() || options.cancelRequested() || budget.spent())
        return;
    const AttachedDocumentReader nested
        = [depth, &options, &budget](std::string_view inner, ReaderText& sink) {
              appendAttachedDocument(inner, depth + 1, options, budget, sink);
          };
    if (options.readArchives && looksPacked(bytes)) {
        appendPackedDocument(bytes, packedKind(bytes), depth, options, budget, out);
        out.lineBreak();
        return;
    }
    const DocumentFormat format = detectDocumentFormat(bytes);
    switch (format) {
    case DocumentFormat::Rtf:
        out.append(rtfToText(bytes));
        break;
    case DocumentFormat::Pdf: {
        const DocumentText pdf = pdfToText(bytes, options);
        if (pdf.ok)
            out.append(pdf.text);
        noteProblem(pdf, out);
        break;
    }
    case DocumentFormat::Picture: {
        const DocumentText picture = pictureToText(bytes, options);
        if (picture.ok)
            out.append(picture.text);
        noteProblem(picture, out);
        break;
    }
    case DocumentFormat::CompoundFile:
        if (!isEncryptedPackage(bytes))
            out.append(compoundFileText(bytes));
        else
            out.warn(kPasswordProtectedError, true);
        break;
    case DocumentFormat::ZipArchive: {
        const std::optional<DocumentText> package
            = officePackageText(bytes, {.text = out.room(), .budget = &budget});
        if (package && package->ok)
            out.append(package->text);
        else if (package && package->error == kArchiveTooLargeError)
            out.markFull();
        else if (!package && options.readArchives)
            appendPackedDocument(bytes, PackedKind::WholeArchive, depth, options, budget, out);
        if (package && package->error != kArchiveTooLargeError)
            noteProblem(*package, out);
        break;
    }
    case DocumentFormat::Utf16LittleEndian:
    case DocumentFormat::Utf16BigEndian: {
        const std::string text = utf16ToUtf8(
            bytes, format == DocumentFormat::Utf16BigEndian ? ByteOrder::BigEndian : ByteOrder::LittleEndian);
        out.append(looksLikeHtml(text) ? htmlText(text, HtmlEncoding::Utf8) : text);
        break;
    }
    case DocumentFormat::MailMessage:
        appendMessageText(bytes, nested, out);
        break;
    case DocumentFormat::Mailbox:
        appendMailboxText(bytes, nested, out);
        break;
    case DocumentFormat::Html:
        out.append(htmlText(bytes));
        break;
    case DocumentFormat::PlainText:
        if (looksLikeText(bytes))
            out.append(bytes.starts_with(kUtf8Bom) ? bytes.substr(kUtf8Bom.size()) : bytes);
        break;
    }
    out.lineBreak();
}

// The warning beside decoded text: `trouble` that cost all of it, else that it was cut at its
// limit; then the problems met while decoding it.
std::string decodedTextWarning(const ReaderText& reader, std::string trouble = {})
{
    std::string warning = std::move(trouble);
    if (warning.empty() && reader.full())
        warning = kDecodedTextTooLargeWarning;
    const std::string problems = reader.warnings();
    return warning.empty() || problems.empty() ? warning + problems : warning + " " + problems;
}

// The file's own text followed by the decoded text a reader sees, which `read` gathers from it.
DocumentText withReaderText(std::string text, std::uint64_t maxDecodedText,
    const std::function<void(std::string_view, ReaderText&)>& read)
{
    ReaderText reader(maxDecodedText);
    read(text, reader);
    const std::string& decoded = reader.text();
    std::string warning;
    try {
        text.reserve(text.size() + 1 + decoded.size());
        text += '\n';
        text += decoded;
    } catch (const std::bad_alloc&) {
        // A large mailbox may leave no room for both texts: the file's own text, which the
        // failed reservation left as it was, is still worth scanning.
        warning = kDecodedTextOutOfMemoryWarning;
    } catch (const std::length_error&) {
        warning = kDecodedTextOutOfMemoryWarning;
    }
    DocumentText result = success(std::move(text));
    result.warning = decodedTextWarning(reader, std::move(warning));
    return result;
}

DocumentText cancelledLoad()
{
    DocumentText result = documentFailure(kLoadCancelledError);
    result.cancelled = true;
    return result;
}

// A mailbox's bytes after any byte-order mark, handed block by block to `take` until it returns
// false, each time the function is called; the reason they could not be read, or empty.
using BlockTaker = std::function<bool(std::string_view block)>;
using MailboxBytes = std::function<std::string(const BlockTaker& take)>;

// A mailbox handed to `sink` as it is read, in the order of a whole load's text: its own text, a
// block at a time, then the decoded text of each message as soon as the message is read, so that
// only one message is held at a time however large the mailbox. Its bytes are gone through twice.
// `depth` is the mailbox's inside the top-level document.
DocumentText streamMailbox(const MailboxBytes& bytes, const LoadOptions& options, UnpackBudget& budget,
    int depth, const std::string& name, DocumentTextSink& sink)
{
    sink.beginPart(name);
    std::string trouble = bytes([&](std::string_view block) {
        sink.append(block);
        return !options.cancelRequested();
    });
    if (!trouble.empty())
        return documentFailure(std::move(trouble));
    if (options.cancelRequested())
        return cancelledLoad();
    sink.append("\n");

    LoadOptions attachedOptions = options;
    attachedOptions.progress = nullptr;
    const AttachedDocumentReader attached
        = [&attachedOptions, &budget, depth](std::string_view inner, ReaderText& out) {
              appendAttachedDocument(inner, depth + 1, attachedOptions, budget, out);
          };
    ReaderText reader(options.maxDecodedText);
    std::string scratch;
    bool stopped = false;
    const MailboxMessages::MessageSeen read = [&](std::string_view message) {
        if (stopped || reader.full())
            return;
        appendMailboxMessage(message, attached, reader, scratch);
        reader.drain([&sink](std::string_view text) { sink.append(text); });
        stopped = options.cancelRequested();
    };
    MailboxMessages messages;
    trouble = bytes([&](std::string_view block) {
        messages.add(block, read);
        return !stopped && !reader.full();
    });
    if (!trouble.empty())
        return documentFailure(std::move(trouble));
    messages.finish(read);
    if (options.cancelRequested())
        return cancelledLoad();
    DocumentText result = success({});
    result.warning = decodedTextWarning(reader);
    return result;
}

// The same for a mailbox in memory, handed over in blocks as a file would be.
DocumentText streamMailbox(std::string_view mailbox, const LoadOptions& options, UnpackBudget& budget,
    int depth, const std::string& name, DocumentTextSink& sink)
{
    if (mailbox.starts_with(kUtf8Bom))
        mailbox.remove_prefix(kUtf8Bom.size());
    constexpr std::size_t kBlock = std::size_t {1} << 20;
    const MailboxBytes bytes = [mailbox](const BlockTaker& take) {
        for (std::size_t at = 0; at < mailbox.size(); at += kBlock) {
            if (!take(mailbox.substr(at, kBlock)))
                break;
        }
        return std::string();
    };
    return streamMailbox(bytes, options, budget, depth, name, sink);
}

std::optional<DocumentText> convert(
    std::string bytes, const LoadOptions& options, UnpackBudget& budget, int depth)
{
    LoadOptions attachedOptions = options;
    attachedOptions.progress = nullptr;
    const AttachedDocumentReader attached
        = [&attachedOptions, &budget, depth](std::string_view inner, ReaderText& sink) {
              appendAttachedDocument(inner, depth + 1, attachedOptions, budget, sink);
          };
    const DocumentFormat format = detectDocumentFormat(bytes);
    switch (format) {
    case DocumentFormat::Rtf:
        return success(rtfToText(bytes));
    case DocumentFormat::Pdf: {
        DocumentText pdf = pdfToText(bytes, options);
        // A header found after other bytes may be a plain file that only mentions it.
        if (!pdf.ok && !std::string_view(bytes).starts_with("%PDF-"))
            return plainDocumentText(std::move(bytes));
        return pdf;
    }
    case DocumentFormat::CompoundFile:
        if (isEncryptedPackage(bytes))
            return documentFailure(kPasswordProtectedError);
        return success(compoundFileText(bytes));
    case DocumentFormat::ZipArchive: {
        // A top-level package keeps its own limits; one inside another document shares its budget.
        std::optional<DocumentText> package
            = officePackageText(bytes, {.budget = depth > 0 ? &budget : nullptr});
        if (!package) {
            if (options.readArchives)
                return std::nullopt; // another kind of archive, read member by member
            break;
        }
        return std::move(*package);
    }
    case DocumentFormat::Utf16LittleEndian:
    case DocumentFormat::Utf16BigEndian: {
        const ByteOrder order
            = format == DocumentFormat::Utf16BigEndian ? ByteOrder::BigEndian : ByteOrder::LittleEndian;
        std::string text = utf16ToUtf8(bytes, order);
        if (!looksLikeHtml(text))
            return success(std::move(text));
        return withReaderText(std::move(text), options.maxDecodedText,
            [](std::string_view page, ReaderText& out) { out.append(htmlText(page, HtmlEncoding::Utf8)); });
    }
    // The file's bytes stay the scan's text as they are; what decoding reveals follows them.
    case DocumentFormat::MailMessage:
        return withReaderText(plainDocumentText(std::move(bytes)).text, options.maxDecodedText,
            [&](std::string_view message, ReaderText& out) { appendMessageText(message, attached, out); });
    case DocumentFormat::Mailbox:
        return withReaderText(plainDocumentText(std::move(bytes)).text, options.maxDecodedText,
            [&](std::string_view mailbox, ReaderText& out) { appendMailboxText(mailbox, attached, out); });
    case DocumentFormat::Html:
        return withReaderText(plainDocumentText(std::move(bytes)).text, options.maxDecodedText,
            [](std::string_view page, ReaderText& out) {
                // A page larger than the room left gives more text than fits, or more than the parser takes.
                if (page.size() > out.room())
                    out.markFull();
                else
                    out.append(htmlText(page));
            });
    case DocumentFormat::Picture:
        return pictureToText(bytes, options);
    case DocumentFormat::PlainText:
        break;
    }
    return plainDocumentText(std::move(bytes));
}

// A load's parts gathered into one text, with a line break between parts so that no address runs
// from one member into the next.
class JoinedText final : public DocumentTextSink {
public:
    void beginPart(std::string_view) override
    {
        if (!text.empty() && text.back() != '\n')
            text.push_back('\n');
    }
    void append(std::string_view piece) override { text.append(piece); }

    std::string text;
};

// The members of an archive found inside a mail message join the message's decoded text.
class DecodedTextSink final : public DocumentTextSink {
public:
    explicit DecodedTextSink(ReaderText& out)
        : out_(out)
    {
    }
    void beginPart(std::string_view) override { out_.lineBreak(); }
    void append(std::string_view piece) override { out_.append(piece); }

private:
    ReaderText& out_;
};

std::string memberPath(const std::string& archive, const std::string& member)
{
    if (member.empty())
        return archive;
    if (archive.empty())
        return member;
    std::string path = archive;
    path.append(kMemberSeparator);
    path.append(member);
    return path;
}

// Reads archives and compressed files member by member, each member as if it were a file of its
// own, into one sink; what could not be read is kept, named, for one warning.
class PackedWalk {
public:
    PackedWalk(const LoadOptions& options, UnpackBudget& budget, DocumentTextSink& sink)
        : options_(options)
        , budget_(budget)
        , sink_(sink)
    {
        options_.progress = nullptr; // it counts the pages of one document, not of its members
    }

    // Reads the archive or compressed file `input`, named `name` (empty for the top-level
    // document), `depth` documents deep; false when it is neither.
    bool readPacked(const ArchiveInput& input, PackedKind kind, const std::string& name, int depth)
    {
        // A compressed file counts as a level too: a stream that unpacks to itself would
        // otherwise be followed without end.
        if (depth + 1 > options_.unpackLimits.maxDepth) {
            note(name,
                "its members lie more than " + std::to_string(options_.unpackLimits.maxDepth)
                    + " documents deep and were skipped");
            return true;
        }
        const MemberShare& share = options_.memberShare;
        const ArchiveReading reading = readArchive(
            input, kind, budget_, [this] { return options_.cancelRequested(); },
            [&](ArchiveMember& member) {
                // The top-level archive's members are shared out when several loads read it.
                if (depth == 0 && share.count > 1) {
                    const std::uint64_t index = topMembers_++;
                    if (index % share.count != share.index)
                        return;
                    if (share.started)
                        share.started(index);
                }
                readMember(member, memberPath(name, member.name()), depth + 1);
            });
        for (const ArchiveProblem& problem : reading.problems)
            note(memberPath(name, problem.member), problem.reason);
        if (depth == 0 && share.count > 1 && share.finished)
            share.finished(topMembers_);
        return reading.recognised;
    }

    // The problems met, one a line, each naming its member.
    std::string warning() const
    {
        std::string text;
        for (const std::string& line : problems_) {
            if (!text.empty())
                text.push_back('\n');
            text += line;
        }
        if (unnamed_ > 0)
            text += "\n" + std::to_string(unnamed_) + " more members could not be read.";
        return text;
    }

private:
    void note(const std::string& name, std::string_view reason)
    {
        if (problems_.size() >= kMaxNamedProblems) {
            ++unnamed_;
            return;
        }
        std::string line = name.empty() ? std::string(reason) : name + ": " + std::string(reason);
        if (name.empty() && !line.empty() && line[0] >= 'a' && line[0] <= 'z')
            line[0] = static_cast<char>(line[0] - 'a' + 'A'); // the document itself: a sentence of its own
        problems_.push_back(std::move(line));
    }

    void readMember(ArchiveMember& member, const std::string& name, int depth)
    {
        std::string head;
        while (head.size() < kFormatSample) {
            const std::string_view block = member.next();
            if (block.empty())
                break;
            head.append(block);
        }
        const PackedKind kind = packedKind(head);
        if (kind == PackedKind::CompressedStream || kind == PackedKind::StreamedArchive) {
            // Unpacked as it is read from the member, never whole.
            if (!readPacked(ArchiveInput {head, [&member] { return member.next(); }}, kind, name, depth))
                note(name, "it is damaged and was skipped");
            return;
        }
        if (kind == PackedKind::None && detectDocumentFormat(head) == DocumentFormat::PlainText) {
            // Plain text goes on as it is unpacked, never whole; a member with zero bytes in its
            // first block is binary, which holds no text.
            if (!looksLikeText(head))
                return;
            sink_.beginPart(name);
            std::string_view first = head;
            if (first.starts_with(kUtf8Bom))
                first.remove_prefix(kUtf8Bom.size());
            sink_.append(first);
            for (std::string_view block = member.next(); !block.empty() && !options_.cancelRequested();
                 block = member.next())
                sink_.append(block);
            return;
        }
        for (std::string_view block = member.next(); !block.empty(); block = member.next())
            head.append(block);
        readWhole(std::move(head), name, depth);
    }

    void readWhole(std::string bytes, const std::string& name, int depth)
    {
        PackedKind kind = packedKind(bytes);
        if (kind == PackedKind::None && detectDocumentFormat(bytes) == DocumentFormat::ZipArchive) {
            std::optional<DocumentText> package = officePackageText(bytes, {.budget = &budget_});
            if (package) {
                show(std::move(*package), name);
                return;
            }
            kind = PackedKind::WholeArchive;
        }
        if (kind != PackedKind::None) {
            if (!readPacked(ArchiveInput {bytes, {}}, kind, name, depth))
                note(name, "it is damaged and was skipped");
            return;
        }
        if (detectDocumentFormat(bytes) == DocumentFormat::Mailbox) {
            // A mailbox member (mail.mbox.gz) goes on message by message, as a mailbox file does.
            const DocumentText mailbox = streamMailbox(bytes, options_, budget_, depth, name, sink_);
            if (!mailbox.warning.empty())
                note(name, mailbox.warning);
            return;
        }
        std::optional<DocumentText> text = convert(std::move(bytes), options_, budget_, depth);
        if (text)
            show(std::move(*text), name);
    }

    void show(DocumentText text, const std::string& name)
    {
        if (text.ok) {
            sink_.beginPart(name);
            sink_.append(text.text);
            if (!text.warning.empty())
                note(name, text.warning);
        } else if (!text.cancelled && text.error != kNoReadableTextError) {
            // Pictures without text are no trouble: most members of an archive of photos are such.
            note(name, text.error);
        }
    }

    LoadOptions options_;
    UnpackBudget& budget_;
    DocumentTextSink& sink_;
    std::vector<std::string> problems_;
    std::size_t unnamed_ = 0;
    std::uint64_t topMembers_ = 0; // of the top-level archive, met so far
};

void appendPackedDocument(std::string_view bytes, PackedKind kind, int depth, const LoadOptions& options,
    UnpackBudget& budget, ReaderText& out)
{
    DecodedTextSink sink(out);
    PackedWalk walk(options, budget, sink);
    walk.readPacked(ArchiveInput {bytes, {}}, kind, "", depth);
}

// An archive attached to a message stops, like any, where the budget is spent; the message's
// reader is told so.
DocumentText withUnpackingNote(DocumentText text, const UnpackBudget& budget)
{
    if (text.ok && budget.spent()) {
        if (!text.warning.empty())
            text.warning += '\n';
        text.warning += "An archive attached to it was read only in part: " + budget.reason() + ".";
    }
    return text;
}

// A top-level archive or compressed file, whose bytes are `head` and then, when `fd` is open,
// the rest of the descriptor's; std::nullopt when it is neither after all.
std::optional<DocumentText> readPackedDocument(
    std::string_view head, int fd, PackedKind kind, const LoadOptions& options, DocumentTextSink& sink)
{
    UnpackBudget budget(options.unpackLimits);
    budget.addPacked(head.size());
    if (options.unpackGrants)
        budget.drawFrom(options.unpackGrants);
    ArchiveInput input {head, {}};
    std::vector<char> block;
    int readError = 0;
    if (fd >= 0) {
        block.resize(kFormatSample);
        input.more = [&]() -> std::string_view {
            while (readError == 0) {
                const ssize_t got = ::read(fd, block.data(), block.size());
                if (got >= 0) {
                    budget.addPacked(static_cast<std::uint64_t>(got));
                    return {block.data(), static_cast<std::size_t>(got)};
                }
                if (errno != EINTR)
                    readError = errno;
            }
            return {};
        };
    }
    PackedWalk walk(options, budget, sink);
    if (!walk.readPacked(input, kind, "", 0))
        return std::nullopt;
    if (options.cancelRequested())
        return cancelledLoad();
    DocumentText result = success({});
    result.warning = walk.warning();
    if (readError != 0)
        result.warning = describeFileError(readError) + (result.warning.empty() ? "" : "\n" + result.warning);
    return result;
}

// The blocks of the regular file open at `fd`, read from `offset` to its end, each handed to
// `take` until it returns false; the reason it could not be read, or empty.
std::string readBlocks(int fd, off_t offset, std::size_t blockSize, const BlockTaker& take)
{
    std::string block(blockSize, '\0');
    while (true) {
        const ssize_t got = ::pread(fd, block.data(), block.size(), offset);
        if (got == 0)
            return {};
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return describeFileError(errno);
        }
        offset += got;
        if (!take(std::string_view(block.data(), static_cast<std::size_t>(got))))
            return {};
    }
}

// A document in memory, its text handed to `sink`.
DocumentText readIntoSink(std::string bytes, const LoadOptions& options, DocumentTextSink& sink)
{
    PackedKind kind = options.readArchives ? packedKind(bytes) : PackedKind::None;
    std::optional<DocumentText> text;
    // A document that is no archive to share out is read by the first share alone.
    const bool laterShare = options.memberShare.count > 1 && options.memberShare.index != 0;
    if (options.readArchives && kind == PackedKind::None
        && detectDocumentFormat(bytes) == DocumentFormat::ZipArchive) {
        text = officePackageText(bytes);
        if (!text)
            kind = PackedKind::WholeArchive;
        else if (laterShare)
            return success({});
    }
    if (kind == PackedKind::None && laterShare)
        return success({});
    if (kind != PackedKind::None) {
        if (std::optional<DocumentText> packed = readPackedDocument(bytes, -1, kind, options, sink))
            return std::move(*packed);
        if (laterShare)
            return success({});
        text = plainDocumentText(std::move(bytes)); // not what its start said: read as it is
    }
    if (!text) {
        UnpackBudget budget(options.unpackLimits);
        budget.addPacked(bytes.size());
        if (detectDocumentFormat(bytes) == DocumentFormat::Mailbox)
            return withUnpackingNote(streamMailbox(bytes, options, budget, 0, {}, sink), budget);
        text = withUnpackingNote(*convert(std::move(bytes), options, budget, 0), budget);
    }
    if (text->ok) {
        sink.beginPart({});
        sink.append(text->text);
        text->text = {};
    }
    return std::move(*text);
}

DocumentText guarded(const std::function<DocumentText()>& load)
{
    try {
        return load();
    } catch (const std::bad_alloc&) {
        return documentFailure(kOutOfMemoryError);
    } catch (const std::length_error&) {
        return documentFailure(kOutOfMemoryError);
    }
}

} // namespace

DocumentText loadDocumentText(const std::string& path, const LoadOptions& options)
{
    FileBytes file = readRegularFile(path);
    if (!file.ok)
        return documentFailure(std::move(file.error));
    return documentTextFromBytes(std::move(file.bytes), options);
}

DocumentText documentTextFromBytes(std::string bytes, const LoadOptions& options)
{
    return guarded([&] {
        if (options.readArchives
            && (looksPacked(bytes) || detectDocumentFormat(bytes) == DocumentFormat::ZipArchive)) {
            JoinedText joined;
            DocumentText result = readIntoSink(std::move(bytes), options, joined);
            if (result.ok)
                result.text = std::move(joined.text);
            return result;
        }
        UnpackBudget budget(options.unpackLimits);
        budget.addPacked(bytes.size());
        return withUnpackingNote(*convert(std::move(bytes), options, budget, 0), budget);
    });
}

DocumentText loadDocumentText(const std::string& path, const LoadOptions& options, DocumentTextSink& sink)
{
    FileBytes file = readRegularFile(path);
    if (!file.ok)
        return documentFailure(std::move(file.error));
    return documentTextFromBytes(std::move(file.bytes), options, sink);
}

DocumentText documentTextFromBytes(std::string bytes, const LoadOptions& options, DocumentTextSink& sink)
{
    return guarded([&] { return readIntoSink(std::move(bytes), options, sink); });
}

DocumentText streamDocumentText(int fd, std::string head, const LoadOptions& options, DocumentTextSink& sink)
{
    return guarded([&] {
        const PackedKind kind = options.readArchives ? packedKind(head) : PackedKind::None;
        if (kind == PackedKind::CompressedStream || kind == PackedKind::StreamedArchive) {
            if (std::optional<DocumentText> packed = readPackedDocument(head, fd, kind, options, sink))
                return std::move(*packed);
            return documentFailure(kind == PackedKind::CompressedStream ? "The compressed file is damaged."
                                                                        : "The archive is damaged.");
        }
        char block[64 * 1024];
        while (true) {
            const ssize_t got = ::read(fd, block, sizeof block);
            if (got == 0)
                break;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return documentFailure(describeFileError(errno));
            }
            head.append(block, static_cast<std::size_t>(got));
        }
        return readIntoSink(std::move(head), options, sink);
    });
}

DocumentText streamMailboxFile(
    int fd, const LoadOptions& options, DocumentTextSink& sink, std::size_t blockSize)
{
    return guarded([&] {
        struct stat info { };
        if (::fstat(fd, &info) != 0)
            return documentFailure(describeFileError(errno));
        char start[3];
        const bool marked
            = ::pread(fd, start, sizeof start, 0) == 3 && std::string_view(start, 3) == kUtf8Bom;
        const off_t first = marked ? 3 : 0;
        UnpackBudget budget(options.unpackLimits);
        budget.addPacked(static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)));
        const MailboxBytes bytes
            = [&](const BlockTaker& take) { return readBlocks(fd, first, blockSize, take); };
        return withUnpackingNote(streamMailbox(bytes, options, budget, 0, {}, sink), budget);
    });
}

} // namespace tessaly
