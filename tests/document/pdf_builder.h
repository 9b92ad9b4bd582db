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

// Writes a PDF's numbered objects one after another, then the table of where each starts and the
// trailer that names object 1 as the catalogue.
class PdfWriter {
public:
    // Adds the next object, numbered from 1, with `body` as its contents.
    void object(const std::string& body)
    {
        m_offsets.push_back(m_pdf.size());
        m_pdf += std::to_string(m_offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }

    std::string finish()
    {
        const std::size_t xref = m_pdf.size();
        m_pdf += "xref\n0 " + std::to_string(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (const std::size_t offset : m_offsets) {
            char entry[32];
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
            m_pdf += entry;
        }
        m_pdf += "trailer\n<< /Size " + std::to_string(m_offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
            + std::to_string(xref) + "\n%%EOF\n";
        return std::move(m_pdf);
    }

private:
    std::string m_pdf = "%PDF-1.4\n";
    std::vector<std::size_t> m_offsets;
};

// The bytes of a PDF whose pages show `pages`, each a list of lines in a standard font, drawn top to
// bottom. Lines are printable ASCII; parentheses and backslashes are escaped.
inline std::string makePdf(const std::vector<std::vector<std::string>>& pages, const PdfLayout& layout = {})
{
    PdfWriter writer;
    const auto object = [&](const std::string& body) { writer.object(body); };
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
    return writer.finish();
}

} // namespace tessaly::testing
