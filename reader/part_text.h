#pragma once

#include "document/document_loader.h"

#include <string>
#include <string_view>

namespace tessaly::reader {

// A document's text part by part (each archive member named), as one string a reader sends back
// as its text: for each part, the name's length (4 bytes), the name, the text's length (8 bytes),
// the text. The program replays it into its own sink, so that a member read in a reader is named
// as one read in the program would be.
class PartEncoder : public DocumentTextSink {
public:
    void beginPart(std::string_view name) override;
    void append(std::string_view text) override;
    std::string take() { return std::move(encoded_); }

private:
    std::string encoded_;
    std::size_t lengthAt_ = std::string::npos; // where the current part's text length is
};

// Hands the parts of `encoded` to `sink`; false, having handed what was sound, when a reader's
// encoding does not add up.
bool replayParts(std::string_view encoded, DocumentTextSink& sink);

} // namespace tessaly::reader
