/*
 * Builds the program's data dictionary: one file manager per declared data file, each with a maker
 * that can produce further independent copies, plus a relation manager per file linked into
 * parent, child and lookup relations. DictionaryFileManager adds per-file rules from FileRules to
 * the base FileManager: primed defaults, a forced level on checked records and one closed-range
 * field. Initialize declares the files, sets the password owner check and links relations in
 * ManagerOrder. Shutdown undoes that in the same order. A single process-wide Dictionary is
 * created by DictionaryInit and reached through DataDictionary.
 */
#include "core/dictionary/dictionary.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/storage/data_folder.h"

namespace ql {
namespace {

// What a file adds to the base file manager: the level a new record is primed with,
// the date a new settings row carries, the level a checked password record is stored
// with, and the one field whose value has a closed range.
struct FileRules {
    // Each pointer names a field by its schema name; nullptr means the file has no such rule.
    const char* primedLevel = nullptr;
    const char* primedDateAdded = nullptr;
    const char* checkedLevel = nullptr;
    const char* rangeField = nullptr;
    const char* rangeFieldText = nullptr;
    int64_t low = 0;
    int64_t high = 0;
    const char* rangeText = nullptr;
};

class DictionaryFileManager final : public FileManager {
  public:
    // rangeField_ is -1 when the file has no range field, so CheckFieldValue never matches it.
    DictionaryFileManager(const TableSchema& schema, QString errorText, bool createMissing,
                          FileRules rules, const Clock& clock)
        : FileManager(schema, std::move(errorText), createMissing),
          rules_(rules),
          clock_(clock),
          rangeField_(rules.rangeField != nullptr ? schema.FieldIndex(rules.rangeField) : -1) {}

    // Primed values are set before the base defaults run.
    void SetFieldDefaults(Record& record) const override {
        if (rules_.primedLevel != nullptr) {
            record.SetNumber(rules_.primedLevel, 4000);
        }
        if (rules_.primedDateAdded != nullptr) {
            record.SetNumber(rules_.primedDateAdded, clock_.Today());
        }
        FileManager::SetFieldDefaults(record);
    }

    CompletionLevel CheckFieldValue(Record& record, size_t field) override {
        CompletionLevel level = FileManager::CheckFieldValue(record, field);
        if (static_cast<int>(field) != rangeField_) {
            return level;
        }
        int64_t value = record.Number(field);
        // In range only counts when the base check also passed; e.g. SecondsToWait 50 that failed
        // the base check, or 250 that passed it, both report the range error "0 and 199".
        if (level == CompletionLevel::Benign && value >= rules_.low && value <= rules_.high) {
            return CompletionLevel::Benign;
        }
        errors().SetField(QString::fromLatin1(rules_.rangeFieldText));
        return ReportErrorMessage(kErrorRange, QString::fromLatin1(rules_.rangeText));
    }

    // Forces checkedLevel to 10000 before the base range check runs, so that value is what gets
    // checked and stored.
    CompletionLevel CheckFieldRange(Record& record) override {
        // A password record that passes a form's checks is stored with the highest level.
        if (rules_.checkedLevel != nullptr) {
            record.SetNumber(rules_.checkedLevel, 10000);
        }
        return FileManager::CheckFieldRange(record);
    }

  private:
    FileRules rules_;
    const Clock& clock_;
    int rangeField_;
};

// Positional: primed level, no date, checked level, then range field, its label, low, high and
// range text.
const FileRules kPasswordRules{
    "P_:Level", nullptr, "P_:Level", "P_:SecondsToWait", "Wait Before Sending",
    0,          199,     "0 and 199"};
const FileRules kSyncFileRules{"SF_:Level",           nullptr, nullptr, "SF_:SecondsToWait",
                               "Wait Before Sending", 0,       199,     "0 and 199"};
// Only primes the level; no range field and no forced level.
const FileRules kUsersRules{"U_:Level"};
const FileRules kConfigurationRules{nullptr, "CF:DateAdded"};
// Levels are checked to lie in 1..10000 but get no primed or forced level.
const FileRules kLevelsRules{nullptr, nullptr, nullptr, "LEV:Level",
                             "Level", 1,       10000,   "1 and 10000"};

// The order in which a program initialises its managers and shuts them down.
std::vector<DataFileId> ManagerOrder(DictionaryProgram program) {
    // The Monitor program declares neither Seef nor SyncFile, matching what Initialize skips for
    // it.
    if (program == DictionaryProgram::Monitor) {
        return {DataFileId::Users, DataFileId::Passwords,   DataFileId::Levels,
                DataFileId::Words, DataFileId::ScriptPaste, DataFileId::Configuration};
    }
    return {DataFileId::Users,         DataFileId::Seef,    DataFileId::Passwords,
            DataFileId::Levels,        DataFileId::Words,   DataFileId::ScriptPaste,
            DataFileId::Configuration, DataFileId::SyncFile};
}

// Function-local static, so the pointer exists from first use and is empty until DictionaryInit.
std::unique_ptr<Dictionary>& TheDictionary() {
    static std::unique_ptr<Dictionary> dictionary;
    return dictionary;
}

}  // namespace

std::string WordsFilePassword() {
    const char* value = std::getenv(kWordsKeySetting);
    // An unset or empty environment value falls back to kDefaultWordsKey.
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(kDefaultWordsKey);
}

Dictionary::Dictionary(DictionaryProgram program) : program_(program) {}

Dictionary::~Dictionary() {
    Shutdown();
}

FileManager& Dictionary::Access(DataFileId id) {
    // Files the program did not declare have a null slot, so access to them throws rather than
    // returning a null manager.
    if (!files_[Index(id)]) {
        throw std::logic_error("data file not declared in this program's dictionary");
    }
    return *files_[Index(id)];
}

// Each call builds a fresh manager, initialised like the shared one, that the caller owns alone.
std::unique_ptr<FileManager> Dictionary::Separate(DataFileId id) const {
    if (!makers_[Index(id)]) {
        throw std::logic_error("data file not declared in this program's dictionary");
    }
    return makers_[Index(id)]();
}

RelationManager& Dictionary::Relate(DataFileId id) {
    // Called only for its throw on an undeclared file.
    Access(id);
    return relations_[Index(id)];
}

void Dictionary::Initialize(ErrorManager& errors, const DataFileSettings& settings,
                            const Clock& clock) {
    // Any earlier declaration is torn down first, so Initialize can be called again.
    Shutdown();
    AddDataFolder(settings.folder);
    const bool monitor = program_ == DictionaryProgram::Monitor;
    auto make = [&](DataFileId id, const TableSchema& schema, const char* text, bool create,
                    const FileRules& rules, FileLocation location) {
        location.lockWaitMs = settings.lockWaitMs;
        // schema, clock and errors are captured by reference, so they must outlive every maker and
        // every manager Separate returns.
        makers_[Index(id)] = [&schema, text, create, rules, &clock, &errors, location] {
            auto file = std::make_unique<DictionaryFileManager>(schema, QString::fromUtf8(text),
                                                                create, rules, clock);
            file->Initialize(errors, location);
            return file;
        };
        // The shared manager is the maker's first product, so it and later copies start identical.
        files_[Index(id)] = makers_[Index(id)]();
    };
    const std::filesystem::path& folder = settings.folder;
    const std::filesystem::path main = folder / kMainDataFileName;
    // The Users table is created when missing in both programs: the first log-in
    // expects a table to add the first user to.
    make(DataFileId::Users, UsersSchema(), "User [Users]", true, kUsersRules,
         {main, settings.cipherKey, true});
    // Seef and SyncFile are declared only outside Monitor; their slots stay null there.
    if (!monitor) {
        make(DataFileId::Seef, SeefSchema(), "Secure Encrypted File [SEEF]", true, {},
             {settings.seefFile, settings.cipherKey, false});
    }
    make(DataFileId::Passwords, PasswordsSchema(), "Passwords [Passwords]", true, kPasswordRules,
         {main, settings.cipherKey, true});
    make(DataFileId::Levels, LevelsSchema(), "&Levels [Levels]", true, kLevelsRules,
         {folder / kLevelsFileName, settings.cipherKey, false});
    make(DataFileId::Words, WordsSchema(), "Password Generation Database [Words]", true, {},
         {folder / kWordsFileName, settings.wordsKey, false});
    make(DataFileId::ScriptPaste, ScriptPasteSchema(), "Send Setting Favorites [ScriptPaste]", true,
         {}, {folder / kScriptPasteFileName, std::string(), false});
    // The settings file is created by the settings loading, not by its manager.
    make(DataFileId::Configuration, ConfigurationSchema(), "Settings [Configuration]", false,
         kConfigurationRules, {main, settings.cipherKey, true});
    if (!monitor) {
        make(DataFileId::SyncFile, SyncFileSchema(), "Synchronization File [SyncFile]", true,
             kSyncFileRules, {settings.syncFile, settings.cipherKey, false});
    }

    // A password record belongs to its user: none is stored for a user who no longer exists
    // (deleted in the one program while a window of the other, or of the same, still showed
    // him).
    Access(DataFileId::Passwords)
        .SetOwner(Access(DataFileId::Users), "P_:User", "U_:Name", "U_:KEYNAME",
                  QStringLiteral("The user \"%1\" no longer exists."));

    // Relation managers in the program's order; each links its parents and children.
    for (DataFileId id : ManagerOrder(program_)) {
        // Relations link to array slots not yet initialised, e.g. Users to Passwords; that works
        // because relations_ elements never move.
        RelationManager& relation = relations_[Index(id)];
        relation.Initialize(Access(id), true);
        switch (id) {
            case DataFileId::Users:
                relation.LinkLookupFile(relations_[Index(DataFileId::Levels)]);
                relation.LinkChildFile(relations_[Index(DataFileId::Passwords)],
                                       RelationMode::Cascade, RelationMode::Cascade,
                                       "P_:KEYSERVICE");
                relation.AddLinkFieldPair("U_:Name", "P_:User");
                break;
            case DataFileId::Passwords:
                relation.LinkLookupFile(relations_[Index(DataFileId::Users)]);
                relation.LinkChildFile(relations_[Index(DataFileId::ScriptPaste)],
                                       RelationMode::None, RelationMode::None, "SP_:KEYPASTE");
                relation.AddLinkFieldPair("P_:Paste", "SP_:Paste");
                break;
            case DataFileId::Levels:
                // Levels cascades to users but is restricted the other way, linked by LEV:Level to
                // U_:Level.
                relation.LinkChildFile(relations_[Index(DataFileId::Users)], RelationMode::Cascade,
                                       RelationMode::Restrict, "U_:KEYLEVEL");
                relation.AddLinkFieldPair("LEV:Level", "U_:Level");
                break;
            case DataFileId::ScriptPaste:
                relation.LinkLookupFile(relations_[Index(DataFileId::Passwords)]);
                break;
            default:
                break;
        }
    }
}

void Dictionary::Shutdown() {
    // Relations are shut down in the same order they were set up, before any file they refer to is
    // destroyed.
    for (DataFileId id : ManagerOrder(program_)) {
        relations_[Index(id)].Shutdown();
    }
    for (auto& file : files_) {
        file.reset();
    }
    // Clearing the makers makes Separate throw after shutdown, as before initialisation.
    for (auto& maker : makers_) {
        maker = nullptr;
    }
}

void DictionaryInit(const DataFileSettings& settings, const Clock& clock,
                    DictionaryProgram program) {
    auto& dictionary = TheDictionary();
    // A dictionary from an earlier call is replaced and its destructor shuts it down.
    dictionary = std::make_unique<Dictionary>(program);
    dictionary->Initialize(GlobalErrorManager(), settings, clock);
}

void DictionaryShutdown() {
    TheDictionary().reset();
}

Dictionary& DataDictionary() {
    // Throws until DictionaryInit has run and again after DictionaryShutdown.
    if (!TheDictionary()) {
        throw std::logic_error("DataDictionary() before DictionaryInit");
    }
    return *TheDictionary();
}

}  // namespace ql
