#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

// The sealed content of a file: what goes into a sealed file's BLOB. The file is encrypted
// in pieces with a key derived from the sealing password (Argon2id over a random salt kept
// in the content's head), so a file of any size is sealed and restored without being held
// in memory, and a changed, cut or foreign content is detected before anything is kept.
//
// Layout: "QLSEAL01", the salt (16 bytes), the key derivation's operations and memory
// limits (8 bytes each, little-endian), the stream header (24 bytes), then the pieces,
// each at most 64 KiB of the file plus 17 bytes; the last piece is marked final.

// The password's verifier kept in `EF:Password` (an Argon2id string, never the password);
// nullopt when it cannot be made (out of memory).
std::optional<std::string> MakeSealVerifier(std::string_view password);
// Whether the password is the one the verifier was made from (compared in constant time).
bool SealVerifierMatches(std::string_view verifier, std::string_view password);

enum class SealOutcome {
    Done,
    ReadFailed,   // the source could not be read (or the key not derived)
    WriteFailed,  // the target could not be written
    Damaged,      // the sealed content is not whole, not ours, or not for this password
};

// Seals `source` into a new file `target` (mode 0600; an existing target is refused).
// On any failure the target is removed.
SealOutcome SealContent(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::string_view password);

// Where a sealed file is restored: the archive's own folder (the folder the user chose)
// under the last component of the name the archive stored, whichever separator it used. The
// stored name is the archive's to say, so it never chooses another folder; a name without a
// usable last component ("..", "dir/") gives the archive's name without its ".ENC".
std::filesystem::path RestoreTarget(const std::filesystem::path& archive,
                                    std::string_view storedName);

// Removes what restores and archive reads that were killed left in `folder`: the private
// ".quillock-restore-*" and ".quillock-open-*" folders beside a restored file or an archive;
// `keep` is the one the caller is using.
void RemoveSealedFileLeftovers(const std::filesystem::path& folder,
                               const std::filesystem::path& keep = {});

// Restores the sealed content `sealed` into a new file `target` (mode 0600; an existing
// target is refused). Only a whole, authentic content is kept: on any failure the target
// is removed.
SealOutcome UnsealContent(const std::filesystem::path& sealed, const std::filesystem::path& target,
                          std::string_view password);

}  // namespace ql
