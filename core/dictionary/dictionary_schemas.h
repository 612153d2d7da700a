#pragma once

#include "platform/storage/schema.h"

namespace ql {

// The record layouts and keys of the eight data files. Keys are listed in the
// order the file managers register them; the first key of a file is its primary
// key where the file has one.
const TableSchema& PasswordsSchema();      // "P_", table Pwd of QL_DATA.TPS
const TableSchema& UsersSchema();          // "U_", table Users of QL_DATA.TPS
const TableSchema& ConfigurationSchema();  // "CF", table Settings of QL_DATA.TPS
const TableSchema& LevelsSchema();         // "LEV", table Levels of ZDQMDATA.TPS
const TableSchema& ScriptPasteSchema();    // "SP_", QLOCK_S.TPS (not encrypted)
const TableSchema& WordsSchema();          // "W_", qlock_w.tps (its own password)
const TableSchema& SyncFileSchema();       // "SF_", a synchronisation file
const TableSchema& SyncSenderSchema();     // "SS_", the sender's cipher, in the same file
const TableSchema& SeefSchema();           // "EF", a sealed file

// Names of the files on disk, in the data folder.
inline constexpr const char* kMainDataFileName = "QL_DATA.TPS";
inline constexpr const char* kLevelsFileName = "ZDQMDATA.TPS";
inline constexpr const char* kScriptPasteFileName = "QLOCK_S.TPS";
inline constexpr const char* kWordsFileName = "qlock_w.tps";
inline constexpr const char* kDefaultSyncFileName = "quillock.syn";
inline constexpr const char* kDefaultSeefFileName = "SEEF";

// Widths of the memos bound by name for filters and report expressions.
inline constexpr size_t kMemoWidth = 10000;

// Version 11 adds the index that serves the URL tab's order.
inline constexpr int kPasswordsStructureVersion = 11;

// Registers the structure versions of the files (prefix, label, version) with the
// storage layer, in the program's order; Levels carries none. Once per process.
void RegisterDataFileVersions();

}  // namespace ql
