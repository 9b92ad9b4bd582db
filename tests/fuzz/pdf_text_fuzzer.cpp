// libFuzzer target: PDF text, its pages read on several threads.
#include "document/pdf/pdf_text.h"

#include <cstddef>
#include <cstdint>
#include <poppler/cpp/poppler-page.h>
#include <sanitizer/lsan_interface.h>
#include <string>
#include <string_view>

namespace {

std::string rawText(const poppler::document&, const poppler::page& page, int)
{
    const poppler::byte_array utf8 = page.text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8();
    return std::string(utf8.data(), utf8.size());
}

// A page with an address in a font the file does not hold, which the library looks up among the
// system's fonts.
constexpr std::string_view kPageWithAddress
    = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /Font << "
      "/F1 "
      "5 0 R >> >> >> endobj\n"
      "4 0 obj << /Length 38 >> stream\nBT /F1 10 Tf 20 100 Td (a@example.org) Tj ET\nendstream endobj\n"
      "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
      "trailer << /Root 1 0 R >>\n%%EOF\n";

} // namespace

// The system's font configuration is set up once, on the first look-up, and keeps some of it where
// the leak check cannot see it: that first look-up is made here, out of the leak check's sight.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    __lsan_disable();
    const tessaly::DocumentText document = tessaly::pdfToText(kPageWithAddress);
    __lsan_enable();
    if (document.text.find("a@example.org") == std::string::npos)
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Reading pages without text by OCR takes seconds a page; the fuzzer tries the text path.
    tessaly::LoadOptions options;
    options.readByOcr = false;
    const tessaly::DocumentText document = tessaly::pdfToText(bytes, options);
    if (!document.ok && document.error.empty())
        __builtin_trap();
    // Pages read on one thread and on several give the same texts in the same order.
    const tessaly::PdfPages alone = tessaly::readPdfPages(bytes, rawText, 1);
    const tessaly::PdfPages shared = tessaly::readPdfPages(bytes, rawText, 3);
    if (alone.ok != shared.ok || alone.error != shared.error || alone.texts != shared.texts)
        __builtin_trap();
    return 0;
}
