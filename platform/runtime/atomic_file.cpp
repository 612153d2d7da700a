/*
 * Replaces a file's contents so that the target path names either the old file or the complete new
 * one. The bytes go to a hidden temporary file in the same folder and are flushed to disk; the
 * temporary is then renamed over the target, and the folder is flushed. A failing step removes the
 * temporary and returns false, putting the step and the system error into *error when it is given.
 */
#include "platform/runtime/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace ql {
namespace {

bool Fail(QString* error, const QString& what, int err) {
    if (error != nullptr) {
        *error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(err)));
    }
    return false;
}

// Short writes are continued from where they stopped, and a write interrupted by a signal is
// retried.
bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         bool ownerOnly) {
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    // The temporary goes beside the target because rename replaces in one step only within one
    // file system. mkstemp replaces the XXXXXX.
    QByteArray temp = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";

    // The new file is owner-only (read and write) unless ownerOnly is false and an old file
    // exists; in that case it keeps the old file's permission bits, including the special ones in
    // 07777.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat old {};
    if (!ownerOnly && ::stat(target.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    }

    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return Fail(error, QStringLiteral("cannot create a temporary file beside %1").arg(path),
                    errno);
    }
    auto abandon = [&](const QString& what) {
        // errno is saved before close and unlink can overwrite it.
        const int err = errno;
        ::close(fd);
        ::unlink(temp.constData());
        return Fail(error, what, err);
    };
    if (::fchmod(fd, mode) != 0) {
        return abandon(QStringLiteral("cannot set the permissions of %1").arg(path));
    }
    if (!WriteAll(fd, bytes)) {
        return abandon(QStringLiteral("cannot write %1").arg(path));
    }
    if (::fsync(fd) != 0) {
        return abandon(QStringLiteral("cannot flush %1 to disk").arg(path));
    }
    // close can report a write that failed late, so its error fails the whole call.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return Fail(error, QStringLiteral("cannot write %1").arg(path), err);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return Fail(error, QStringLiteral("cannot replace %1").arg(path), err);
    }
    // The rename itself only survives a crash once the folder is on disk too.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    // If the folder cannot be opened, its flush is skipped and the call still succeeds.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace ql
