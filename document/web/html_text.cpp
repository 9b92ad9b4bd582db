#include "document/web/html_text.h"

#include "document/text_encoding.h"
#include "document/web/style/css_rules.h"
#include "document/web/style/css_syntax.h"
#include "engine/ascii_case.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <mutex>
#include <vector>

namespace tessaly {
namespace {

struct NamedReference {
    std::string_view name;
    char32_t first;
    char32_t second; // 0 when the reference stands for one code point
};

constexpr NamedReference kNamedReferences[] = {
#include "document/web/html_named_references.inc"
};

// The longest name, its semicolon included.
constexpr std::size_t kLongestName = 32;

const NamedReference* findReference(std::string_view name)
{
    const auto* found = std::lower_bound(std::begin(kNamedReferences), std::end(kNamedReferences), name,
        [](const NamedReference& reference, std::string_view key) { return reference.name < key; });
    if (found == std::end(kNamedReferences) || found->name != name)
        return nullptr;
    return found;
}

// Numeric references to 0x80..0x9F mean the Windows-1252 characters there, as browsers show them.
constexpr std::array<char32_t, 32> kWindows1252Controls = {0x20AC, 0x81, 0x201A, 0x192, 0x201E, 0x2026,
    0x2020, 0x2021, 0x2C6, 0x2030, 0x160, 0x2039, 0x152, 0x8D, 0x17D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C,
    0x201D, 0x2022, 0x2013, 0x2014, 0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0x9D, 0x17E, 0x178};

char32_t shownCodePoint(std::uint32_t value)
{
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0xFFFD;
    if (value >= 0x80 && value <= 0x9F)
        return kWindows1252Controls[value - 0x80];
    return value;
}

void appendNumericReference(std::string& out, char32_t codePoint)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    char digits[8];
    int count = 0;
    do {
        digits[count++] = kHex[codePoint & 15];
        codePoint >>= 4;
    } while (codePoint != 0);
    out += "&#x";
    while (count > 0)
        out += digits[--count];
    out += ';';
}

bool isAsciiAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Rewrites the reference that starts at html[at] == '&'; returns how many bytes it took, 0 when there
// is no reference there.
std::size_t rewriteReference(std::string_view html, std::size_t at, std::string& out)
{
    std::size_t i = at + 1;
    if (i < html.size() && html[i] == '#') {
        ++i;
        const bool hex = i < html.size() && (html[i] == 'x' || html[i] == 'X');
        if (hex)
            ++i;
        const std::size_t digitsStart = i;
        std::uint32_t value = 0;
        for (; i < html.size(); ++i) {
            const int digit
                = hex ? hexValue(html[i]) : (html[i] >= '0' && html[i] <= '9' ? html[i] - '0' : -1);
            if (digit < 0)
                break;
            value = std::min<std::uint32_t>(
                value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit), 0x110000);
        }
        if (i == digitsStart)
            return 0;
        if (i < html.size() && html[i] == ';')
            ++i;
        appendNumericReference(out, shownCodePoint(value));
        return i - at;
    }
    std::size_t end = i;
    while (end < html.size() && end - i < kLongestName && isAsciiAlphanumeric(html[end]))
        ++end;
    if (end == i)
        return 0;
    const NamedReference* reference = nullptr;
    std::size_t taken = 0;
    if (end < html.size() && html[end] == ';') {
        reference = findReference(html.substr(i, end + 1 - i));
        taken = end + 1 - at;
    }
    // The legacy forms without a semicolon, except before "=" where they would be part of a URL query.
    if (reference == nullptr && (end == html.size() || (html[end] != '=' && html[end] != ';'))) {
        reference = findReference(html.substr(i, end - i));
        taken = end - at;
    }
    if (reference == nullptr)
        return 0;
    appendNumericReference(out, reference->first);
    if (reference->second != 0)
        appendNumericReference(out, reference->second);
    return taken;
}

// Elements whose start and end separate the words before and after them.
constexpr std::string_view kBlockElements[]
    = {"address", "article", "aside", "blockquote", "br", "caption", "center", "dd", "details", "dialog",
        "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3",
        "h4", "h5", "h6", "header", "hr", "html", "legend", "li", "main", "menu", "nav", "ol", "option", "p",
        "pre", "section", "summary", "table", "tbody", "td", "tfoot", "th", "thead", "title", "tr", "ul"};

bool isBlockElement(std::string_view name)
{
    return std::binary_search(std::begin(kBlockElements), std::end(kBlockElements), name);
}

std::string_view view(const xmlChar* text)
{
    return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

// Elements whose content is never shown, whatever the style sheets say.
bool isNeverRendered(std::string_view name)
{
    return name == "script" || name == "style" || name == "template";
}

void splitWords(std::string_view text, std::vector<std::string>& into)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t\n\r\f", at);
        if (start == std::string_view::npos)
            break;
        std::size_t end = text.find_first_of(" \t\n\r\f", start);
        if (end == std::string_view::npos)
            end = text.size();
        into.emplace_back(text.substr(start, end - start));
        at = end;
    }
}

// A style element whose rules a browser applies: a CSS sheet for the screen.
bool isScreenStyleSheet(const xmlChar** attributes)
{
    for (const xmlChar** attribute = attributes; attribute != nullptr && attribute[0] != nullptr;
         attribute += 2) {
        const std::string_view name = view(attribute[0]);
        const std::string_view value = css::trimmed(view(attribute[1]));
        if (name == "type" && !value.empty() && css::lowered(value) != "text/css")
            return false;
        if (name == "media" && !css::mediaApplies(value))
            return false;
    }
    return true;
}

// Gathers the text and mailto: targets from libxml2's events, leaving out what the page hides: the
// content of elements whose display is none, the text of those whose visibility is hidden, and
// what is never rendered. Display and visibility come from the style attributes, the hidden
// attribute and, when given, the rules of the page's style sheets.
class PageReader {
public:
    // With `collectSheets`, the content of the page's style elements is kept for `sheets()`.
    PageReader(css::StyleRules* rules, bool collectSheets)
        : rules_(rules != nullptr && !rules->empty() ? rules : nullptr)
        , collectSheets_(collectSheets)
    {
    }

    static void startElement(void* context, const xmlChar* name, const xmlChar** attributes)
    {
        static_cast<PageReader*>(context)->start(view(name), attributes);
    }

    static void endElement(void* context, const xmlChar*) { static_cast<PageReader*>(context)->end(); }

    static void characters(void* context, const xmlChar* text, int length)
    {
        auto& reader = *static_cast<PageReader*>(context);
        if (!reader.frames_.empty() && !reader.frames_.back().shown())
            return;
        const std::string_view piece(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
        // The layout's blanks between blocks would only add empty lines.
        if ((reader.text_.empty() || reader.text_.back() == '\n')
            && piece.find_first_not_of(" \t\r\n") == std::string_view::npos)
            return;
        reader.text_.append(piece);
    }

    // Script and style content arrives here; a reader does not see it, but a style sheet applies.
    static void scriptContent(void* context, const xmlChar* text, int length)
    {
        auto& reader = *static_cast<PageReader*>(context);
        if (!reader.frames_.empty() && reader.frames_.back().styleSheet)
            reader.sheets_.back().append(
                reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    }

    std::vector<std::string> sheets() && { return std::move(sheets_); }

    std::string finish() &&
    {
        lineBreak();
        for (const std::string& target : mailtoTargets_)
            text_.append(target).push_back('\n');
        return std::move(text_);
    }

private:
    struct Frame {
        bool displayNone = false; // no box: neither its text nor its line breaks show
        bool visible = true;
        bool block = true;
        bool inTemplate = false;
        bool styleSheet = false; // a style element whose content is collected

        bool shown() const { return !displayNone && visible; }
    };

    void start(std::string_view name, const xmlChar** attributes)
    {
        const Frame parent = frames_.empty() ? Frame {} : frames_.back();
        Frame frame;
        frame.inTemplate = parent.inTemplate || name == "template";
        // Sheets apply wherever their element is, hidden or not, but not from inert template content.
        if (collectSheets_ && name == "style" && !frame.inTemplate && isScreenStyleSheet(attributes)) {
            frame.styleSheet = true;
            sheets_.emplace_back();
        }
        if (parent.displayNone) {
            frame.displayNone = true;
            push(frame, {});
            return;
        }

        css::ElementFacts facts;
        css::Declarations declared;
        bool hiddenAttribute = false;
        for (const xmlChar** attribute = attributes; attribute != nullptr && attribute[0] != nullptr;
             attribute += 2) {
            const std::string_view attributeName = view(attribute[0]);
            const std::string_view value = view(attribute[1]);
            if (attributeName == "style")
                declared = css::parseDeclarations(value);
            else if (attributeName == "hidden")
                hiddenAttribute = true;
            if (rules_ == nullptr)
                continue;
            if (attributeName == "id")
                facts.id = value;
            else if (attributeName == "class")
                splitWords(value, facts.classes);
            const auto& tested = rules_->testedAttributes();
            if (std::find(tested.begin(), tested.end(), attributeName) != tested.end())
                facts.attributes.emplace_back(attributeName, value);
        }
        if (rules_ != nullptr) {
            facts.name = name;
            push(frame, std::move(facts));
            declared = rules_->cascade(path_, declared);
        } else {
            push(frame, {});
        }

        Frame& placed = frames_.back();
        const bool blockByDefault = isBlockElement(name);
        switch (declared.display.value) {
        case css::Display::None:
            placed.displayNone = true;
            break;
        case css::Display::Block:
            placed.block = true;
            break;
        case css::Display::Inline:
            placed.block = false;
            break;
        case css::Display::Inherit:
            placed.block = parent.block;
            break;
        case css::Display::Unset:
        case css::Display::Default:
            // The hidden attribute acts as the browser's own rule, which any display a page sets overrides.
            placed.displayNone = hiddenAttribute;
            placed.block = blockByDefault;
            break;
        }
        if (isNeverRendered(name))
            placed.displayNone = true;
        switch (declared.visibility.value) {
        case css::Visibility::Visible:
            placed.visible = true;
            break;
        case css::Visibility::Hidden:
            placed.visible = false;
            break;
        case css::Visibility::Inherit:
        case css::Visibility::Unset:
            placed.visible = parent.visible;
            break;
        }
        if (placed.displayNone)
            return;
        // A box whose visibility is hidden still takes its place: its lines still break.
        if (placed.block)
            lineBreak();
        if ((name == "a" || name == "area") && placed.visible)
            addMailtoTargets(attributes);
    }

    void end()
    {
        if (frames_.empty())
            return;
        if (!frames_.back().displayNone && frames_.back().block)
            lineBreak();
        frames_.pop_back();
        if (rules_ != nullptr)
            path_.pop_back();
    }

    void push(const Frame& frame, css::ElementFacts facts)
    {
        frames_.push_back(frame);
        if (rules_ != nullptr)
            path_.push_back(std::move(facts));
    }

    void addMailtoTargets(const xmlChar** attributes)
    {
        for (const xmlChar** attribute = attributes; attribute != nullptr && attribute[0] != nullptr;
             attribute += 2) {
            if (view(attribute[0]) != "href")
                continue;
            std::string target = mailtoTarget(view(attribute[1]));
            if (!target.empty())
                mailtoTargets_.push_back(std::move(target));
        }
    }

    void lineBreak()
    {
        if (!text_.empty() && text_.back() != '\n')
            text_.push_back('\n');
    }

    css::StyleRules* rules_;
    bool collectSheets_;
    std::vector<Frame> frames_;
    std::vector<css::ElementFacts> path_; // the open elements, when there are rules to match
    std::vector<std::string> sheets_;
    std::string text_;
    std::vector<std::string> mailtoTargets_;
};

void readPage(const std::string& page, HtmlEncoding encoding, PageReader& reader)
{
    htmlParserCtxtPtr context = htmlCreateMemoryParserCtxt(page.data(), static_cast<int>(page.size()));
    if (context == nullptr)
        return;
    htmlSAXHandler handler {};
    handler.startElement = &PageReader::startElement;
    handler.endElement = &PageReader::endElement;
    handler.characters = &PageReader::characters;
    handler.ignorableWhitespace = &PageReader::characters;
    handler.cdataBlock = &PageReader::scriptContent;
    xmlFree(context->sax);
    context->sax = &handler;
    context->userData = &reader;
    // Without a declaration the parser would read Latin-1; pages today are UTF-8. Bytes that are not
    // UTF-8 still make it fall back to Latin-1, and a declaration in the page still counts.
    xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
    int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    if (encoding == HtmlEncoding::Utf8)
        options |= HTML_PARSE_IGNORE_ENC;
    htmlCtxtUseOptions(context, options);
    htmlParseDocument(context);
    context->sax = nullptr;
    if (context->myDoc != nullptr)
        xmlFreeDoc(context->myDoc);
    htmlFreeParserCtxt(context);
}

} // namespace

std::string normalizeCharacterReferences(std::string_view html)
{
    std::string out;
    out.reserve(html.size() + html.size() / 8);
    std::size_t nextZero = html.find('\0');
    std::size_t at = 0;
    while (at < html.size()) {
        const void* found = std::memchr(html.data() + at, '&', html.size() - at);
        std::size_t ampersand
            = found ? static_cast<std::size_t>(static_cast<const char*>(found) - html.data()) : html.size();
        // Zero bytes would end libxml2's reading of the page; browsers ignore them in the text.
        while (nextZero < ampersand) {
            out.append(html.substr(at, nextZero - at));
            at = nextZero + 1;
            nextZero = html.find('\0', at);
        }
        out.append(html.substr(at, ampersand - at));
        if (ampersand == html.size())
            break;
        const std::size_t taken = rewriteReference(html, ampersand, out);
        if (taken == 0) {
            out.push_back('&');
            at = ampersand + 1;
        } else {
            at = ampersand + taken;
        }
        if (nextZero < at)
            nextZero = html.find('\0', at);
    }
    return out;
}

std::string mailtoTarget(std::string_view href)
{
    while (!href.empty()
        && (href.front() == ' ' || href.front() == '\t' || href.front() == '\n' || href.front() == '\r'
            || href.front() == '\f'))
        href.remove_prefix(1);
    constexpr std::string_view kScheme = "mailto:";
    if (href.size() < kScheme.size())
        return {};
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        if ((href[i] | 0x20) != kScheme[i])
            return {};
    }
    href.remove_prefix(kScheme.size());
    href = href.substr(0, href.find('?'));
    std::string target;
    target.reserve(href.size());
    for (std::size_t i = 0; i < href.size(); ++i) {
        if (href[i] == '%' && i + 2 < href.size() && hexValue(href[i + 1]) >= 0
            && hexValue(href[i + 2]) >= 0) {
            target.push_back(static_cast<char>(hexValue(href[i + 1]) * 16 + hexValue(href[i + 2])));
            i += 2;
        } else {
            target.push_back(href[i]);
        }
    }
    return target;
}

std::string htmlText(std::string_view html, HtmlEncoding encoding)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    const std::string page = normalizeCharacterReferences(html);
    if (page.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    // Sheets may come anywhere in the page and apply to all of it: a page whose sheets hide or show
    // anything is read a second time with their rules. Most sheets set neither display nor
    // visibility, and their pages are read once.
    css::StyleRules rules;
    {
        PageReader reader(nullptr, true);
        readPage(page, encoding, reader);
        std::vector<std::string> sheets = std::move(reader).sheets();
        for (const std::string& sheet : sheets)
            rules.addSheet(sheet);
        if (rules.empty())
            return std::move(reader).finish();
    }
    PageReader reader(&rules, false);
    readPage(page, encoding, reader);
    return std::move(reader).finish();
}

} // namespace tessaly
