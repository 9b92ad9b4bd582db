#pragma once

namespace tessaly::reader {

// Serves a program that starts several readers: this process has loaded the libraries once, and
// each reader it is asked for is a copy of it, which costs a fork instead of loading them again.
// It reads no document itself. Returns true in a new reader, whose socket is now `socket`, and
// false in this process once the program is gone.
bool serveSpawnRequests(int socket);

} // namespace tessaly::reader
