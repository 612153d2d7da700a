#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace ql {

// Whole-file copies between a file on disk and a BLOB's bytes, of any size.

// Writes the bytes as the file's whole content: a new file with mode 0600 is written beside
// it and renamed into its place once complete, so a link there is replaced rather than
// followed and a failed write leaves the old file as it was. True only when every byte
// reached the file; otherwise errno tells why. Shows nothing: the caller reports.
bool BlobToFile(const std::filesystem::path& fileName, std::span<const uint8_t> blob);

// Reads the whole file into blob. Answers the number of bytes read (0 for an empty
// file), or nullopt when the file cannot be opened or read, and blob is then empty.
std::optional<std::size_t> FileToBlob(const std::filesystem::path& fileName,
                                      std::vector<uint8_t>& blob);

}  // namespace ql
