#include "document/office/office_open_xml_scanner.h"

#include "document/text_encoding.h"
#include "engine/ascii_case.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tessaly {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view localName(std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':')
            return name.substr(i + 1);
    }
    return name;
}

// The bytes that end an element's name.
constexpr auto kNameEnds = [] {
    std::array<bool, 256> ends {};
    for (const unsigned char c : {' ', '\t', '\n', '\r', '/', '>'})
        ends[c] = true;
    return ends;
}();

// What the bytes of a start tag after its name mean to the scan over it.
enum class TagByte : unsigned char { Other, Space, Colon, Quote, Open, Close };
constexpr auto kTagBytes = [] {
    std::array<TagByte, 256> kinds {};
    for (const unsigned char c : {' ', '\t', '\n', '\r'})
        kinds[c] = TagByte::Space;
    kinds[':'] = TagByte::Colon;
    kinds['"'] = TagByte::Quote;
    kinds['\''] = TagByte::Quote;
    kinds['<'] = TagByte::Open;
    kinds['>'] = TagByte::Close;
    return kinds;
}();

bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The encoding named by the XML declaration at the start of `head`, lower-cased; empty when none.
std::string declaredEncoding(std::string_view head)
{
    if (!head.starts_with("<?xml"))
        return {};
    head = head.substr(0, head.find("?>"));
    const std::size_t name = head.find("encoding");
    if (name == std::string_view::npos)
        return {};
    std::size_t at = head.find_first_of("\"'", name);
    if (at == std::string_view::npos)
        return "?";
    const std::size_t end = head.find(head[at], at + 1);
    if (end == std::string_view::npos)
        return "?";
    return foldAsciiCase(head.substr(at + 1, end - at - 1));
}

} // namespace

bool OfficeOpenXmlScanner::suits(std::string_view head)
{
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF"))
        return false; // UTF-16
    if (head.starts_with(kUtf8Bom))
        head.remove_prefix(kUtf8Bom.size());
    const std::string encoding = declaredEncoding(head);
    if (!encoding.empty() && encoding != "utf-8" && encoding != "utf8")
        return false;
    // Declared entities need a full parser; office programs never write them.
    return head.find("<!DOCTYPE") == std::string_view::npos;
}

OfficeOpenXmlScanner::OfficeOpenXmlScanner(std::string& out, std::uint64_t outputLimit)
    : out_(out)
    , outputLimit_(outputLimit)
{
}

bool OfficeOpenXmlScanner::feed(std::string_view chunk)
{
    if (status_ != Status::Ok)
        return false;
    if (atStart_) {
        // A byte-order mark, perhaps cut in two, is not part of the XML.
        pending_.append(chunk);
        if (pending_.size() < kUtf8Bom.size())
            return true;
        if (pending_.starts_with(kUtf8Bom))
            pending_.erase(0, kUtf8Bom.size());
        atStart_ = false;
        chunk = {};
    }
    if (skippedQuote_ != 0) {
        // Inside an attribute value nothing reads: it is passed over up to its closing quote.
        const std::size_t quote = chunk.find(skippedQuote_);
        if (quote == std::string_view::npos)
            return true;
        chunk.remove_prefix(quote);
        skippedQuote_ = 0;
        retryAt_ = 0;
    }
    if (pending_.empty()) {
        const std::size_t used = scan(chunk, false);
        pending_.assign(chunk.substr(used));
    } else {
        pending_.append(chunk);
        // A token longer than a chunk is read again only once twice as much waits, so reading
        // stays linear however long the token.
        if (pending_.size() < retryAt_)
            return true;
        const std::size_t used = scan(pending_, false);
        pending_.erase(0, used);
    }
    retryAt_ = 2 * pending_.size();
    if (pending_.size() >= kLongToken && status_ == Status::Ok)
        passOverLongValue();
    return status_ == Status::Ok;
}

void OfficeOpenXmlScanner::passOverLongValue()
{
    // Only a start tag, and not one whose attribute values are read.
    if (pending_.size() < 2 || pending_[0] != '<' || pending_[1] == '/' || pending_[1] == '!'
        || pending_[1] == '?')
        return;
    std::size_t at = 1;
    while (at < pending_.size() && !kNameEnds[static_cast<unsigned char>(pending_[at])])
        ++at;
    const std::string_view local = localName(std::string_view(pending_).substr(1, at - 1));
    if (local == "c" || local == "Relationship")
        return;
    // Where the value still open at the end starts, if one is.
    while (at < pending_.size()) {
        const char c = pending_[at];
        if (c == '"' || c == '\'') {
            const std::size_t close = pending_.find(c, at + 1);
            if (close == std::string::npos) {
                // Its first byte stays, so that the value keeps being one that is not empty.
                pending_.resize(std::min(pending_.size(), at + 2));
                pending_.shrink_to_fit();
                skippedQuote_ = c;
                retryAt_ = 0;
                return;
            }
            at = close;
        }
        ++at;
    }
}

OfficeOpenXmlScanner::Status OfficeOpenXmlScanner::finish()
{
    if (status_ == Status::Ok) {
        const std::size_t used = scan(pending_, true);
        if (status_ == Status::Ok && (used < pending_.size() || !rootSeen_ || !nameStarts_.empty()))
            fail(Status::Malformed);
        pending_.clear();
    }
    if (status_ == Status::TooMuchText)
        return status_;
    // Targets read before any damage are the document's own, so they follow its text either way.
    for (const std::string& target : hyperlinks_) {
        append(target);
        append("\n");
    }
    return status_;
}

void OfficeOpenXmlScanner::fail(Status status)
{
    if (status_ == Status::Ok)
        status_ = status;
}

void OfficeOpenXmlScanner::append(std::string_view text)
{
    if (status_ == Status::TooMuchText)
        return;
    if (out_.size() + text.size() > outputLimit_) {
        status_ = Status::TooMuchText;
        return;
    }
    out_.append(text);
}

namespace {

// How many bytes from `at` on repeat the `period` bytes before it, in whole periods.
std::size_t repeatedLength(std::string_view data, std::size_t at, std::size_t period)
{
    // Once n bytes are known to repeat, comparing the next block with the one a period earlier
    // checks it against the period itself. Blocks grow while they match and start again at one
    // period when one does not, so the first difference is found in few steps.
    constexpr std::size_t kLargestBlock = std::size_t {1} << 16;
    const char* const first = data.data() + at;
    const std::size_t available = data.size() - at;
    std::size_t n = 0;
    std::size_t block = period;
    while (n + period <= available) {
        std::size_t length = std::min(block, available - n);
        length -= length % period;
        if (std::memcmp(first + n, first + n - period, length) == 0) {
            n += length;
            block = std::max(period, std::min(2 * block, kLargestBlock));
        } else if (length == period) {
            break;
        } else {
            block = period;
        }
    }
    return n;
}

} // namespace

std::size_t OfficeOpenXmlScanner::skipRepeats(
    std::string_view data, std::size_t from, std::size_t at, std::size_t outFrom)
{
    const std::size_t period = at - from;
    std::size_t length = repeatedLength(data, at, period);
    // The last repeat's text must end where the next token starts, not run on past it.
    if (length > 0 && (at + length >= data.size() || data[at + length] != '<'))
        length -= period;
    if (length == 0)
        return at;
    std::size_t repeats = length / period;
    const std::size_t produced = out_.size() - outFrom;
    if (produced > 0) {
        // Stop short of the limit: the token by token reading reports it as it always does.
        repeats = std::min<std::uint64_t>(repeats, (outputLimit_ - out_.size()) / produced);
        if (produced == 1) {
            out_.append(repeats, out_.back());
        } else {
            const std::string once = out_.substr(outFrom);
            out_.reserve(out_.size() + repeats * produced);
            for (std::size_t r = 0; r < repeats; ++r)
                out_.append(once);
        }
    }
    return at + repeats * period;
}

std::size_t OfficeOpenXmlScanner::scan(std::string_view data, bool last)
{
    const char* const begin = data.data();
    const std::size_t size = data.size();
    std::size_t i = 0;
    // The last tokens started, each with the state and text before it. When the reader is back in
    // the state it had before one of them, and the open elements below it were never closed on
    // the way, the group of tokens since then changed nothing but the text: a run of byte for byte
    // repeats of the group and its text is taken at once, so a part of millions of identical
    // empty paragraphs reads at the speed of a comparison.
    struct Token {
        std::size_t start;
        State state;
        std::size_t out;
        std::uint64_t previous; // the token started before it at its depth, as in lastAtDepth_
    };
    constexpr std::uint64_t kLongestGroup = 8;
    std::array<Token, kLongestGroup> recent {};
    std::uint64_t firstToken = tokenCount_; // the first token in `data` since the last run
    while (i < size && status_ == Status::Ok) {
        if (begin[i] != '<') {
            const auto* open = static_cast<const char*>(std::memchr(begin + i, '<', size - i));
            std::size_t end = open ? static_cast<std::size_t>(open - begin) : size;
            if (!open && !last) {
                // A reference cut off by the chunk's end waits for the rest.
                const std::size_t amp = data.substr(i, end - i).rfind('&');
                if (amp != std::string_view::npos && data.find(';', i + amp) == std::string_view::npos)
                    end = i + amp;
            }
            if (!text(data.substr(i, end - i)))
                return i;
            i = end;
            if (!open)
                return i;
            continue;
        }
        lastWasReturn_ = false;
        if (i + 1 >= size)
            return i;
        const State now = state();
        const std::size_t depth = now.depth;
        if (lastAtDepth_.size() <= depth)
            lastAtDepth_.resize(depth + 1, 0);
        // The depth moves by one a token, so a group closed an element open now exactly when a token
        // started a level up after the group's first: only tokens after that one can start a group.
        const std::uint64_t levelUp = depth == 0 ? 0 : lastAtDepth_[depth - 1];
        std::size_t next = i;
        for (std::uint64_t number = lastAtDepth_[depth];
             number > levelUp && number > firstToken && tokenCount_ - number < kLongestGroup;) {
            const Token& token = recent[(number - 1) % kLongestGroup];
            // A group is at least four bytes long; its first bytes, compared here, rule out most.
            const std::size_t period = i - token.start;
            if (period >= 4 && period <= size - i
                && (period >= 8 ? std::memcmp(begin + i, begin + token.start, 8) == 0
                                : std::memcmp(begin + i, begin + token.start, 4) == 0)
                && token.state == now) {
                next = skipRepeats(data, token.start, i, token.out);
                if (next != i)
                    break;
            }
            number = token.previous;
        }
        if (next != i) {
            firstToken = tokenCount_;
            i = next;
            continue;
        }
        recent[tokenCount_ % kLongestGroup] = {i, now, out_.size(), lastAtDepth_[depth]};
        lastAtDepth_[depth] = ++tokenCount_;
        const char kind = begin[i + 1];
        if (kind == '/') {
            const std::size_t close = data.find('>', i + 2);
            if (close == std::string_view::npos)
                return i;
            std::string_view name = data.substr(i + 2, close - i - 2);
            while (!name.empty() && isSpace(name.back()))
                name.remove_suffix(1);
            endElement(name);
            i = close + 1;
        } else if (kind == '?') {
            const std::size_t close = data.find("?>", i + 2);
            if (close == std::string_view::npos)
                return i;
            i = close + 2;
        } else if (kind == '!') {
            const std::string_view rest = data.substr(i);
            if (rest.starts_with("<!--")) {
                const std::size_t close = data.find("-->", i + 4);
                if (close == std::string_view::npos)
                    return i;
                i = close + 3;
            } else if (rest.starts_with("<![CDATA[")) {
                const std::size_t close = data.find("]]>", i + 9);
                if (close == std::string_view::npos)
                    return i;
                if (nameStarts_.empty())
                    fail(Status::Malformed);
                else if (elements_.inText())
                    appendNormalizingLineEnds(data.substr(i + 9, close - i - 9));
                i = close + 3;
            } else if (!last && (std::string_view("<![CDATA[").starts_with(rest) || rest == "<!-")) {
                return i;
            } else {
                fail(Status::Malformed); // a declaration, which office parts never hold
            }
        } else {
            std::size_t j = i + 1;
            std::size_t localStart = j;
            while (j < size && !kNameEnds[static_cast<unsigned char>(begin[j])]) {
                if (begin[j] == ':')
                    localStart = j + 1;
                ++j;
            }
            std::size_t close = j;
            // Whether every attribute prefix is the one last found bound, seen on the way: then the
            // attributes need no second look for their namespaces.
            std::size_t attributeName = j;
            bool prefixesKnown = true;
            while (close < size) {
                switch (kTagBytes[static_cast<unsigned char>(begin[close])]) {
                case TagByte::Other:
                    break;
                case TagByte::Space:
                    attributeName = close + 1;
                    break;
                case TagByte::Colon:
                    if (prefixesKnown) {
                        const std::string_view prefix(begin + attributeName, close - attributeName);
                        prefixesKnown = isLastBound(prefix) || prefix == "xml";
                    }
                    break;
                case TagByte::Quote: {
                    const auto* quote = static_cast<const char*>(
                        std::memchr(begin + close + 1, begin[close], size - close - 1));
                    if (!quote)
                        return i;
                    close = static_cast<std::size_t>(quote - begin);
                    attributeName = close + 1;
                    break;
                }
                case TagByte::Open:
                    fail(Status::Malformed);
                    return i;
                case TagByte::Close:
                    goto tagEnd;
                }
                ++close;
            }
        tagEnd:
            if (close >= size)
                return i;
            const std::string_view name = data.substr(i + 1, j - i - 1);
            if (name.empty()) {
                fail(Status::Malformed);
                return i;
            }
            const bool empty = close > j && begin[close - 1] == '/';
            startElement(name, std::string_view(begin + localStart, j - localStart),
                std::string_view(begin + j, (empty ? close - 1 : close) - j), empty, prefixesKnown);
            i = close + 1;
        }
    }
    return i;
}

bool OfficeOpenXmlScanner::text(std::string_view text)
{
    if (nameStarts_.empty()) {
        // Outside the root element only white space may stand.
        if (!std::all_of(text.begin(), text.end(), isSpace)) {
            fail(Status::Malformed);
            return false;
        }
        return true;
    }
    if (!elements_.inText()) {
        lastWasReturn_ = !text.empty() && text.back() == '\r';
        return true;
    }
    std::size_t at = 0;
    if (lastWasReturn_ && !text.empty() && text.front() == '\n')
        at = 1; // the "\n" of a "\r\n" already given
    lastWasReturn_ = false;
    while (at < text.size() && status_ == Status::Ok) {
        std::size_t special = at;
        while (special < text.size() && text[special] != '&' && text[special] != '\r')
            ++special;
        append(text.substr(at, special - at));
        if (special == text.size())
            break;
        if (text[special] == '\r') {
            // Line ends become "\n", as XML reads them.
            append('\n');
            at = special + 1;
            if (at == text.size())
                lastWasReturn_ = true;
            else if (text[at] == '\n')
                ++at;
            continue;
        }
        const std::size_t semicolon = text.find(';', special);
        if (semicolon == std::string_view::npos
            || !decodeReference(text.substr(special + 1, semicolon - special - 1), scratch_)) {
            fail(Status::Malformed);
            return false;
        }
        append(scratch_);
        at = semicolon + 1;
    }
    return status_ == Status::Ok;
}

bool OfficeOpenXmlScanner::decodeReference(std::string_view reference, std::string& into)
{
    into.clear();
    if (reference == "amp")
        into = "&";
    else if (reference == "lt")
        into = "<";
    else if (reference == "gt")
        into = ">";
    else if (reference == "quot")
        into = "\"";
    else if (reference == "apos")
        into = "'";
    if (!into.empty())
        return true;
    if (reference.size() < 2 || reference[0] != '#')
        return false;
    const bool hex = reference[1] == 'x';
    const std::string_view digits = reference.substr(hex ? 2 : 1);
    if (digits.empty())
        return false;
    // Leading zeros may make a reference of any length; a value past the last character ends it.
    char32_t point = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        point = point * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        if (point > 0x10FFFF)
            return false;
    }
    if (!isXmlCharacter(point))
        return false;
    appendUtf8(into, point);
    return true;
}

bool OfficeOpenXmlScanner::attribute(std::string_view attributes, std::string_view local, std::string& value)
{
    std::size_t at = 0;
    while (at < attributes.size()) {
        while (at < attributes.size() && isSpace(attributes[at]))
            ++at;
        const std::size_t nameEnd = attributes.find('=', at);
        if (nameEnd == std::string_view::npos)
            return false;
        std::string_view name = attributes.substr(at, nameEnd - at);
        while (!name.empty() && isSpace(name.back()))
            name.remove_suffix(1);
        const std::size_t open = attributes.find_first_of("\"'", nameEnd);
        if (open == std::string_view::npos)
            return false;
        const std::size_t close = attributes.find(attributes[open], open + 1);
        if (close == std::string_view::npos)
            return false;
        if (localName(name) == local && name != "xmlns" && !name.starts_with("xmlns:")) {
            // The value as XML gives it: references decoded, white space characters as spaces.
            const std::string_view raw = attributes.substr(open + 1, close - open - 1);
            value.clear();
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '&') {
                    const std::size_t semicolon = raw.find(';', i);
                    std::string decoded;
                    if (semicolon == std::string_view::npos
                        || !decodeReference(raw.substr(i + 1, semicolon - i - 1), decoded)) {
                        fail(Status::Malformed);
                        return false;
                    }
                    value += decoded;
                    i = semicolon;
                } else if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
                    value += ' ';
                    ++i;
                } else {
                    value += isSpace(raw[i]) ? ' ' : raw[i];
                }
            }
            return true;
        }
        at = close + 1;
    }
    return false;
}

void OfficeOpenXmlScanner::startElement(std::string_view name, std::string_view local,
    std::string_view attributes, bool empty, bool prefixesKnown)
{
    if (nameStarts_.empty() && rootSeen_) {
        fail(Status::Malformed); // a second root element
        return;
    }
    rootSeen_ = true;
    const std::size_t bindingsBefore = bindingStarts_.size();
    if (!(prefixesKnown
            && (local.size() == name.size()
                || (isLastBound(name.substr(0, name.size() - local.size() - 1)) && !local.empty())))
        && !checkNamespaces(name, local, attributes))
        return;
    if (!empty) {
        nameStarts_.push_back(names_.size());
        names_.append(name);
        if (bindingStarts_.size() != bindingsBefore)
            bindingMarks_.push_back({nameStarts_.size(), bindingsBefore});
    } else {
        unbindTo(bindingsBefore);
    }
    elements_.started(local, attributes, *this);
    if (empty)
        ended(local);
}

void OfficeOpenXmlScanner::appendNormalizingLineEnds(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t ret = text.find('\r', at);
        if (ret == std::string_view::npos) {
            append(text.substr(at));
            return;
        }
        append(text.substr(at, ret - at));
        append('\n');
        at = ret + 1;
        if (at < text.size() && text[at] == '\n')
            ++at;
    }
}

bool OfficeOpenXmlScanner::prefixBound(std::string_view prefix)
{
    // Office programs use a handful of prefixes, most of all the last one found.
    if (prefix == lastBound_ || prefix == "xml")
        return true;
    for (std::size_t i = bindingStarts_.size(); i-- > 0;) {
        const std::size_t end = i + 1 < bindingStarts_.size() ? bindingStarts_[i + 1] : prefixes_.size();
        const std::string_view bound
            = std::string_view(prefixes_).substr(bindingStarts_[i], end - bindingStarts_[i]);
        if (bound == prefix) {
            lastBound_ = bound;
            return true;
        }
    }
    return false;
}

void OfficeOpenXmlScanner::bind(std::string_view prefix)
{
    bindingStarts_.push_back(prefixes_.size());
    prefixes_.append(prefix);
    lastBound_ = {};
}

void OfficeOpenXmlScanner::unbindTo(std::size_t count)
{
    if (count == bindingStarts_.size())
        return;
    prefixes_.resize(bindingStarts_[count]);
    bindingStarts_.resize(count);
    lastBound_ = {};
}

namespace {

// Calls `take(name, colon, colons, emptyValue)` for each attribute, where `colon` is the position of
// the first colon in its name and `colons` counts them; stops early, returning false, when `take`
// does. What does not parse as an attribute ends the walk: the scanner is lenient there.
template<typename Take> bool forEachAttribute(std::string_view attributes, Take&& take)
{
    const char* at = attributes.data();
    const char* const end = at + attributes.size();
    while (at < end) {
        while (at < end && isSpace(*at))
            ++at;
        const char* const name = at;
        const char* colon = nullptr;
        int colons = 0;
        while (at < end && *at != '=' && !isSpace(*at)) {
            if (*at == ':') {
                colon = colon == nullptr ? at : colon;
                ++colons;
            }
            ++at;
        }
        const char* const nameEnd = at;
        while (at < end && *at != '=')
            ++at;
        if (at == end)
            return true;
        ++at;
        while (at < end && isSpace(*at))
            ++at;
        if (at == end || (*at != '"' && *at != '\''))
            return true;
        const auto* close
            = static_cast<const char*>(std::memchr(at + 1, *at, static_cast<std::size_t>(end - at - 1)));
        if (close == nullptr)
            return true;
        const bool emptyValue = close == at + 1;
        at = close + 1;
        if (!take(std::string_view(name, static_cast<std::size_t>(nameEnd - name)),
                colon == nullptr ? 0 : static_cast<std::size_t>(colon - name), colons, emptyValue))
            return false;
    }
    return true;
}

// Whether a name with one colon has something on both sides of it.
bool wellSplit(std::string_view name, std::size_t colon)
{
    return colon > 0 && colon + 1 < name.size();
}

} // namespace

bool OfficeOpenXmlScanner::checkNamespaces(
    std::string_view name, std::string_view local, std::string_view attributes)
{
    bool unresolved = false;
    bool declared = false;
    const bool wellFormed = forEachAttribute(
        attributes, [&](std::string_view attribute, std::size_t colon, int colons, bool emptyValue) {
            if (colons == 0)
                return true;
            if (colons > 1 || !wellSplit(attribute, colon))
                return false;
            const std::string_view prefix = attribute.substr(0, colon);
            if (isLastBound(prefix))
                return true;
            if (prefix == "xmlns") {
                // A prefix cannot be bound to no namespace.
                if (emptyValue)
                    return false;
                bind(attribute.substr(colon + 1));
                declared = true;
            } else if (!prefixBound(prefix)) {
                // Perhaps declared further on in the same tag.
                unresolved = true;
            }
            return true;
        });
    if (!wellFormed) {
        fail(Status::Malformed);
        return false;
    }
    if (unresolved) {
        const bool bound = declared
            && forEachAttribute(
                attributes, [&](std::string_view attribute, std::size_t colon, int colons, bool) {
                    const std::string_view prefix = attribute.substr(0, colon);
                    return colons == 0 || prefix == "xmlns" || prefixBound(prefix);
                });
        if (!bound) {
            fail(Status::Malformed);
            return false;
        }
    }
    if (local.size() == name.size())
        return true;
    const std::size_t colon = name.size() - local.size() - 1;
    const std::string_view prefix = name.substr(0, colon);
    if (isLastBound(prefix) && !local.empty())
        return true;
    if (!wellSplit(name, colon) || std::memchr(prefix.data(), ':', prefix.size()) != nullptr
        || prefix == "xmlns" || !prefixBound(prefix)) {
        fail(Status::Malformed);
        return false;
    }
    return true;
}

void OfficeOpenXmlScanner::relationship(std::string_view attributes)
{
    std::string target;
    if (attribute(attributes, "Type", scratch_) && std::string_view(scratch_).ends_with("/hyperlink")
        && attribute(attributes, "Target", target)) {
        hyperlinkBytes_ += target.size() + 1;
        if (out_.size() + hyperlinkBytes_ > outputLimit_)
            fail(Status::TooMuchText);
        else
            hyperlinks_.push_back(std::move(target));
    }
}

void OfficeOpenXmlScanner::endElement(std::string_view name)
{
    if (nameStarts_.empty() || std::string_view(names_).substr(nameStarts_.back()) != name) {
        fail(Status::Malformed);
        return;
    }
    names_.resize(nameStarts_.back());
    nameStarts_.pop_back();
    if (!bindingMarks_.empty() && bindingMarks_.back().depth > nameStarts_.size()) {
        unbindTo(bindingMarks_.back().bindings);
        bindingMarks_.pop_back();
    }
    ended(localName(name));
}

void OfficeOpenXmlScanner::ended(std::string_view local)
{
    elements_.ended(local, *this);
}

bool OfficeOpenXmlScanner::isStringCell(std::string_view attributes)
{
    return attribute(attributes, "t", scratch_) && scratch_ == "str";
}

} // namespace tessaly
