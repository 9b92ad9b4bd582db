#pragma once

namespace tessaly::reader {

// Reports a reader's death by a signal to its program before it dies: a Fault frame on
// `socket` saying whether an allocation had failed first (GLib, for one, aborts when memory
// runs out), so that the program can tell running out of memory from a crash.
void reportFatalSignals(int socket);

// Forgets allocations that failed before, in a document whose library coped with it.
void forgetFailedAllocations();
// Whether an allocation failed since.
bool allocationFailedSince();

} // namespace tessaly::reader
