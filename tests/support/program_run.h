#pragma once

#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace tessaly::testing {

// Starts `program` with `arguments` in a child process, as a shell would run it, its standard
// input read from the file `in` and its output and errors written to the files `out` and `err`
// (null: left as the test's own). Returns the child, for the caller to wait for.
inline pid_t startProgram(const char* program, const std::vector<std::string>& arguments, const char* in,
    const char* out, const char* err)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    const auto redirect = [](const char* path, int flags, int target) {
        if (path != nullptr)
            ::dup2(::open(path, flags, 0600), target);
    };
    redirect(in, O_RDONLY, STDIN_FILENO);
    redirect(out, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    redirect(err, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
    std::vector<char*> argv {const_cast<char*>(program)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

} // namespace tessaly::testing
