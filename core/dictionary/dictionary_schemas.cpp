/*
 * Builds the table layouts of the data files, each once, and hands them out by reference. Small
 * helpers turn a name and width into a FieldDef or a KeyDef, one Make function per table sets out
 * its fields and keys, and each public accessor keeps the result in a function-local static, so
 * the first call builds it and every later call returns that same object. Passwords and SyncFile
 * take the same field list and differ only in prefix, table name and keys.
 * RegisterDataFileVersions gives the storage layer each prefix's structure version, once per
 * process.
 */
#include "core/dictionary/dictionary_schemas.h"

#include <mutex>

#include "platform/storage/structure_registry.h"

namespace ql {
namespace {

// A text field of `size` bytes. Its last FieldDef member is false here and true only in Cipher,
// the form whose bytes are stored as they are.
FieldDef Text(std::string name, size_t size) {
    return {std::move(name), FieldType::String, size, false};
}

// Enciphered fields: any byte may occur, so they are stored as they are.
FieldDef Cipher(std::string name, size_t size) {
    return {std::move(name), FieldType::String, size, true};
}

// Long, Byte and Blob fields pass width 0. Only the text kinds (Text, Cipher, Memo) give a size.
FieldDef Long(std::string name) {
    return {std::move(name), FieldType::Long, 0, false};
}

FieldDef Byte(std::string name) {
    return {std::move(name), FieldType::Byte, 0, false};
}

// Every memo has the same width, kMemoWidth (10000).
FieldDef Memo(std::string name) {
    return {std::move(name), FieldType::Memo, kMemoWidth, false};
}

FieldDef Blob(std::string name) {
    return {std::move(name), FieldType::Blob, 0, false};
}

// Each named field becomes one key part, in the order given, so {"User", "Service", "Name"} sorts
// by User, then Service, then Name. autoNumber defaults to false. Only the ID keys of Passwords
// and SEEF set it.
KeyDef Key(std::string name, std::string description, std::vector<std::string> fields, bool unique,
           bool noCase, bool autoNumber = false) {
    KeyDef key;
    key.name = std::move(name);
    key.description = std::move(description);
    for (std::string& field : fields) {
        key.parts.push_back({std::move(field), false});
    }
    key.unique = unique;
    key.noCase = noCase;
    key.autoNumber = autoNumber;
    return key;
}

// Passwords and SyncFile share one layout under their own prefixes. The send
// settings (AUTOPASTE) are a group of the fields from Monitor to EncryptedFileName;
// a group is no column of its own.
std::vector<FieldDef> PasswordFields() {
    // Returns a fresh vector of twenty-five fields on each call, so Passwords and SyncFile each
    // build their own. Only Password and ConfirmPassword are Cipher fields.
    return {Long("ID"),
            Text("User", 128),
            Text("Service", 128),
            Text("URL", 255),
            Text("Name", 128),
            Cipher("Password", 128),
            Cipher("ConfirmPassword", 128),
            Long("ExpiryDate"),
            Long("ExpiryInterval"),
            Long("LastChangeDate"),
            Long("LastChangeTime"),
            Long("Level"),
            Byte("Monitor"),
            Byte("SecondsToWait"),
            Text("WindowTitleToLocate", 100),
            Text("WindowContents", 40),
            Long("DoNotRepeatSeconds"),
            Text("Paste", 255),
            Byte("DirectSend"),
            Text("StartType", 20),
            Text("FileName", 255),
            Text("EncryptedFileName", 255),
            Memo("Notes"),
            Memo("MoreNotes"),
            Blob("EncryptedFile")};
}

TableSchema MakePasswords() {
    // The third member is the table name that DiskName appends ("QL_DATA.TPS!Pwd"). Keys start
    // empty and are set below in registration order. The first, the auto-numbered unique ID, is
    // the key RestorePosition reads records again by.
    TableSchema schema{"Passwords", "P_", "Pwd", PasswordFields(), {}};
    // KEYSERVICE and KEYNAME are both unique and ignore case, so a second row with the same User,
    // Service and Name is refused even when only the letter case differs. The URL key is neither
    // unique nor case-free.
    schema.keys = {
        Key("P_:KEYID", "Unique ID", {"ID"}, true, false, true),
        Key("P_:KEYSERVICE", "Service", {"User", "Service", "Name"}, true, true),
        Key("P_:KEYNAME", "Name", {"User", "Name", "Service"}, true, true),
        Key("P_:KEYURL", "URL", {"User", "URL", "Name"}, false, false),
        Key("P_:KEYPASSWORD", "Password", {"Password", "Name", "Service"}, false, true),
        Key("P_:KEYMONITOR", "Monitor", {"User", "Monitor", "Service"}, false, true),
        Key("P_:KEYDATECHANGED", "Last Changed",
            {"User", "LastChangeDate", "LastChangeTime", "Service"}, false, true),
        Key("P_:KEYEXPIRYDATE", "Expiry Date", {"User", "ExpiryDate", "Service"}, false, true),
        Key("P_:KEYLEVEL", "Level", {"Level", "Service"}, false, true),
    };
    // The URL tab orders without regard to case (its locator ignores case), which the
    // case-sensitive URL key cannot serve.
    schema.orderIndexes = {
        Key("P_:ORDERURL", "URL", {"User", "URL", "Name"}, false, true),
    };
    return schema;
}

TableSchema MakeSyncFile() {
    // SyncFile has no ID key, so its first key, the unique case-free Service key, is the one
    // RestorePosition reads by.
    TableSchema schema{"SyncFile", "SF_", "SyncFile", PasswordFields(), {}};
    schema.keys = {
        Key("SF_:KEYSERVICE", "Service", {"User", "Service", "Name"}, true, true),
        Key("SF_:KEYDATECHANGED", "SF_:KeyDateChanged",
            {"User", "LastChangeDate", "LastChangeTime", "Service"}, false, true),
    };
    return schema;
}

// The second table of a synchronisation file: one row saying how the sender's password fields
// are enciphered, so that a receiver under another cipher refuses the file before merging.
// Files written before it was added have no such table.
TableSchema MakeSyncSender() {
    // One Byte ID and one Long EncType. The unique ID key allows a single row per ID value.
    TableSchema schema{"SyncSender", "SS_", "SyncSender", {Byte("ID"), Long("EncType")}, {}};
    schema.keys = {Key("SS_:KEYID", "ID", {"ID"}, true, false)};
    return schema;
}

TableSchema MakeUsers() {
    // The fields are given inline. Users keep a plain Text password, not a Cipher field.
    TableSchema schema{
        "Users",
        "U_",
        "Users",
        {Text("Name", 128), Text("Password", 128), Text("ConfirmPassword", 128),
         Long("LastDateChanged"), Long("LastTimeChanged"), Long("Level"), Text("Notes", 2048),
         Byte("ShowPasswords"), Long("PasswordSize"), Text("PasswordType", 20),
         Text("ConcatenationType", 20), Text("LastNameUsed", 60)},
        {}};
    // A user name is unique whatever its case. Level is an ordering key only, with Name breaking
    // ties.
    schema.keys = {
        Key("U_:KEYNAME", "Name", {"Name"}, true, true),
        Key("U_:KEYLEVEL", "Level", {"Level", "Name"}, false, true),
    };
    return schema;
}

TableSchema MakeConfiguration() {
    TableSchema schema{"Configuration",
                       "CF",
                       "Settings",
                       {Text("DataType", 40), Text("DataValue", 255), Long("DateAdded")},
                       {}};
    // One unique case-free key on DataType, so each setting name is stored once regardless of
    // letter case.
    schema.keys = {Key("CF:KEYDATATYPE", "Data Type", {"DataType"}, true, true)};
    return schema;
}

TableSchema MakeLevels() {
    TableSchema schema{
        "Levels", "LEV", "Levels", {Long("Level"), Text("LevelDescription", 40)}, {}};
    // Both the level number and its description must be unique. The description is compared
    // without regard to case.
    schema.keys = {
        Key("LEV:K_LEVEL", "Level", {"Level"}, true, false),
        Key("LEV:K_DESCRIPTION", "Description", {"LevelDescription"}, true, true),
    };
    return schema;
}

TableSchema MakeScriptPaste() {
    TableSchema schema{"ScriptPaste", "SP_", "ScriptPaste", {Text("Paste", 512)}, {}};
    // The paste key is unique but case-sensitive, so two texts differing only in case may both be
    // stored.
    schema.keys = {Key("SP_:KEYPASTE", "Text to Send", {"Paste"}, true, false)};
    return schema;
}

TableSchema MakeWords() {
    // Each word is stored once, whatever its case.
    TableSchema schema{"Words", "W_", "Words", {Text("Word", 20)}, {}};
    schema.keys = {Key("W_:KEYWORD", "W_:KeyWord", {"Word"}, true, true)};
    return schema;
}

TableSchema MakeSeef() {
    TableSchema schema{"SEEF",
                       "EF",
                       "SEEF",
                       {Byte("ID"), Text("Password", 128), Text("Description", 80),
                        Text("OriginalFileName", 255), Blob("Binary")},
                       {}};
    // The SEEF ID is auto-numbered. File names and descriptions may repeat, since their keys are
    // not unique.
    schema.keys = {
        Key("EF:K_ID", "ID", {"ID"}, true, false, true),
        Key("EF:K_FILENAME", "Filename", {"OriginalFileName"}, false, true),
        Key("EF:K_DESCRIPTION", "Description", {"Description"}, false, true),
    };
    return schema;
}

}  // namespace

// A function-local static is initialised on the first call, and the language makes that first
// initialisation thread-safe. Every later call returns the same object, so references kept by file
// managers stay valid for the rest of the process.
const TableSchema& PasswordsSchema() {
    static const TableSchema schema = MakePasswords();
    return schema;
}

const TableSchema& UsersSchema() {
    static const TableSchema schema = MakeUsers();
    return schema;
}

const TableSchema& ConfigurationSchema() {
    static const TableSchema schema = MakeConfiguration();
    return schema;
}

const TableSchema& LevelsSchema() {
    static const TableSchema schema = MakeLevels();
    return schema;
}

const TableSchema& ScriptPasteSchema() {
    static const TableSchema schema = MakeScriptPaste();
    return schema;
}

const TableSchema& WordsSchema() {
    static const TableSchema schema = MakeWords();
    return schema;
}

const TableSchema& SyncFileSchema() {
    static const TableSchema schema = MakeSyncFile();
    return schema;
}

const TableSchema& SyncSenderSchema() {
    static const TableSchema schema = MakeSyncSender();
    return schema;
}

const TableSchema& SeefSchema() {
    static const TableSchema schema = MakeSeef();
    return schema;
}

// std::call_once runs the body once. A later call returns at once, and a concurrent call waits
// until the first finishes.
void RegisterDataFileVersions() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterStructureVersion("CF", "Configuration", 10);
        RegisterStructureVersion("P_", "Passwords", kPasswordsStructureVersion);
        RegisterStructureVersion("EF", "SEEF", 3);
        RegisterStructureVersion("SP_", "ScriptPaste", 2);
        RegisterStructureVersion("SF_", "SyncFile", 11);
        RegisterStructureVersion("SS_", "SyncSender", 1);
        RegisterStructureVersion("U_", "Users", 10);
        RegisterStructureVersion("W_", "Words", 0);
    });
}

}  // namespace ql
