#pragma once

#include <cstdint>
#include <string>

namespace tessaly::reader {

struct ConfinementSettings {
    std::uint64_t addressSpace = 0; // bytes; 0 leaves it unbounded (the sanitizer build)
    std::uint64_t cpuSeconds = 0; // the backstop; 0 leaves it unbounded
    bool landlock = true; // false: seccomp alone, as on a kernel without Landlock
};

struct Confinement {
    bool ok = false;
    std::string error; // what could not be applied, when !ok
    int landlockAbi = 0; // the Landlock version in force, 0 when none
};

// Confines the calling process for good: no new privileges, its limits, Landlock where the
// kernel has it, then the seccomp filter. Called once, before any document is read; a reader
// that cannot be confined must not read.
Confinement confineReader(const ConfinementSettings& settings);

// The Landlock version this kernel offers, 0 when none.
int landlockAbiOffered();

} // namespace tessaly::reader
