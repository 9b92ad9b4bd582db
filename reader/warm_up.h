#pragma once

namespace tessaly::reader {

// Has the libraries load what they would otherwise load on first use (their tables, character
// sets, global settings, the OCR libraries when `ocr`), while the reader may still open files.
void warmUpLibraries(bool ocr);

} // namespace tessaly::reader
