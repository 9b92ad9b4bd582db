#include "reader/warm_up.h"

#include "document/document_loader.h"

#include <string>

namespace tessaly::reader {
namespace {

// One small document of each kind whose library keeps state: a mail with an encoded word and
// an HTML part, and a one-page PDF.
constexpr const char* kSamples[] = {
    "From: =?ISO-8859-1?Q?J=F6rg?= <a@example.org>\r\nTo: b@example.org\r\nSubject: x\r\n"
    "MIME-Version: 1.0\r\nContent-Type: text/html; charset=windows-1252\r\n\r\n<p>&eacute;</p>\r\n",
    "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n",
};

} // namespace

void warmUpLibraries()
{
    LoadOptions options;
    options.readByOcr = false;
    for (const char* sample : kSamples)
        documentTextFromBytes(sample, options);
}

} // namespace tessaly::reader
