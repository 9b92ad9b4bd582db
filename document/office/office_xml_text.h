#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tessaly {

// Which family of office XML a part belongs to.
enum class OfficeXmlDialect {
    OfficeOpenXml, // .docx .xlsx .pptx: text in <t> (and string results in <v>), links in .rels parts
    OpenDocument, // .odt .ods .odp: text in <text:p> and <text:h>, links in xlink:href
};

class LongTokenFilter;
class OfficeOpenXmlScanner;

// Streams one XML part and appends its displayed text to `out`: entities decoded, a line break at
// each paragraph, row or cell end, and hyperlink targets on lines of their own. Office Open XML
// parts in UTF-8 are read by the lighter OfficeOpenXmlScanner, everything else by expat. Expat's
// protection against entity expansion stays on; external entities are never loaded.
class OfficeXmlText {
public:
    enum class Status { Ok, Malformed, TooMuchText };

    // Stops with TooMuchText once `out` would pass `outputLimit` bytes.
    OfficeXmlText(OfficeXmlDialect dialect, std::string& out, std::uint64_t outputLimit);
    OfficeXmlText(const OfficeXmlText&) = delete;
    OfficeXmlText& operator=(const OfficeXmlText&) = delete;
    ~OfficeXmlText();

    // Feeds the next chunk of the part; false once parsing has stopped.
    bool feed(std::string_view chunk);
    // Ends the part; the hyperlink targets follow its text, also when the part is malformed.
    Status finish();

    struct Handler; // expat's callbacks

private:
    void startParser();
    // Gives `data` to expat; false once it has stopped.
    bool parse(std::string_view data, bool last);

    OfficeXmlDialect dialect_;
    std::unique_ptr<OfficeOpenXmlScanner> scanner_;
    void* parser_ = nullptr; // XML_Parser
    Handler* handler_;
    Status status_ = Status::Ok;
    bool started_ = false;
    std::uint64_t bytesSinceEvent_ = 0; // given to expat since the last chunk that brought an event
    std::string heldBack_; // chunks waiting until they match bytesSinceEvent_
    std::unique_ptr<LongTokenFilter> filter_; // keeps huge values and comments from expat
    std::string filtered_; // the chunk as the filter passed it on
};

} // namespace tessaly
