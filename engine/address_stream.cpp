#include "engine/address_stream.h"

#include "engine/address_recognizer.h"

#include <cstring>

namespace tessaly {
namespace {

// Letters, digits, '-', '_', '.' and '@': the bytes a match can hold.
bool mayBeInAddress(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
        || byte == '-' || byte == '_' || byte == '.' || byte == '@';
}

} // namespace

AddressStream::AddressStream(std::size_t blockSize)
    : blockSize_(blockSize == 0 ? 1 : blockSize)
{
}

std::span<char> AddressStream::space()
{
    // The carried bytes move to the front only now, as the views last returned point into
    // the buffer.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (buffer_.size() < end_ + blockSize_)
        buffer_.resize(end_ + blockSize_);
    return {buffer_.data() + end_, blockSize_};
}

const std::vector<std::string_view>& AddressStream::commit(std::size_t count)
{
    end_ += count;
    std::size_t cut = end_;
    while (cut > begin_ && mayBeInAddress(buffer_[cut - 1]))
        --cut;
    // cut == begin_: the carried bytes and the new ones are one run, which waits for a
    // separator or the end.
    found_ = findAddresses(std::string_view(buffer_.data() + begin_, cut - begin_));
    begin_ = cut;
    return found_;
}

const std::vector<std::string_view>& AddressStream::finish()
{
    found_ = findAddresses(std::string_view(buffer_.data() + begin_, end_ - begin_));
    begin_ = end_;
    return found_;
}

} // namespace tessaly
