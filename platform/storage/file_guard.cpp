#include "platform/storage/file_guard.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/storage/file_rebuild.h"

namespace ql {
namespace {

constexpr const char kPlainHeader[16] = "SQLite format 3";

struct GuardedFile {
    sqlite3_file base;
    sqlite3_file* real;  // SQLite's own file, right behind this
    const char* name;    // a main database file's full name (SQLite keeps it until close)
};

sqlite3_vfs* real = nullptr;
sqlite3_vfs guard{};
sqlite3_io_methods methods{};

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<GuardedFile*>(file)->real;
}

bool AllZero(const void* data, int amount) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::all_of(bytes, bytes + amount, [](unsigned char b) { return b == 0; });
}

int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    sqlite3_file* own = Real(file);
    const int rc = own->pMethods->xRead(own, data, amount, offset);
    // Only a whole page read from inside the file: a read past its end is SQLite's own
    // business (it comes back short and blank, and is meant to).
    if (rc != SQLITE_OK || reinterpret_cast<GuardedFile*>(file)->name == nullptr || amount < 512 ||
        offset % amount != 0 || !AllZero(data, amount)) {
        return rc;
    }
    // An encrypted page always carries its nonce and check; a plain file's page may be blank.
    char header[sizeof kPlainHeader] = {};
    const int headerRc = own->pMethods->xRead(own, header, sizeof header, 0);
    if (headerRc == SQLITE_OK && std::memcmp(header, kPlainHeader, sizeof header) == 0) {
        return rc;
    }
    return SQLITE_CORRUPT;
}

// Called with the shared lock just taken and a rebuilt copy beside the file: the copy was
// being written over the file when its program died (only then is it there while nobody holds
// the exclusive lock). It is finished under the exclusive lock, which no other program can
// hold meanwhile; while another reader holds the shared lock, this one steps back and SQLite
// tries again, so one of them finishes and the other finds the file whole.
int FinishCopy(sqlite3_file* own, const std::filesystem::path& file) {
    int rc = own->pMethods->xLock(own, SQLITE_LOCK_EXCLUSIVE);
    if (rc != SQLITE_OK) {
        own->pMethods->xUnlock(own, SQLITE_LOCK_NONE);
        return rc;
    }
    const StorageError error = CopyRebuiltOver(own, file);
    rc = own->pMethods->xUnlock(own, SQLITE_LOCK_SHARED);
    if (error) {
        own->pMethods->xUnlock(own, SQLITE_LOCK_NONE);
        return error.driverCode != 0 ? error.driverCode : SQLITE_IOERR;
    }
    return rc;
}

int Lock(sqlite3_file* file, int level) {
    sqlite3_file* own = Real(file);
    const int rc = own->pMethods->xLock(own, level);
    const char* name = reinterpret_cast<GuardedFile*>(file)->name;
    if (rc != SQLITE_OK || level != SQLITE_LOCK_SHARED || name == nullptr) {
        return rc;
    }
    std::error_code ec;
    if (!std::filesystem::exists(RebuiltPath(name), ec)) {
        return rc;
    }
    return FinishCopy(own, name);
}

int Close(sqlite3_file* f) {
    return Real(f)->pMethods->xClose(Real(f));
}
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Unlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int remove) {
    return Real(f)->pMethods->xShmUnmap(Real(f), remove);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* own = reinterpret_cast<GuardedFile*>(file);
    own->real = reinterpret_cast<sqlite3_file*>(own + 1);
    own->name = (flags & SQLITE_OPEN_MAIN_DB) != 0 ? name : nullptr;
    own->base.pMethods = nullptr;
    const int rc = real->xOpen(real, name, own->real, flags, outFlags);
    if (own->real->pMethods != nullptr) {
        // Every file of the real layer shares its methods' version and shape.
        methods.iVersion = std::min(own->real->pMethods->iVersion, 3);
        own->base.pMethods = &methods;
    }
    return rc;
}

}  // namespace

void GuardDataFiles() {
    static std::once_flag once;
    std::call_once(once, [] {
        real = sqlite3_vfs_find("unix");
        guard = *real;
        guard.zName = "ql-guard";
        guard.szOsFile = int(sizeof(GuardedFile)) + real->szOsFile;
        guard.xOpen = &Open;
        methods = sqlite3_io_methods{3,
                                     &Close,
                                     &Read,
                                     &Write,
                                     &Truncate,
                                     &Sync,
                                     &FileSize,
                                     &Lock,
                                     &Unlock,
                                     &CheckReservedLock,
                                     &FileControl,
                                     &SectorSize,
                                     &DeviceCharacteristics,
                                     &ShmMap,
                                     &ShmLock,
                                     &ShmBarrier,
                                     &ShmUnmap,
                                     &Fetch,
                                     &Unfetch};
        sqlite3_vfs_register(&guard, 1);
    });
}

}  // namespace ql
