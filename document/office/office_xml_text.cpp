#include "document/office/office_xml_text.h"

#include "document/office/long_token_filter.h"
#include "document/office/office_open_xml_elements.h"
#include "document/office/office_open_xml_scanner.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <expat.h>
#include <new>
#include <vector>

namespace tessaly {
namespace {

constexpr char kNamespaceSeparator = '\x01';
constexpr std::string_view kOdfTextNamespace = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kXlinkNamespace = "http://www.w3.org/1999/xlink";
// Runs of spaces written as <text:s text:c="N"/> are capped, so a tiny file cannot ask for gigabytes.
constexpr int kMaxSpaceRun = 1024;

struct QualifiedName {
    std::string_view space;
    std::string_view local;
};

QualifiedName splitName(const XML_Char* name)
{
    const std::string_view full(name);
    const std::size_t separator = full.find(kNamespaceSeparator);
    if (separator == std::string_view::npos)
        return {{}, full};
    return {full.substr(0, separator), full.substr(separator + 1)};
}

const XML_Char* findAttribute(const XML_Char** attributes, std::string_view space, std::string_view local)
{
    for (std::size_t i = 0; attributes[i]; i += 2) {
        const QualifiedName name = splitName(attributes[i]);
        if (name.local == local && (space.empty() || name.space == space))
            return attributes[i + 1];
    }
    return nullptr;
}

} // namespace

struct OfficeXmlText::Handler {
    Handler(OfficeXmlDialect dialect, std::string& out, std::uint64_t outputLimit)
        : dialect(dialect)
        , out(out)
        , outputLimit(outputLimit)
    {
    }

    OfficeXmlDialect dialect;
    std::string& out;
    std::uint64_t outputLimit;
    XML_Parser parser = nullptr;
    bool tooMuchText = false;
    std::uint64_t events = 0; // elements and character data reported

    OfficeOpenXmlElements officeOpenXml;
    int textDepth = 0; // OpenDocument: inside paragraphs and headings, whose character data is text
    std::vector<std::string> hyperlinks;
    std::uint64_t hyperlinkBytes = 0;

    void addHyperlink(std::string_view target)
    {
        if (target.empty())
            return; // no line of its own for a link to nowhere (or one too long to be read)
        hyperlinkBytes += target.size() + 1;
        if (out.size() + hyperlinkBytes > outputLimit) {
            tooMuchText = true;
            XML_StopParser(parser, XML_FALSE);
            return;
        }
        hyperlinks.emplace_back(target);
    }

    void append(std::string_view text)
    {
        if (tooMuchText)
            return;
        if (out.size() + text.size() > outputLimit) {
            tooMuchText = true;
            XML_StopParser(parser, XML_FALSE);
            return;
        }
        out.append(text);
    }

    // What OfficeOpenXmlElements asks of a reader.
    void separator(char c) { append(std::string_view(&c, 1)); }

    bool isStringCell(const XML_Char** attributes)
    {
        const XML_Char* type = findAttribute(attributes, {}, "t");
        return type && std::strcmp(type, "str") == 0;
    }

    void relationship(const XML_Char** attributes)
    {
        const XML_Char* type = findAttribute(attributes, {}, "Type");
        const XML_Char* target = findAttribute(attributes, {}, "Target");
        if (type && target && std::string_view(type).ends_with("/hyperlink"))
            addHyperlink(target);
    }

    void startOpenDocument(const QualifiedName& name, const XML_Char** attributes)
    {
        if (name.local == "a") {
            if (const XML_Char* href = findAttribute(attributes, kXlinkNamespace, "href"))
                addHyperlink(href);
        }
        if (name.space != kOdfTextNamespace)
            return;
        if (name.local == "p" || name.local == "h") {
            ++textDepth;
        } else if (textDepth == 0) {
            return;
        } else if (name.local == "s") {
            int count = 1;
            if (const XML_Char* value = findAttribute(attributes, kOdfTextNamespace, "c"))
                std::from_chars(value, value + std::strlen(value), count);
            append(std::string(static_cast<std::size_t>(std::clamp(count, 0, kMaxSpaceRun)), ' '));
        } else if (name.local == "tab") {
            append("\t");
        } else if (name.local == "line-break") {
            append("\n");
        }
    }

    void endOpenDocument(const QualifiedName& name)
    {
        if (name.space == kOdfTextNamespace && (name.local == "p" || name.local == "h") && textDepth > 0) {
            --textDepth;
            append("\n");
        }
    }

    static void XMLCALL onStart(void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<Handler*>(userData);
        ++self->events;
        const QualifiedName qualified = splitName(name);
        if (self->dialect == OfficeXmlDialect::OfficeOpenXml)
            self->officeOpenXml.started(qualified.local, attributes, *self);
        else
            self->startOpenDocument(qualified, attributes);
    }

    static void XMLCALL onEnd(void* userData, const XML_Char* name)
    {
        auto* self = static_cast<Handler*>(userData);
        ++self->events;
        const QualifiedName qualified = splitName(name);
        if (self->dialect == OfficeXmlDialect::OfficeOpenXml)
            self->officeOpenXml.ended(qualified.local, *self);
        else
            self->endOpenDocument(qualified);
    }

    static void XMLCALL onCharacters(void* userData, const XML_Char* text, int length)
    {
        auto* self = static_cast<Handler*>(userData);
        ++self->events;
        const bool inText = self->dialect == OfficeXmlDialect::OfficeOpenXml ? self->officeOpenXml.inText()
                                                                             : self->textDepth > 0;
        if (inText && length > 0)
            self->append(std::string_view(text, static_cast<std::size_t>(length)));
    }
};

OfficeXmlText::OfficeXmlText(OfficeXmlDialect dialect, std::string& out, std::uint64_t outputLimit)
    : dialect_(dialect)
    , handler_(new Handler(dialect, out, outputLimit))
{
}

OfficeXmlText::~OfficeXmlText()
{
    if (parser_)
        XML_ParserFree(static_cast<XML_Parser>(parser_));
    delete handler_;
}

void OfficeXmlText::startParser()
{
    auto parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
    if (!parser)
        throw std::bad_alloc();
    parser_ = parser;
    handler_->parser = parser;
    XML_SetUserData(parser, handler_);
    XML_SetElementHandler(parser, Handler::onStart, Handler::onEnd);
    XML_SetCharacterDataHandler(parser, Handler::onCharacters);
}

bool OfficeXmlText::feed(std::string_view chunk)
{
    if (status_ != Status::Ok)
        return false;
    if (!started_) {
        // The first chunk holds the XML declaration and any document type: enough to choose the reader.
        started_ = true;
        if (dialect_ == OfficeXmlDialect::OfficeOpenXml && OfficeOpenXmlScanner::suits(chunk)) {
            scanner_ = std::make_unique<OfficeOpenXmlScanner>(handler_->out, handler_->outputLimit);
        } else {
            startParser();
            if (LongTokenFilter::suits(chunk))
                filter_ = std::make_unique<LongTokenFilter>();
        }
    }
    if (scanner_)
        return scanner_->feed(chunk);
    if (filter_) {
        filtered_.clear();
        filter_->filter(chunk, filtered_);
        chunk = filtered_;
    }
    // Expat reads a token it has not seen the end of (a long attribute, comment or name) again from its
    // start with every chunk, which makes a part with a 100 MB attribute take minutes. Once a chunk
    // brings no event, the next ones are held back until they are as large as everything given since
    // the last event, so the token is read again a few times at most.
    if (bytesSinceEvent_ > 0) {
        heldBack_.append(chunk);
        if (heldBack_.size() < bytesSinceEvent_)
            return true;
        const bool parsed = parse(heldBack_, false);
        heldBack_.clear();
        return parsed;
    }
    return parse(chunk, false);
}

bool OfficeXmlText::parse(std::string_view data, bool last)
{
    const std::uint64_t eventsBefore = handler_->events;
    // Expat takes an int length; what is given at once stays far below it.
    for (std::size_t at = 0; at < data.size() || (last && at == 0);) {
        const std::size_t piece = std::min<std::size_t>(data.size() - at, 1u << 30);
        const bool final = last && at + piece == data.size();
        if (XML_Parse(static_cast<XML_Parser>(parser_), data.data() + at, static_cast<int>(piece),
                final ? XML_TRUE : XML_FALSE)
            != XML_STATUS_OK) {
            // Memory running out is no damage in the document, and is told as what it is.
            if (XML_GetErrorCode(static_cast<XML_Parser>(parser_)) == XML_ERROR_NO_MEMORY)
                throw std::bad_alloc();
            status_ = handler_->tooMuchText ? Status::TooMuchText : Status::Malformed;
            return false;
        }
        at += piece;
        if (piece == 0)
            break;
    }
    bytesSinceEvent_ = handler_->events == eventsBefore ? bytesSinceEvent_ + data.size() : 0;
    return true;
}

OfficeXmlText::Status OfficeXmlText::finish()
{
    if (scanner_) {
        switch (scanner_->finish()) {
        case OfficeOpenXmlScanner::Status::Ok:
            return Status::Ok;
        case OfficeOpenXmlScanner::Status::Malformed:
            return Status::Malformed;
        case OfficeOpenXmlScanner::Status::TooMuchText:
            return Status::TooMuchText;
        }
    }
    if (!parser_)
        startParser();
    if (status_ == Status::Ok) {
        if (filter_)
            filter_->finish(heldBack_);
        parse(heldBack_, true);
        heldBack_.clear();
    }
    if (status_ == Status::TooMuchText)
        return status_;
    // Targets read before any damage are the document's own, so they follow its text either way.
    for (const std::string& target : handler_->hyperlinks) {
        handler_->append(target);
        handler_->append("\n");
    }
    return handler_->tooMuchText ? Status::TooMuchText : status_;
}

} // namespace tessaly
