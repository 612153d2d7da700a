/*
 * Keeps settings as key/value rows of the Configuration file, found by the key field through the
 * "CF:KEYDATATYPE" key, with one record buffer shared by every read and write. GetConfigValue and
 * PutConfigValue are the primitives; the number forms pass the text through a Record of the file's
 * schema. LoadSettings opens the file, seeds an empty one, writes the version, reads each setting
 * into Settings and repairs two values, all inside one transaction when Begin succeeds.
 */
#include "core/settings/settings_store.h"

#include "platform/runtime/message_service.h"

namespace ql {
namespace {

constexpr const char* kKeyField = "CF:DataType";
constexpr const char* kValueField = "CF:DataValue";
constexpr const char* kKey = "CF:KEYDATATYPE";

}  // namespace

SettingsStore::SettingsStore(FileManager& configuration)
    : file_(configuration), record_(configuration.NewRecord()) {}

// The key is read back from record_, so each caller sets the key in the buffer just before
// calling.
void SettingsStore::TellFailure(const char* what) {
    // The key as the row holds it, 40 characters wide.
    std::string storedKey = record_.Text(kKeyField);
    Messages().Show(QStringLiteral("Error!"),
                    QString::fromLatin1(what) + QString::fromStdString(storedKey) +
                        QStringLiteral(" - ") + QString::fromStdString(file_.LastError().message),
                    MessageIcon::Stop, MessageButtons::Ok);
}

std::string SettingsStore::GetConfigValue(std::string_view key) {
    record_.Clear();
    record_.SetText(kKeyField, key);
    // The fetch fills the value field of record_ from the row with that key.
    if (file_.FetchSilently(kKey, record_) == CompletionLevel::Benign) {
        return record_.Clipped(kValueField);
    }
    // A NotOpen failure gets one retry, taken only when Open(false) returns false, with the key
    // set again before the second fetch.
    if (file_.LastError().code == StorageErrorCode::NotOpen && !file_.Open(false)) {
        record_.SetText(kKeyField, key);
        if (file_.FetchSilently(kKey, record_) == CompletionLevel::Benign) {
            return record_.Clipped(kValueField);
        }
    }
    // A missing key is a normal blank with no message; any other error is shown with the key.
    if (file_.LastError().code != StorageErrorCode::RecordNotFound) {
        record_.Clear();
        record_.SetText(kKeyField, key);
        TellFailure("Error retrieving configuration information code ");
    }
    // Never whatever the buffer held before: a failed read is blank.
    record_.Clear();
    return {};
}

int64_t SettingsStore::GetConfigNumber(std::string_view key) {
    Record number(file_.schema());
    // A missing key gives blank text, and the number is what the value field's own numeric read
    // makes of it.
    number.SetText(kValueField, GetConfigValue(key));
    return number.Number(kValueField);
}

void SettingsStore::PutConfigValue(std::string_view value, std::string_view key) {
    record_.Clear();
    record_.SetText(kKeyField, key);
    bool ok;
    // A found row is updated, a missing one is added, and any other fetch error writes nothing and
    // is reported.
    if (file_.FetchSilently(kKey, record_) == CompletionLevel::Benign) {
        // A row that already holds the value is left alone: rewriting it would cost a write
        // synced to disk (at every start, for the version) and change nothing.
        Record changed = record_;
        // Comparing after SetText compares the value as the field stores it, not the raw argument.
        changed.SetText(kValueField, value);
        if (changed.Text(kValueField) == record_.Text(kValueField)) {
            return;
        }
        record_ = std::move(changed);
        ok = file_.UpdateRecordSilently(record_) == CompletionLevel::Benign;
    } else if (file_.LastError().code == StorageErrorCode::RecordNotFound) {
        // Rows added here carry no date: priming belongs to the forms.
        record_.Clear();
        record_.SetText(kKeyField, key);
        record_.SetText(kValueField, value);
        ok = file_.StorePrimedRecordSilently(record_) == CompletionLevel::Benign;
    } else {
        ok = false;
    }
    if (!ok) {
        record_.SetText(kKeyField, key);
        TellFailure("Error writing configuration information.  Code ");
    }
}

void SettingsStore::PutConfigNumber(int64_t value, std::string_view key) {
    PutConfigValue(std::to_string(value), key);
}

std::optional<int> StoredCipherType(SettingsStore& store) {
    const int64_t value = store.GetConfigNumber("EncType");
    // LastError still holds the result of the fetch made inside GetConfigNumber; a missing row
    // passes and gives the number read from its blank value.
    const StorageErrorCode read = store.file().LastError().code;
    if (read != StorageErrorCode::None && read != StorageErrorCode::RecordNotFound) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Run only on a file with no rows: QL_Skip starts at 1 and the rest at 0, and LoadSettings then
// repairs the 0 in QL_GD and QL_BS.
void MigrateIniSettings(SettingsStore& store) {
    store.PutConfigNumber(1, "QL_Skip");
    for (const char* key : {"QL_CI", "QL_IT", "QL_Tray", "QL_HC", "QL_GD", "QL_BS", "QL_MA"}) {
        store.PutConfigNumber(0, key);
    }
}

bool LoadSettings(SettingsStore& store, Settings& settings) {
    FileManager& file = store.file();
    if (OpenDataFile(file, true, false) != FileOpenResult::Opened) {
        return false;
    }
    // One transaction for the whole load, as buffered writing: the rows are written
    // together when the load ends.
    const bool batched = file.file().Begin();
    int64_t rows = 0;
    // A failed Count skips the seeding.
    if (file.file().Count(rows) && rows == 0) {
        MigrateIniSettings(store);
    }
    settings.version = kProgramVersion;
    store.PutConfigValue(settings.version, "QL_Version");

    settings.skipCopyPaste = static_cast<int>(store.GetConfigNumber("QL_Skip"));
    settings.clipboardClearSeconds = static_cast<int32_t>(store.GetConfigNumber("QL_CI"));
    settings.inactivityMinutes = static_cast<int32_t>(store.GetConfigNumber("QL_IT"));
    settings.tray = static_cast<int32_t>(store.GetConfigNumber("QL_Tray"));
    settings.hideClipboard = static_cast<int>(store.GetConfigNumber("QL_HC"));
    settings.dateFormat = store.GetConfigValue("DateFormat");
    settings.fontColour = store.GetConfigValue("FontColour");
    settings.fontStyle = store.GetConfigValue("FontStyle");
    settings.fontSize = store.GetConfigValue("FontSize");
    settings.fontType = store.GetConfigValue("FontType");
    settings.groupDelay = static_cast<int32_t>(store.GetConfigNumber("QL_GD"));
    // An EncType that could not be read becomes 0.
    settings.encType = StoredCipherType(store).value_or(0);

    // A QL_GD of 0 from seeding is raised to kLowestGroupDelay and written back.
    if (settings.groupDelay < kLowestGroupDelay) {
        settings.groupDelay = kLowestGroupDelay;
        store.PutConfigNumber(settings.groupDelay, "QL_GD");
    }
    settings.groupSize = static_cast<int>(store.GetConfigNumber("QL_BS"));
    // A group size of 0 gets the default, and monitoring at start is turned on with it, so QL_MA
    // then reads back as 1.
    if (settings.groupSize == 0) {
        settings.groupSize = kDefaultGroupSize;
        store.PutConfigNumber(settings.groupSize, "QL_BS");
        store.PutConfigNumber(1, "QL_MA");
    }
    settings.monitorAtStart = static_cast<int>(store.GetConfigNumber("QL_MA"));

    // Only a transaction that began is committed; a failed commit is rolled back and told, yet the
    // load still returns true with the values already read into settings.
    if (batched && !file.file().Commit()) {
        file.file().Rollback();
        Messages().Show(QStringLiteral("Error!"),
                        QStringLiteral("Error writing configuration information.  ") +
                            QString::fromStdString(file.LastError().message),
                        MessageIcon::Stop, MessageButtons::Ok);
    }
    return true;
}

}  // namespace ql
