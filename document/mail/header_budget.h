#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly {

// A header field is read up to this many bytes, a block of header fields (a message's, a part's) up
// to kMostHeaderBlockBytes: a field of tens of MB would otherwise cost the parser gigabytes.
inline constexpr std::size_t kMostHeaderFieldBytes = std::size_t {1} << 20;
inline constexpr std::size_t kMostHeaderBlockBytes = std::size_t {4} << 20;

inline constexpr const char* kHeaderFieldCutWarning
    = "A header field of the message is longer than 1 MiB: only its first 1 MiB was read.";
inline constexpr const char* kHeaderBlockCutWarning
    = "A header of the message is longer than 4 MiB: only its first 4 MiB were read.";

// What boundHeaders left out.
struct HeaderCuts {
    bool field = false; // a field cut at kMostHeaderFieldBytes
    bool block = false; // fields left out after kMostHeaderBlockBytes
};

// The message with each header field and header block within its budget. Header blocks are the
// message's own, those after a line that starts with "--" (a part's, after its delimiter) and
// those after a block that declares an attached message (message/rfc822), its own header. A
// field is cut at a blank, so that no address in it is cut in two, and the fields after a full
// block are left out. `bounded` holds the result when anything was cut; otherwise it is left as it
// was and the message is read as it is.
HeaderCuts boundHeaders(std::string_view message, std::string& bounded);

} // namespace tessaly
