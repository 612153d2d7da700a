#include "platform/storage/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <cctype>
#include <mutex>
#include <set>
#include <string>

namespace ql {
namespace {

std::mutex& FolderMutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<std::filesystem::path>& Folders() {
    static std::set<std::filesystem::path> folders;
    return folders;
}

// The extension of a file of the program in lower case (".tps", ".ini"), a journal counting
// as the file it belongs to.
std::string ProgramFileExtension(std::string name) {
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::string end(suffix);
        if (name.size() > end.size() &&
            name.compare(name.size() - end.size(), end.size(), end) == 0) {
            name.resize(name.size() - end.size());
            break;
        }
    }
    return std::filesystem::path(name).extension().string();
}

bool IsProgramFileName(const std::string& name) {
    const std::string extension = ProgramFileExtension(name);
    return extension == ".tps" || extension == ".ini";
}

}  // namespace

void AddDataFolder(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    std::lock_guard lock(FolderMutex());
    Folders().insert(error ? folder : absolute);
}

bool IsDataFolderFile(const std::filesystem::path& target) {
    std::set<std::filesystem::path> folders;
    {
        std::lock_guard lock(FolderMutex());
        folders = Folders();
    }
    for (const std::filesystem::path& folder : folders) {
        if (IsFileOfFolder(target, folder)) {
            return true;
        }
    }
    return false;
}

std::string DataFolderProblem(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!IsProgramFileName(name)) {
            continue;
        }
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) != 0) {
            return "the file \"" + name + "\" cannot be read: " + std::strerror(errno);
        }
        if (S_ISDIR(info.st_mode)) {
            return "\"" + name + "\" is a folder, not a data file";
        }
        if (S_ISFIFO(info.st_mode)) {
            return "\"" + name + "\" is a named pipe, not a data file";
        }
        if (!S_ISREG(info.st_mode)) {
            return "\"" + name + "\" is not a plain file";
        }
        // A data file is written in place, so one that cannot be written (read-only) would
        // open and then fail at the first save. Settings files are replaced whole, which the
        // folder's own check covers. Opening it is the test: permission bits do not tell
        // what an access list or a read-only mount allows.
        if (ProgramFileExtension(name) == ".tps") {
            const int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                return "the file \"" + name + "\" cannot be written: " + std::strerror(errno);
            }
            ::close(fd);
        }
    }
    if (error) {
        return "it cannot be read: " + error.message();
    }
    // Permission bits do not tell a read-only mount or a full disk: a file is made.
    std::string probe = (folder / ".quillock-write-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        return std::string("nothing can be written there: ") + std::strerror(errno);
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

bool IsFileOfFolder(const std::filesystem::path& target, const std::filesystem::path& folder) {
    struct stat wanted {};
    if (::stat(target.c_str(), &wanted) != 0) {
        return false;
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        struct stat info {};
        if (IsProgramFileName(entry.path().filename().string()) &&
            ::stat(entry.path().c_str(), &info) == 0 && info.st_dev == wanted.st_dev &&
            info.st_ino == wanted.st_ino) {
            return true;
        }
    }
    return false;
}

}  // namespace ql
