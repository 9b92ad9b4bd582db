#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace poppler {
class document;
class page;
} // namespace poppler

namespace tessaly {

inline constexpr const char* kPdfPasswordError = "The PDF file is protected by a password.";
inline constexpr const char* kPdfDamagedError = "The PDF file is damaged.";

// The text of one page, given the page, the document it belongs to and its index from 0. It is called
// from several threads at once, each with its own document: it may touch only that document, its
// pages and state of its own.
using PdfPageReader
    = std::function<std::string(const poppler::document& document, const poppler::page& page, int index)>;

// The texts of a PDF's pages in page order, or why the file could not be opened.
struct PdfPages {
    bool ok = false;
    std::vector<std::string> texts; // one per page; empty for a page the library cannot open
    std::string error; // a sentence a message can show, when !ok
};

// Reads every page of the PDF `bytes` with `readPage`, spread over `threads` threads (0: one per core
// of the machine, fewer while other PDFs are being read at the same time, so that documents read side
// by side share the cores). Each thread opens its own document over the same bytes, which are never
// copied, and takes the next run of pages when it is done with one. The first page is read on the
// calling thread before any other starts, so the library's shared state that it builds lazily on
// first use is built by one thread only. An exception from `readPage` stops the reading and is
// rethrown here once every thread has ended.
PdfPages readPdfPages(std::string_view bytes, const PdfPageReader& readPage, unsigned threads = 0);

} // namespace tessaly
