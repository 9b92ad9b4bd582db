#pragma once

#include "document/document_text.h"
#include "document/load_options.h"
#include "document/pdf/pdf_pages.h"

#include <string>
#include <string_view>

namespace tessaly {

// The text of every page of the PDF file `bytes`, in order, one line break between pages; the pages
// are read on every core. Text is taken in the order it is drawn; a line that ends in "-" is joined to
// the next when that one starts with an address character, so an address wrapped at its hyphen (also
// at the end of a page) stays whole. A page with an address that uses TeX's math fonts is read word
// by word with each character's font, so that their symbols are not read as letters. Pages without
// text are read by OCR when `options` allow, and when OCR finds no text on them either, the document
// fails as holding no text.
DocumentText pdfToText(std::string_view bytes, const LoadOptions& options = {});

} // namespace tessaly
