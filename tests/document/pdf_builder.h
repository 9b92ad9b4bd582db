#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tessaly::testing {

// Where a page's lines stand, in points: their font size, the distance from one to the next, and
// the height of the first.
struct PdfLayout {
    int fontSize = 10;
    int leading = 14;
    int top = 760;
};

// The bytes of a PDF whose pages show `pages`, each a list of lines in a standard font, drawn top to
// bottom. Lines are printable ASCII; parentheses and backslashes are escaped.
inline std::string makePdf(const std::vector<std::vector<std::string>>& pages, const PdfLayout& layout = {})
{
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    std::string kids;
    for (std::size_t page = 0; page < pages.size(); ++page)
        kids += std::to_string(4 + 2 * page) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (std::size_t page = 0; page < pages.size(); ++page) {
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents "
            + std::to_string(5 + 2 * page) + " 0 R >>");
        std::string content = "BT /F1 " + std::to_string(layout.fontSize) + " Tf "
            + std::to_string(layout.leading) + " TL 36 " + std::to_string(layout.top) + " Td\n";
        for (const std::string& line : pages[page]) {
            std::string shown;
            for (const char c : line) {
                if (c == '(' || c == ')' || c == '\\')
                    shown += '\\';
                shown += c;
            }
            content += "(" + shown + ") '\n";
        }
        content += "ET";
        object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace tessaly::testing
