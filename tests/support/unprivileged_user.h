#pragma once

#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaly::testing {

// The user that permission tests act as: "nobody" when the tests run as root, which may write
// any file, otherwise the user running them.
struct TestUser {
    uid_t uid;
    gid_t gid;
    bool isOtherThanRunner; // files can be handed to it with chown
};

inline TestUser unprivilegedUser()
{
    if (::geteuid() != 0)
        return {::geteuid(), ::getegid(), false};
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        return {65534, 65534, true};
    return {nobody->pw_uid, nobody->pw_gid, true};
}

// Runs `work` in a child process as unprivilegedUser() and returns the text it gave back, or
// std::nullopt when the child could not take that user's identity or did not finish.
inline std::optional<std::string> runAsUnprivilegedUser(const std::function<std::string()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const TestUser user = unprivilegedUser();
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(channel[0]);
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0
                || ::setresuid(user.uid, user.uid, user.uid) != 0))
            ::_exit(2);
        const std::string result = work();
        const char* data = result.data();
        std::size_t left = result.size();
        while (left > 0) {
            const ssize_t written = ::write(channel[1], data, left);
            if (written <= 0)
                ::_exit(3);
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return result;
}

} // namespace tessaly::testing
