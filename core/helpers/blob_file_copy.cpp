#include "core/helpers/blob_file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace ql {

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    // Closes now so that a failing close (a write that never reached the disk) is
    // seen.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

}  // namespace

namespace {

bool WriteAll(FileDescriptor& file, std::span<const uint8_t> blob) {
    std::size_t written = 0;
    while (written < blob.size()) {
        const ssize_t n = ::write(file.get(), blob.data() + written, blob.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        written += std::size_t(n);
    }
    return ::fsync(file.get()) == 0 && file.Close();
}

}  // namespace

bool BlobToFile(const std::filesystem::path& fileName, std::span<const uint8_t> blob) {
    // Only a regular file (or a link, which is replaced, not followed) is written over: a
    // device or a folder in its place is no file to save into.
    struct stat info {};
    if (::lstat(fileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // The content goes into a new file of our own beside the target, which takes the
    // target's place only when every byte is there: a failure leaves the old file whole.
    std::string temporary = fileName.string() + ".XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) {
        return false;
    }
    if (WriteAll(file, blob) && ::rename(temporary.c_str(), fileName.c_str()) == 0) {
        return true;
    }
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return false;
}

std::optional<std::size_t> FileToBlob(const std::filesystem::path& fileName,
                                      std::vector<uint8_t>& blob) {
    blob.clear();
    FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    blob.reserve(std::size_t(info.st_size));
    // Read to the end rather than trusting the size: the file may change under
    // us.
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            blob.clear();
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        blob.insert(blob.end(), buffer, buffer + n);
    }
    return blob.size();
}

}  // namespace ql
