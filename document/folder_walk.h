#pragma once

#include <functional>
#include <string>

namespace tessaly {

// Calls `onFile` for every regular file under `folder`, depth first and in byte order of the
// names within each folder, so that a walk is repeatable. Symbolic links inside the folder
// are skipped, so a link cannot lead the walk in a circle or out of the folder. A folder that
// cannot be read is passed to `onError` with a reason, and the walk goes on with the rest.
void walkFolder(const std::string& folder, const std::function<void(const std::string& path)>& onFile,
    const std::function<void(const std::string& path, const std::string& reason)>& onError);

} // namespace tessaly
