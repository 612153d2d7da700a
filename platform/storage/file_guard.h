#pragma once

namespace ql {

// Makes SQLite reach every data file opened from then on (by any connection of the process)
// through a thin layer over its own file access that keeps two promises SQLite alone does
// not:
// - An all-zero page read from inside an encrypted file is damage. SQLCipher takes such a
//   page for one read past the end and hands it over as blank, so a page the disk lost would
//   read back as NUL bytes without a word; here it is refused as a damaged page.
// - A key rebuild whose copy over the data file was cut off (the program died while writing
//   it) is finished before anything of the file is read: the first connection, in whatever
//   process, that takes the file's shared lock finishes the copy under the exclusive lock, so
//   no program reads or writes a half-written file.
// Idempotent; Database::Open calls it.
void GuardDataFiles();

}  // namespace ql
