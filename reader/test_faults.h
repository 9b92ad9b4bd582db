#pragma once

#include <string>

namespace tessaly::reader {

// Faults a test can ask of a reader, to see the program survive them: with
// TESSALY_READER_TEST_FAULTS=1 in the reader's environment, a document whose first line is
// "#reader-test:stall" makes no progress, "#reader-test:hog" allocates until memory runs out
// and stops at a breakpoint as GLib does, "#reader-test:crash" dies of SIGSEGV, and "#reader-test:exhaust"
// runs out of memory once, gives it back, and has the rest of the document read as it is.
// They harm only the reader, which is confined as ever; otherwise documents are read as they
// are.
void actOnTestFault(std::string& document);

} // namespace tessaly::reader
