/*
 * Builds and replays the part-by-part text encoding. PartEncoder writes each part's name length,
 * its name and a zeroed 8-byte text length, then patches that length in place as text is appended.
 * replayParts walks the same layout back into a sink. Integers are copied raw, in the machine's
 * own byte order.
 */
#include "reader/part_text.h"

#include <cstdint>
#include <cstring>

namespace tessaly::reader {
namespace {

template<typename T> void put(std::string& out, T value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

template<typename T> bool get(std::string_view& in, T& value)
{
    if (in.size() < sizeof value)
        return false;
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return true;
}

} // namespace

void PartEncoder::beginPart(std::string_view name)
{
    put(encoded_, static_cast<std::uint32_t>(name.size()));
    encoded_.append(name);
    // The offset of the placeholder is kept so that every append to this part can grow it in
    // place: appending "ab" then "cde" leaves 5 there.
    lengthAt_ = encoded_.size();
    put(encoded_, std::uint64_t {0});
}

void PartEncoder::append(std::string_view text)
{
    if (lengthAt_ == std::string::npos)
        beginPart({}); // text before any part is the document's own
    std::uint64_t length = 0;
    std::memcpy(&length, encoded_.data() + lengthAt_, sizeof length);
    length += text.size();
    std::memcpy(encoded_.data() + lengthAt_, &length, sizeof length);
    encoded_.append(text);
}

bool replayParts(std::string_view encoded, DocumentTextSink& sink)
{
    while (!encoded.empty()) {
        std::uint32_t nameSize = 0;
        // The name must fit in what is left. A short header or an oversized length stops with
        // false, but the parts already handed to the sink stay handed.
        if (!get(encoded, nameSize) || nameSize > encoded.size())
            return false;
        sink.beginPart(encoded.substr(0, nameSize));
        encoded.remove_prefix(nameSize);
        std::uint64_t textSize = 0;
        if (!get(encoded, textSize) || textSize > encoded.size())
            return false;
        sink.append(encoded.substr(0, static_cast<std::size_t>(textSize)));
        encoded.remove_prefix(static_cast<std::size_t>(textSize));
    }
    return true;
}

} // namespace tessaly::reader
