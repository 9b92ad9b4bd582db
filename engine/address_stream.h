#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace tessaly {

// Finds the addresses of a text that arrives in pieces (a file read block by block), with
// exactly the matches findAddresses gives on the whole text, while holding only one block and
// the unfinished run of address characters at its end.
//
// A byte that is neither an address character nor '@' ends every match and starts the search
// afresh, so the text up to the last such byte of a block is scanned on its own and the rest
// is carried over to the next block. Memory is therefore one block plus the longest run of
// address characters in the text.
class AddressStream {
public:
    explicit AddressStream(std::size_t blockSize = std::size_t {1} << 20);

    // Room for the next piece, at least one block long, right behind the carried bytes.
    std::span<char> space();
    // Takes the `count` bytes just written into space() and returns the addresses that are
    // now complete. The views stay valid until the next call.
    const std::vector<std::string_view>& commit(std::size_t count);
    // Ends the text and returns the addresses in the carried bytes.
    const std::vector<std::string_view>& finish();

private:
    std::size_t blockSize_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0; // the carried bytes, not yet scanned
    std::size_t end_ = 0;
    std::vector<std::string_view> found_;
};

} // namespace tessaly
