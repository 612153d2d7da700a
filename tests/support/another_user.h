#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace ql::testing {

// Whether `body` would run as a user whom file modes bind (not root, who may read and write
// any file whatever its mode).
inline bool ModesBindUs() {
    return ::geteuid() != 0;
}

// Gives `path` and everything under it to the user RunBoundByModes runs as, so that he can
// reach it; nothing to do when that is this process's own user.
inline bool GiveToModeBoundUser(const std::filesystem::path& path) {
    if (ModesBindUs()) {
        return true;
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        return false;
    }
    std::error_code error;
    bool given = ::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        given = ::lchown(it->path().c_str(), nobody->pw_uid, nobody->pw_gid) == 0 && given;
    }
    return given && !error;
}

// Runs `body` as a user whom file modes bind and returns what it returned. Run as root (as CI
// and this machine run the tests), it runs in a child process that has given up root for the
// user "nobody"; the child's answer comes back through a pipe. A child that cannot become that
// user, or dies, answers a text that says so.
inline std::string RunBoundByModes(const std::function<std::string()>& body) {
    if (ModesBindUs()) {
        return body();
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        return "(no user \"nobody\" to run as)";
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int channel[2];
    if (::pipe(channel) != 0) {
        return "(no pipe)";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string answer = "(could not become \"nobody\")";
        if (::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
            ::setresuid(uid, uid, uid) == 0 && ::geteuid() == uid) {
            answer = body();
        }
        const char* at = answer.data();
        size_t left = answer.size();
        while (left > 0) {
            const ssize_t written = ::write(channel[1], at, left);
            if (written <= 0) {
                break;
            }
            at += written;
            left -= size_t(written);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) {
        answer.append(buffer, size_t(got));
    }
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return "(the child running as \"nobody\" did not end normally)";
    }
    return answer;
}

}  // namespace ql::testing
