#pragma once

#include <filesystem>

namespace ql {

// A folder of the program's data files (a process normally has one). Files the user names
// for writing (an export, a synchronisation file to send, a restored file) are checked
// against it, so that none of them replaces a data file, whichever program holds it open.
void AddDataFolder(const std::filesystem::path& folder);

// Whether `target` is one of the data folders' own files: its data files (".TPS", in any
// case, with their journals) and settings files (".INI"). Compared by device and inode, so
// another spelling of the name, a link or a symbolic link to the file counts too, and so
// does a file only the other program has open. A target that does not exist is none; other
// files in the folder (an earlier export) are not the program's.
bool IsDataFolderFile(const std::filesystem::path& target);

// Why the data folder cannot serve, for the message at start; empty when it can. One of
// the program's files there that is no plain file (a folder, a named pipe that would make
// the open wait forever), a data file that cannot be written (read-only) or a folder that
// cannot be written (read-only, full) is told now rather than found out at the first write.
std::string DataFolderProblem(const std::filesystem::path& folder);

// The same check against any folder.
bool IsFileOfFolder(const std::filesystem::path& target, const std::filesystem::path& folder);

}  // namespace ql
