#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

class ListPane;

// Splits list file bytes into entries. CR, LF and the pair CR LF each end one line; a line
// end at the very end adds no entry, and no bytes give no entries. Nothing is trimmed.
std::vector<std::string> splitListLines(std::string_view bytes);

// The bytes of a list file: every entry followed by CR LF, the last included.
std::string listFileBytes(const std::vector<std::string>& entries);

struct ListLoad {
    std::string error; // why the file could not be read; empty when it was
    std::size_t leftOut = 0; // lines that did not fit into the pane
    bool ok() const { return error.empty(); }
};

// Adds every line of the file at `path` to the pane, in file order, until the pane is full;
// the lines past that are counted, not added. Entries read before a read error stay.
ListLoad loadListFile(const std::string& path, ListPane& pane);

// Writes the pane's entries as a list file. The file is replaced only once it is complete,
// so a failure leaves an existing file as it was. Empty on success, otherwise the reason.
std::string saveListFile(const std::string& path, const ListPane& pane);

} // namespace tessaly
