#pragma once

#include <string_view>

namespace tessaly::reader {

// Faults a test can ask of a reader, to see the program survive them: with
// TESSALY_READER_TEST_FAULTS=1 in the reader's environment, a document that begins with
// "#reader-test:stall" makes no progress, "#reader-test:hog" allocates until memory runs
// out and aborts as GLib does, "#reader-test:crash" dies of SIGSEGV. They harm only the
// reader, which is confined as ever; otherwise documents are read as they are.
void actOnTestFault(std::string_view document, int socket);

} // namespace tessaly::reader
