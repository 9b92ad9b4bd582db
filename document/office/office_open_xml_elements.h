#pragma once

#include <string_view>

namespace tessaly {

// What the elements of an Office Open XML part (.docx, .xlsx, .pptx) mean for its text, by local
// name: which hold text, which end a line, which give a tab. Both readers of such parts, the fast
// scanner and the full XML parser, follow these rules, so that they give the same text.
//
// Text is the character data of <t> elements (runs, shared strings, slide text) and of <v> in a cell
// whose type is "str" (a formula's string result); phonetic runs (<rPh>) repeat their cell's text as
// a reading aid and are skipped. A paragraph, table cell or row, sheet cell or shared string ends a
// line. Dispatching on the length first keeps elements that carry no text cheap.
//
// A reader hands its element starts and ends to `started` and `ended` with itself as `reader`, which
// offers: `separator(char)` to append a tab or line break to the text, `isStringCell(attributes)`
// for whether a cell's "t" attribute is "str", and `relationship(attributes)` to keep a hyperlink
// relationship's target.
class OfficeOpenXmlElements {
public:
    template<class Reader, class Attributes>
    void started(std::string_view local, const Attributes& attributes, Reader& reader)
    {
        switch (local.size()) {
        case 1:
            if (local[0] == 't' || (local[0] == 'v' && stringCell_)) {
                if (phoneticDepth_ == 0)
                    ++textDepth_;
            } else if (local[0] == 'c') {
                stringCell_ = reader.isStringCell(attributes);
            }
            break;
        case 2:
            if (local == "br" || local == "cr")
                reader.separator('\n');
            break;
        case 3:
            if (local == "rPh")
                ++phoneticDepth_;
            else if (local == "tab")
                reader.separator('\t');
            break;
        case 12:
            if (local == "Relationship")
                reader.relationship(attributes);
            break;
        default:
            break;
        }
    }

    template<class Reader> void ended(std::string_view local, Reader& reader)
    {
        switch (local.size()) {
        case 1:
            if ((local[0] == 't' || local[0] == 'v') && textDepth_ > 0) {
                --textDepth_;
            } else if (local[0] == 'p') {
                reader.separator('\n');
            } else if (local[0] == 'c') {
                stringCell_ = false;
                reader.separator('\n');
            }
            break;
        case 2:
            if (local == "tc" || local == "tr" || local == "si")
                reader.separator('\n');
            break;
        case 3:
            if (local == "rPh" && phoneticDepth_ > 0)
                --phoneticDepth_;
            else if (local == "row")
                reader.separator('\n');
            break;
        default:
            break;
        }
    }

    // Whether character data met now is text.
    bool inText() const { return textDepth_ > 0; }

    bool operator==(const OfficeOpenXmlElements&) const = default;

private:
    int textDepth_ = 0; // inside elements whose character data is text
    int phoneticDepth_ = 0; // inside spreadsheet phonetic runs
    bool stringCell_ = false; // the current cell holds a formula's string result
};

} // namespace tessaly
