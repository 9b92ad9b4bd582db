#pragma once

#include "ui/services/dialog_services.h"

#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace tessaly {

inline constexpr std::string_view kOutOfMemoryPrompt
    = "There is not enough memory to finish this command.\r\rNothing was changed.";

// Runs one command of a window. A command that runs out of memory (or of threads) ends with a message
// instead of throwing through the event loop, which cannot carry exceptions; `undo` first puts
// back what the command had changed. Returns false when the command ran out of memory.
template<typename Command, typename Undo>
bool runCommandWithinMemory(DialogServices& dialogs, Command&& command, Undo&& undo)
{
    try {
        std::forward<Command>(command)();
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    } catch (const std::system_error&) {
        // No thread or other resource of the system to be had: the same shortage for the user.
    }
    std::forward<Undo>(undo)();
    Message message;
    message.prompt = std::string(kOutOfMemoryPrompt);
    message.title = "Out of memory";
    message.icon = MessageIcon::Exclamation;
    dialogs.showMessage(message);
    return false;
}

template<typename Command> bool runCommandWithinMemory(DialogServices& dialogs, Command&& command)
{
    return runCommandWithinMemory(dialogs, std::forward<Command>(command), [] {});
}

} // namespace tessaly
