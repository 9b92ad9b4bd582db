#include "ui/command_line.h"

#include <filesystem>
#include <system_error>

namespace tessaly {
namespace {

// A relative name is taken from the folder the program was started in, and shown in full as a
// file dialog would give it. std::filesystem works on the bytes of a name, whatever they are.
std::string fullPathOf(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(name, error);
    if (error)
        return name; // the current folder is gone: the name as it was given fails to open as such
    return full.lexically_normal().string();
}

} // namespace

std::optional<std::string> documentToOpen(const std::vector<std::string>& arguments)
{
    // The first argument is the program itself.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            if (i + 1 < arguments.size())
                return fullPathOf(arguments[i + 1]);
            return std::nullopt;
        }
        if (!argument.starts_with('-') && !argument.empty())
            return fullPathOf(argument);
    }
    return std::nullopt;
}

} // namespace tessaly
