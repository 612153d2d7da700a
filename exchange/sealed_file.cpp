/*
 * Seals a file with a password and opens it again, using libsodium: Argon2id turns the password
 * and a random salt into a key, and XChaCha20-Poly1305 secretstream encrypts the content in 64 KiB
 * pieces with the last one tagged final. A sealed file is a head (magic, salt, the two cost
 * numbers in little-endian order, the stream header) followed by the pieces. SealContent and
 * UnsealContent both go through RunPass, which opens the source, makes the target without
 * replacing anything and hands both descriptors to Seal or Unseal. Verifier strings use the same
 * fixed cost; two helpers pick a restore path and clear leftover work files.
 */
#include "exchange/sealed_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/login/password_hash_cost.h"

namespace ql {
namespace {

constexpr std::array<unsigned char, 8> kMagic = {'Q', 'L', 'S', 'E', 'A', 'L', '0', '1'};
// Every piece except the final one seals to exactly kPiece plus ABYTES bytes, which lets Unseal
// find the piece boundaries by reading that many bytes at a time.
constexpr size_t kPiece = 64 * 1024;
// With libsodium's sizes this is 8 + 16 + 8 + 8 + 24 = 64 bytes.
constexpr size_t kHeadSize = kMagic.size() + crypto_pwhash_SALTBYTES + 8 + 8 +
                             crypto_secretstream_xchacha20poly1305_HEADERBYTES;
// The key derivation's cost, the same for every content and verifier this program writes. A
// head or verifier asking for any other is not ours, and is refused before it can make us
// spend seconds and gigabytes finding that out.
constexpr uint64_t kOperations = kPasswordHashOperations;
constexpr uint64_t kMemory = kPasswordHashMemory;

bool SodiumReady() {
    // A function-local static runs sodium_init once, even across threads; a failed init is then
    // reported on every later call.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Least significant byte first: 0x0102 becomes 02 01 00 00 00 00 00 00.
void PutNumber(unsigned char* at, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

uint64_t GetNumber(const unsigned char* at) {
    uint64_t value = 0;
    // This reverses PutNumber by starting from the last, most significant byte.
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | at[i];
    }
    return value;
}

// Reads until the buffer is full or the file ends; the number of bytes, -1 on an error.
ssize_t ReadFull(int fd, unsigned char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        // On end of file the loop returns a short count; callers compare that count with the size
        // they asked for.
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool WriteFull(int fd, const unsigned char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, buffer + done, size - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

// A file descriptor closed on every path.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Closes now; false when the last writes did not reach the file.
    bool Close() {
        // fd_ is cleared before anything can fail, so the destructor never closes the descriptor a
        // second time.
        const int fd = fd_;
        fd_ = -1;
        return ::fsync(fd) == 0 && ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Bytes that may hold a key or the file's content: wiped when they are let go.
class Secret {
  public:
    explicit Secret(size_t size) : bytes_(size) {}
    // sodium_memzero is not removed by the optimizer the way a plain memset on dying memory can
    // be.
    ~Secret() { sodium_memzero(bytes_.data(), bytes_.size()); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    unsigned char* data() { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    // This swaps the vectors' storage without copying any bytes, so each buffer is still wiped by
    // whichever Secret owns it at the end.
    void Swap(Secret& other) { bytes_.swap(other.bytes_); }

  private:
    std::vector<unsigned char> bytes_;
};

bool DeriveKey(Secret& key, std::string_view password, const unsigned char* salt,
               uint64_t operations, uint64_t memory) {
    // crypto_pwhash fails, for example, when the memory cost cannot be allocated; the key length
    // is the secretstream key size.
    return crypto_pwhash(key.data(), key.size(), password.data(), password.size(), salt, operations,
                         static_cast<size_t>(memory), crypto_pwhash_ALG_ARGON2ID13) == 0;
}

int CreateNew(const std::filesystem::path& target) {
    // O_EXCL fails when anything already has the name, and O_NOFOLLOW refuses a symbolic link;
    // mode 0600 limits the file to its owner.
    return ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

SealOutcome Seal(int in, int out, std::string_view password) {
    std::array<unsigned char, kHeadSize> head{};
    std::memcpy(head.data(), kMagic.data(), kMagic.size());
    unsigned char* salt = head.data() + kMagic.size();
    // A fresh salt per file gives the same password a different key in every sealed file.
    randombytes_buf(salt, crypto_pwhash_SALTBYTES);
    const uint64_t operations = kOperations;
    const uint64_t memory = kMemory;
    PutNumber(salt + crypto_pwhash_SALTBYTES, operations);
    PutNumber(salt + crypto_pwhash_SALTBYTES + 8, memory);
    unsigned char* streamHeader = salt + crypto_pwhash_SALTBYTES + 16;

    crypto_secretstream_xchacha20poly1305_state state;
    {
        Secret key(crypto_secretstream_xchacha20poly1305_KEYBYTES);
        if (!DeriveKey(key, password, salt, operations, memory)) {
            return SealOutcome::ReadFailed;
        }
        // init_push fills the stream header inside head, so head can only be written after this
        // call.
        crypto_secretstream_xchacha20poly1305_init_push(&state, streamHeader, key.data());
    }
    if (!WriteFull(out, head.data(), head.size())) {
        return SealOutcome::WriteFailed;
    }
    // One piece is read ahead, so that the last one is known and marked final (an empty
    // file is one empty final piece).
    Secret current(kPiece), ahead(kPiece);
    std::vector<unsigned char> sealed(kPiece + crypto_secretstream_xchacha20poly1305_ABYTES);
    // Example of the read-ahead: for 100 KiB the first read gets 64 KiB and the look-ahead gets 36
    // KiB, so that piece is not last; after the swap, 36 KiB is less than a full piece, aheadSize
    // stays 0 and the piece goes out final. For exactly 64 KiB the look-ahead reads 0, so no empty
    // extra piece is written.
    ssize_t currentSize = ReadFull(in, current.data(), kPiece);
    while (true) {
        if (currentSize < 0) {
            return SealOutcome::ReadFailed;
        }
        ssize_t aheadSize = 0;
        if (static_cast<size_t>(currentSize) == kPiece) {
            aheadSize = ReadFull(in, ahead.data(), kPiece);
            if (aheadSize < 0) {
                return SealOutcome::ReadFailed;
            }
        }
        const bool last = aheadSize == 0;
        unsigned long long sealedSize = 0;
        crypto_secretstream_xchacha20poly1305_push(
            &state, sealed.data(), &sealedSize, current.data(),
            static_cast<unsigned long long>(currentSize), nullptr, 0,
            last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
        if (!WriteFull(out, sealed.data(), static_cast<size_t>(sealedSize))) {
            return SealOutcome::WriteFailed;
        }
        if (last) {
            break;
        }
        current.Swap(ahead);
        currentSize = aheadSize;
    }
    // The state holds key material.
    sodium_memzero(&state, sizeof state);
    return SealOutcome::Done;
}

SealOutcome Unseal(int in, int out, std::string_view password) {
    std::array<unsigned char, kHeadSize> head{};
    // A head that is short or has the wrong magic is reported as Damaged before any costly key
    // derivation.
    if (ReadFull(in, head.data(), head.size()) != static_cast<ssize_t>(head.size()) ||
        std::memcmp(head.data(), kMagic.data(), kMagic.size()) != 0) {
        return SealOutcome::Damaged;
    }
    const unsigned char* salt = head.data() + kMagic.size();
    const uint64_t operations = GetNumber(salt + crypto_pwhash_SALTBYTES);
    const uint64_t memory = GetNumber(salt + crypto_pwhash_SALTBYTES + 8);
    // The cost numbers are checked before DeriveKey, so a foreign head cannot make it spend time
    // or memory.
    if (operations != kOperations || memory != kMemory) {
        return SealOutcome::Damaged;
    }
    const unsigned char* streamHeader = salt + crypto_pwhash_SALTBYTES + 16;

    crypto_secretstream_xchacha20poly1305_state state;
    {
        Secret key(crypto_secretstream_xchacha20poly1305_KEYBYTES);
        if (!DeriveKey(key, password, salt, operations, memory)) {
            return SealOutcome::ReadFailed;
        }
        if (crypto_secretstream_xchacha20poly1305_init_pull(&state, streamHeader, key.data()) !=
            0) {
            return SealOutcome::Damaged;
        }
    }
    std::vector<unsigned char> sealed(kPiece + crypto_secretstream_xchacha20poly1305_ABYTES);
    Secret plain(kPiece);
    while (true) {
        // A full read is one non-final piece; the final piece may be shorter because the file ends
        // there.
        const ssize_t got = ReadFull(in, sealed.data(), sealed.size());
        if (got < 0) {
            return SealOutcome::ReadFailed;
        }
        // Ending before the final piece means the content was cut.
        if (got < static_cast<ssize_t>(crypto_secretstream_xchacha20poly1305_ABYTES)) {
            return SealOutcome::Damaged;
        }
        unsigned long long plainSize = 0;
        unsigned char tag = 0;
        // pull fails when the key is wrong or any byte was changed, so a wrong password also comes
        // back as Damaged.
        if (crypto_secretstream_xchacha20poly1305_pull(
                &state, plain.data(), &plainSize, &tag, sealed.data(),
                static_cast<unsigned long long>(got), nullptr, 0) != 0) {
            return SealOutcome::Damaged;
        }
        if (!WriteFull(out, plain.data(), static_cast<size_t>(plainSize))) {
            return SealOutcome::WriteFailed;
        }
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            // Nothing may follow the final piece.
            unsigned char extra = 0;
            // Reading anything at all after the final piece means bytes were appended.
            if (ReadFull(in, &extra, 1) != 0) {
                return SealOutcome::Damaged;
            }
            break;
        }
        // A short piece that is not tagged final means the file was cut in the middle.
        if (static_cast<size_t>(got) != sealed.size()) {
            return SealOutcome::Damaged;
        }
    }
    sodium_memzero(&state, sizeof state);
    return SealOutcome::Done;
}

using Pass = SealOutcome (*)(int in, int out, std::string_view password);

SealOutcome RunPass(Pass pass, const std::filesystem::path& source,
                    const std::filesystem::path& target, std::string_view password) {
    if (!SodiumReady()) {
        return SealOutcome::ReadFailed;
    }
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.ok()) {
        return SealOutcome::ReadFailed;
    }
    // The result is written as a file without a name, which gets one only when it is whole:
    // a run killed half-way leaves nothing anyone can read. A file system without such files
    // gets the named file, removed on failure.
    const std::filesystem::path parent =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    std::error_code error;
    // symlink_status also counts a dangling link as existing, so the target is refused whenever
    // its name is taken at all.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, error))) {
        return SealOutcome::WriteFailed;
    }
    // O_TMPFILE is a Linux open flag; it fails on file systems that do not support it, and then
    // the named path below is used.
    int fd = ::open(parent.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool anonymous = fd >= 0;
    if (!anonymous) {
        fd = CreateNew(target);
    }
    Descriptor out(fd);
    if (!out.ok()) {
        return SealOutcome::WriteFailed;
    }
    SealOutcome outcome = pass(in.get(), out.get(), password);
    // The fsync makes the content durable before the name appears. linkat through /proc/self/fd
    // with AT_SYMLINK_FOLLOW gives the unnamed file its name, and it fails with EEXIST if the name
    // was taken in the meantime.
    if (outcome == SealOutcome::Done && anonymous &&
        (::fsync(out.get()) != 0 ||
         ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(out.get())).c_str(), AT_FDCWD,
                  target.c_str(), AT_SYMLINK_FOLLOW) != 0)) {
        outcome = SealOutcome::WriteFailed;
    }
    // Close also runs fsync, so a late write error turns a finished pass into WriteFailed.
    if (!out.Close() && outcome == SealOutcome::Done) {
        outcome = SealOutcome::WriteFailed;
    }
    // A named file is ours to remove; a link refused (EEXIST) names someone else's.
    if (outcome != SealOutcome::Done && !anonymous) {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
    }
    return outcome;
}

}  // namespace

std::optional<std::string> MakeSealVerifier(std::string_view password) {
    if (!SodiumReady()) {
        return std::nullopt;
    }
    std::array<char, crypto_pwhash_STRBYTES> verifier{};
    // An empty view may have no bytes at all; libsodium wants a pointer either way.
    const char* bytes = password.empty() ? "" : password.data();
    // The verifier is a NUL-terminated text string that carries the algorithm, cost and salt along
    // with the hash, and it fits in STRBYTES.
    if (crypto_pwhash_str(verifier.data(), bytes, password.size(), kOperations, kMemory) != 0) {
        return std::nullopt;
    }
    return std::string(verifier.data());
}

bool SealVerifierMatches(std::string_view verifier, std::string_view password) {
    // A verifier of STRBYTES characters or more would leave no room for the terminator.
    if (!SodiumReady() || verifier.empty() || verifier.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    // Copying into a std::string supplies the terminator that the libsodium string functions need.
    const std::string stored(verifier);
    // A nonzero result means the string's cost differs from ours or cannot be parsed; it is
    // refused before the costly verify.
    if (crypto_pwhash_str_needs_rehash(stored.c_str(), kOperations, kMemory) != 0) {
        return false;
    }
    const char* bytes = password.empty() ? "" : password.data();
    return crypto_pwhash_str_verify(stored.c_str(), bytes, password.size()) == 0;
}

std::filesystem::path RestoreTarget(const std::filesystem::path& archive,
                                    std::string_view storedName) {
    // Only the part after the last slash or backslash is used, so "docs/notes.txt" restores as
    // notes.txt beside the archive.
    const size_t separator = storedName.find_last_of("/\\");
    std::string_view last =
        separator == std::string_view::npos ? storedName : storedName.substr(separator + 1);
    const std::filesystem::path folder = archive.parent_path();
    // A blank, "." or ".." name falls back to the archive's name without its last four characters:
    // "notes.bin" gives "notes". An archive name of four characters or fewer gives the folder
    // itself.
    if (last.empty() || last == "." || last == "..") {
        const std::string archiveName = archive.filename().string();
        return folder / archiveName.substr(0, archiveName.size() > 4 ? archiveName.size() - 4 : 0);
    }
    return folder / std::string(last);
}

void RemoveSealedFileLeftovers(const std::filesystem::path& folder,
                               const std::filesystem::path& keep) {
    std::error_code error;
    // With the error_code form a folder that cannot be read gives an empty range, so nothing is
    // removed and nothing is thrown.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // keep is matched by file name only, so an entry with keep's name in this folder is
        // skipped even though it carries a work-file prefix.
        if (entry.path().filename() == keep.filename()) {
            continue;
        }
        if (name.starts_with(".quillock-restore-") || name.starts_with(".quillock-open-")) {
            std::error_code ignored;
            // remove_all also clears an entry that is a folder.
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

SealOutcome SealContent(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::string_view password) {
    return RunPass(Seal, source, target, password);
}

SealOutcome UnsealContent(const std::filesystem::path& sealed, const std::filesystem::path& target,
                          std::string_view password) {
    return RunPass(Unseal, sealed, target, password);
}

}  // namespace ql
