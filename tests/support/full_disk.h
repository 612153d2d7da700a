/*
 * A test-only SQLite VFS that is the default VFS with a wrapper around each file. The constructor
 * registers a copy of SQLite's default VFS whose only change is xOpen. Open puts a small File
 * header in front of the real file's storage in the same block and gives it a method table whose
 * entries hand each call to the real file. Only Write looks at full_, so Fill and Free take effect
 * on the next write, even for files opened earlier through this layer. The callbacks get no
 * FullDisk pointer and reach their state through statics.
 */
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace ql::testing {

// A disk that can fill up: while it lives, the data files opened from then on are reached
// through a layer over SQLite's own file access that, once Fill() is called, refuses every
// write as SQLite's own does on a full disk (SQLITE_FULL, "database or disk is full").
// Everything else goes to the real files. One at a time.
class FullDisk {
  public:
    // The copied VFS keeps the real one's delete, access and other entries. szOsFile grows so that
    // the block SQLite allocates per file holds the File header and then the real file. The final
    // 1 makes this VFS the default, so connections that name no VFS use it.
    FullDisk() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "ql-full-disk";
        vfs_.szOsFile = int(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &Open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    // full_ is static, so clearing it here means the next FullDisk starts with writes allowed.
    ~FullDisk() {
        sqlite3_vfs_unregister(&vfs_);
        full_ = false;
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    void Fill() { full_ = true; }
    void Free() { full_ = false; }

  private:
    // base must come first: SQLite passes the block as a sqlite3_file*, and the callbacks cast
    // that pointer back to File*.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;  // the real file, right behind this
    };

    static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    // pMethods is set to null before the real open because SQLite calls xClose on a file whose
    // pMethods is non-null, even when xOpen failed. Starting from a copy of the real table keeps
    // its iVersion. The shared methods_ table is rebuilt at every open.
    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* own = reinterpret_cast<File*>(file);
        own->real = reinterpret_cast<sqlite3_file*>(own + 1);
        own->base.pMethods = nullptr;
        const int rc = real_->xOpen(real_, name, own->real, flags, outFlags);
        if (rc == SQLITE_OK && own->real->pMethods != nullptr) {
            methods_ = *own->real->pMethods;
            methods_.xClose = &Close;
            methods_.xRead = &Read;
            methods_.xWrite = &Write;
            methods_.xTruncate = &Truncate;
            methods_.xSync = &Sync;
            methods_.xFileSize = &FileSize;
            methods_.xLock = &Lock;
            methods_.xUnlock = &Unlock;
            methods_.xCheckReservedLock = &CheckReservedLock;
            methods_.xFileControl = &FileControl;
            methods_.xSectorSize = &SectorSize;
            methods_.xDeviceCharacteristics = &DeviceCharacteristics;
            methods_.xShmMap = &ShmMap;
            methods_.xShmLock = &ShmLock;
            methods_.xShmBarrier = &ShmBarrier;
            methods_.xShmUnmap = &ShmUnmap;
            methods_.xFetch = &Fetch;
            methods_.xUnfetch = &Unfetch;
            own->base.pMethods = &methods_;
        }
        return rc;
    }
    static int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
    static int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
        return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
    }
    // full_ is read on each call, so Free lets writes through again without reopening.
    static int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        return full_ ? SQLITE_FULL : Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
        return Real(f)->pMethods->xTruncate(Real(f), size);
    }
    static int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
    static int FileSize(sqlite3_file* f, sqlite3_int64* size) {
        return Real(f)->pMethods->xFileSize(Real(f), size);
    }
    static int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
    static int Unlock(sqlite3_file* f, int level) {
        return Real(f)->pMethods->xUnlock(Real(f), level);
    }
    static int CheckReservedLock(sqlite3_file* f, int* out) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
    }
    static int FileControl(sqlite3_file* f, int op, void* arg) {
        return Real(f)->pMethods->xFileControl(Real(f), op, arg);
    }
    static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) {
        return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
    }
    static int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
    }
    static int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
        return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
    static int ShmUnmap(sqlite3_file* f, int remove) {
        return Real(f)->pMethods->xShmUnmap(Real(f), remove);
    }
    static int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
    }
    static int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
        return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
    }

    // The real default VFS, taken when the constructor runs; every wrapper forwards to it.
    static inline sqlite3_vfs* real_ = nullptr;
    static inline sqlite3_io_methods methods_{};
    static inline std::atomic<bool> full_{false};
    // SQLite keeps a pointer to this struct while it is registered, which is why FullDisk cannot
    // be copied.
    sqlite3_vfs vfs_{};
};

}  // namespace ql::testing
