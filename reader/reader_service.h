#pragma once

namespace tessaly::reader {

// The reader's work once it is confined: documents handed over `socket`, one at a time, each
// read with the document loader and answered with its text or the reason it could not be
// read. Returns when the program closes the socket.
int serveDocuments(int socket);

} // namespace tessaly::reader
