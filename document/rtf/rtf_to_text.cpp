#include "document/rtf/rtf_to_text.h"

#include "document/rtf/rtf_code_pages.h"
#include "document/rtf/rtf_keywords.h"
#include "document/rtf/rtf_scanning.h"
#include "document/text_encoding.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace tessaly {
namespace {

using namespace rtf;

// Groups nested deeper than this share their parent's state; only their depth is counted, so a file
// of a million '{' costs no memory.
constexpr std::size_t kMaxTrackedDepth = 10000;
// Longest control word and parameter that are read as such; longer ones are malformed.
constexpr std::size_t kMaxWordLength = 32;
// Ten digits stay below 10^10, far inside int64_t with either sign; in "\bin123456789012" the
// value read is 1234567890 and the last two digits are consumed but ignored.
constexpr std::size_t kMaxParameterDigits = 10;

// Copied onto the stack at '{' and restored at '}', so any change a group makes to these fields
// ends with that group.
struct GroupState {
    bool skip = false;
    bool hidden = false;
    // Set by \fonttbl, so that \fN inside the table names the entry being defined instead of
    // selecting a font.
    bool fontTable = false;
    int font = -1; // -1: the document's default font
    int fallbackCount = 1; // \ucN: characters that follow \uN for readers without Unicode
};

// p_ and end_ point into the caller's buffer, which must outlive run(); run() moves out_ away, so
// each converter is used once.
class RtfConverter {
public:
    explicit RtfConverter(std::string_view rtf)
        : p_(rtf.data())
        , end_(rtf.data() + rtf.size())
    {
    }

    // The loop ends at the end of input or when the outermost group closes; anything after that
    // brace is ignored.
    std::string run()
    {
        while (p_ < end_ && !finished_) {
            if (state_.skip) {
                // In a skipped group only delimiters matter; if none is left, the rest of the file
                // belongs to that group and adds nothing.
                p_ = findDelimiter(p_, end_);
                if (p_ == end_)
                    break;
            }
            const char c = *p_;
            // Checked before ++p_ because readOrdinaryRun consumes the whole run itself.
            if (kOrdinaryByte[static_cast<unsigned char>(c)]) {
                readOrdinaryRun();
                continue;
            }
            ++p_;
            switch (c) {
            case '{':
                openGroup();
                break;
            case '}':
                closeGroup();
                break;
            case '\\':
                readControl();
                break;
            case '\r':
            case '\n':
                break; // line ends in the file are not text
            case '\t':
                appendText("\t");
                break;
            default:
                // A raw byte of 0x80 or above is treated like \'hh and decoded in the current
                // font's code page; other control bytes and 0x7F are dropped.
                if (static_cast<unsigned char>(c) >= 0x80)
                    appendCodePageByte(c);
                break; // other control characters are not text
            }
        }
        // Bytes still gathered when input ends, as in a truncated document, would otherwise be
        // lost.
        flushCodePageBytes();
        return std::move(out_);
    }

private:
    void readOrdinaryRun()
    {
        const char* start = p_;
        // The run is consumed even when it is skipped or hidden, so p_ always advances past it.
        while (p_ < end_ && kOrdinaryByte[static_cast<unsigned char>(*p_)])
            ++p_;
        if (state_.skip)
            return;
        std::size_t length = static_cast<std::size_t>(p_ - start);
        if (fallbackToSkip_ > 0) {
            const std::size_t skipped
                = std::min<std::size_t>(length, static_cast<std::size_t>(fallbackToSkip_));
            fallbackToSkip_ -= static_cast<int>(skipped);
            start += skipped;
            length -= skipped;
        }
        if (length == 0 || state_.hidden)
            return;
        // Earlier \'hh bytes must be decoded before this text so the two stay in order.
        flushCodePageBytes();
        out_.append(start, length);
    }

    void openGroup()
    {
        flushCodePageBytes();
        // A fallback count and a pending \* end at either brace, so neither reaches into another
        // group.
        fallbackToSkip_ = 0;
        starred_ = false;
        // Past this depth nothing is pushed; the group is only counted and runs in the current
        // state.
        if (stack_.size() >= kMaxTrackedDepth) {
            ++untrackedDepth_;
            return;
        }
        stack_.push_back(state_);
    }

    void closeGroup()
    {
        flushCodePageBytes();
        fallbackToSkip_ = 0;
        starred_ = false;
        // Untracked groups were opened last, so their closing braces match first.
        if (untrackedDepth_ > 0) {
            --untrackedDepth_;
            return;
        }
        // A stray '}' ends the conversion.
        if (stack_.empty()) {
            finished_ = true; // a closing brace without its group
            return;
        }
        state_ = stack_.back();
        stack_.pop_back();
        // Reselecting the restored font flushes bytes gathered inside the group and makes later
        // bytes decode in the outer font's code page.
        codePages_.selectFont(state_.font, out_);
        if (stack_.empty())
            finished_ = true; // the document's outermost group has ended
    }

    // Reads the control word or symbol after a backslash.
    void readControl()
    {
        // A backslash as the last byte is ignored.
        if (p_ == end_)
            return;
        if (!isLetter(*p_)) {
            readControlSymbol();
            return;
        }
        const char* wordStart = p_;
        while (p_ < end_ && isLetter(*p_))
            ++p_;
        const std::string_view word(wordStart, static_cast<std::size_t>(p_ - wordStart));

        bool hasParameter = false;
        std::int64_t parameter = 0;
        const char* numberStart = p_;
        // The '-' is a sign only when a digit follows; in "\f-x" the word has no parameter and
        // "-x" is read as text.
        if (p_ < end_ && *p_ == '-' && p_ + 1 < end_ && isDigit(p_[1]))
            ++p_;
        if (p_ < end_ && isDigit(*p_)) {
            hasParameter = true;
            // Digits past the tenth are read but not counted, so the value cannot overflow.
            std::size_t digits = 0;
            // The loop runs past the tenth digit so every digit is consumed, not left as text.
            for (; p_ < end_ && isDigit(*p_); ++p_) {
                if (digits++ < kMaxParameterDigits)
                    parameter = parameter * 10 + (*p_ - '0');
            }
            if (*numberStart == '-')
                parameter = -parameter;
        }
        // One space ends a control word and is not text; a second space is.
        if (p_ < end_ && *p_ == ' ')
            ++p_;

        // The star is taken and cleared before the length check, so it never outlives this word,
        // even an overlong one.
        const bool starred = starred_;
        starred_ = false;
        // An overlong word is dropped whole and does not count as a fallback character.
        if (word.size() > kMaxWordLength)
            return;
        const RtfKeyword* keyword = findRtfKeyword(word);
        if (!keyword) {
            // An optional destination this converter does not know holds nothing displayed.
            if (starred)
                state_.skip = true;
            else
                consumeFallback();
            return;
        }
        applyKeyword(*keyword, hasParameter, parameter);
    }

    void applyKeyword(const RtfKeyword& keyword, bool hasParameter, std::int64_t parameter)
    {
        switch (keyword.action) {
        case RtfAction::SkipDestination:
            state_.skip = true;
            break;
        case RtfAction::TextDestination:
            // A known starred destination is deliberately not skipped; its group keeps the skip
            // state it inherited.
            break;
        case RtfAction::UnicodeText:
            state_.skip = false;
            break;
        case RtfAction::Text:
            // A symbol standing where a fallback character is expected replaces it and is not
            // written.
            if (consumeFallback())
                break;
            if (!state_.skip)
                appendBreakOrSymbol(keyword.text);
            break;
        case RtfAction::Unicode:
            if (hasParameter)
                appendUnicode(parameter);
            break;
        case RtfAction::UnicodeFallbackCount:
            state_.fallbackCount = static_cast<int>(std::clamp<std::int64_t>(parameter, 0, 255));
            break;
        case RtfAction::Binary:
            // Without a parameter nothing is skipped, and the bytes after \bin are read as RTF.
            skipBinary(parameter);
            break;
        case RtfAction::Hidden:
            // \v and \v1 hide text; \v0 shows it again.
            state_.hidden = !hasParameter || parameter != 0;
            break;
        case RtfAction::PlainFormatting:
            state_.hidden = false;
            // -1 makes the code page follow the \deff font, then the document's code page.
            selectFont(-1);
            break;
        case RtfAction::CodePage:
            if (hasParameter)
                codePages_.setDocumentCodePage(
                    static_cast<int>(std::clamp<std::int64_t>(parameter, 0, 65535)), out_);
            break;
        case RtfAction::CharacterSet: {
            int codePage = 1252;
            // If the entry's text did not parse, from_chars leaves codePage at 1252.
            std::from_chars(keyword.text.data(), keyword.text.data() + keyword.text.size(), codePage);
            codePages_.setDocumentCodePage(codePage, out_);
            break;
        }
        case RtfAction::FontTable:
            // The table's text is skipped, but its \f and \fcharset words still reach
            // applyKeyword.
            state_.skip = true;
            state_.fontTable = true;
            break;
        case RtfAction::Font:
            if (!hasParameter)
                break;
            if (state_.fontTable)
                definedFont_ = static_cast<int>(std::clamp<std::int64_t>(parameter, 0, 65535));
            else
                selectFont(static_cast<int>(std::clamp<std::int64_t>(parameter, 0, 65535)));
            break;
        case RtfAction::FontCharacterSet:
            // A \fcharset before any \f in the table has no entry to attach to and is ignored.
            if (state_.fontTable && definedFont_ >= 0)
                codePages_.defineFontCharacterSet(
                    definedFont_, static_cast<int>(std::clamp<std::int64_t>(parameter, 0, 255)));
            break;
        case RtfAction::DefaultFont:
            if (hasParameter)
                codePages_.setDefaultFont(
                    static_cast<int>(std::clamp<std::int64_t>(parameter, 0, 65535)), out_);
            break;
        }
    }

    void readControlSymbol()
    {
        const char symbol = *p_++;
        // Clearing here means \* followed by a symbol stars nothing.
        starred_ = false;
        switch (symbol) {
        case '\'':
            readHexByte();
            return;
        case '*':
            starred_ = true; // "\*" marks the next control word as an optional destination
            return;
        case '\\':
        case '{':
        case '}':
            // Escaped delimiters become the literal character.
            appendSymbol(std::string_view(&symbol, 1));
            return;
        case '~':
            appendSymbol("\xC2\xA0");
            return;
        case '_':
            appendSymbol("-"); // a non-breaking hyphen
            return;
        case '\r':
        case '\n':
            appendSymbol("\n"); // a backslash before a line end is a paragraph end
            return;
        default:
            // Unknown symbols still count as one fallback character.
            consumeFallback(); // \- (optional hyphen), \| and \: show nothing
            return;
        }
    }

    // Counts one unit of the fallback that follows \uN; true when the unit is consumed by it.
    bool consumeFallback()
    {
        // Outside a fallback the count stays at 0, so callers may call this for every unit.
        if (fallbackToSkip_ <= 0)
            return false;
        --fallbackToSkip_;
        return true;
    }

    void appendSymbol(std::string_view text)
    {
        // The fallback check comes first so a skipped symbol still uses up its unit.
        if (consumeFallback() || state_.skip)
            return;
        appendText(text);
    }

    void appendBreakOrSymbol(std::string_view text)
    {
        // Line breaks stay even in hidden text, so the words around it never join.
        if (state_.hidden && text != "\n")
            return;
        // Gathered bytes are decoded before the break so text keeps its order.
        flushCodePageBytes();
        out_.append(text);
    }

    void appendText(std::string_view text)
    {
        if (state_.skip || state_.hidden)
            return;
        flushCodePageBytes();
        out_.append(text);
    }

    // Takes at most two hex digits (as judged by hexValue); "\'e9" gives 0xE9, "\'ex" gives 0x0E
    // with "x" left as text.
    void readHexByte()
    {
        int value = 0;
        int digits = 0;
        while (digits < 2 && p_ < end_ && hexValue(*p_) >= 0) {
            value = value * 16 + hexValue(*p_++);
            ++digits;
        }
        // digits == 0 comes first, so a bare \' does not use a fallback unit; the digits were
        // already consumed, so a dropped byte never reappears as text.
        if (digits == 0 || consumeFallback() || state_.skip || state_.hidden)
            return;
        appendCodePageByte(static_cast<char>(value));
    }

    void appendCodePageByte(char byte)
    {
        if (consumeFallback() || state_.skip || state_.hidden)
            return;
        // Bytes are gathered, not decoded here, so the two \'hh escapes of one double-byte
        // character reach the decoder together.
        codePages_.append(byte);
    }

    void flushCodePageBytes() { codePages_.flush(out_); }

    void selectFont(int font)
    {
        // Stored in state_ so the font is undone when the group closes.
        state_.font = font;
        codePages_.selectFont(font, out_);
    }

    void appendUnicode(std::int64_t parameter)
    {
        // Values past 32767 are written as negative numbers; anything outside 16 bits is malformed.
        char32_t codePoint = 0xFFFD;
        if (parameter >= -32768 && parameter <= 65535)
            codePoint = static_cast<char32_t>(parameter < 0 ? parameter + 65536 : parameter);
        if (!state_.skip && !state_.hidden) {
            if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
                flushCodePageBytes();
                highSurrogate_ = codePoint;
            } else {
                if (codePoint >= 0xDC00 && codePoint <= 0xDFFF && highSurrogate_ != 0)
                    codePoint = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (codePoint - 0xDC00);
                highSurrogate_ = 0;
                flushCodePageBytes();
                appendUtf8(out_, codePoint);
            }
        }
        fallbackToSkip_ = state_.fallbackCount;
    }

    void skipBinary(std::int64_t length)
    {
        consumeFallback();
        const auto available = static_cast<std::int64_t>(end_ - p_);
        // The clamp keeps p_ inside the buffer for a negative or too-large length.
        p_ += std::clamp<std::int64_t>(length, 0, available);
    }

    const char* p_;
    const char* end_;
    std::string out_;
    GroupState state_;
    std::vector<GroupState> stack_;
    // Groups opened past kMaxTrackedDepth and not yet closed.
    std::size_t untrackedDepth_ = 0;
    bool finished_ = false;
    bool starred_ = false;
    int fallbackToSkip_ = 0;
    // 0 means no high surrogate is pending; 0 is never a surrogate, so it is safe as the marker.
    char32_t highSurrogate_ = 0;
    int definedFont_ = -1; // the font table entry being read
    RtfCodePages codePages_;
};

} // namespace

// A fresh converter per call, so no state carries between documents.
std::string rtfToText(std::string_view rtf)
{
    return RtfConverter(rtf).run();
}

} // namespace tessaly
