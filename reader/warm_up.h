#pragma once

namespace tessaly::reader {

// Has the libraries load what they would otherwise load on first use (their tables, character
// sets, global settings), while the reader may still open files. The OCR libraries are not among
// them: loading them takes longer than starting the reader, and most documents never need them,
// so a reader loads them when it meets a scan (it may read the system's library folder).
void warmUpLibraries();

} // namespace tessaly::reader
