/*
 * Gives the synchronisation tests two separate installations, each a temporary data folder with
 * its own dictionary, settings store and users but the same test cipher key, and a sync file on a
 * separate temporary medium. Installation adds password records with their password fields
 * enciphered through EncryptPassword, and reads them back per user, while Deciphered reverses the
 * enciphering for a record. SyncFixture runs CommandLineSync with Sync=Out or Sync=In arguments
 * against either installation and reads the messages and the sync file's records afterwards.
 */
#pragma once

// Two installations (data folders with their own dictionaries, the same cipher key) and a
// removable medium between them, for the synchronisation tests.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cipher/password_cipher.h"
#include "core/dictionary/dictionary_fixture.h"
#include "core/login/user_password.h"
#include "core/settings/settings_store.h"
#include "exchange/command_line_sync.h"
#include "exchange/sync_file.h"
#include "platform/cipherlib/cipher_lib.h"
#include "platform/storage/view.h"
#include "support/stored_user.h"

namespace ql::testing {

inline std::string Padded(const std::string& text) {
    // Pads to kCipherFieldSize with spaces; longer text is cut to that size.
    std::string padded = text;
    padded.resize(kCipherFieldSize, ' ');
    return padded;
}

struct Sample {
    std::string service;
    std::string name;
    std::string password;  // in plain text; stored enciphered
    // Default change date and time, matching the fixture's fake clock.
    int64_t date = 80000;
    int64_t time = 100;
    std::string url = {};
    std::string notes = {};
};

// One data folder with its own dictionary, as a second computer would have it.
class Installation {
  public:
    explicit Installation(const Clock& clock) {
        EXPECT_TRUE(dir_.isValid());
        // dir_ is declared first, so the temporary folder exists before the settings name paths
        // inside it.
        settings_.folder = dir_.path().toStdString();
        settings_.cipherKey = kTestCipherKey;
        settings_.syncFile = settings_.folder / "quillock.syn";
        settings_.seefFile = settings_.folder / "SEEF";
        settings_.lockWaitMs = 300;
        errors_.Initialize();
        dictionary_.Initialize(errors_, settings_, clock);
        EXPECT_EQ(dictionary_.Relate(DataFileId::Passwords).OpenWithRelated(),
                  CompletionLevel::Benign);
        // The settings a first start writes; the records here are enciphered with Blowfish.
        store_ = std::make_unique<SettingsStore>(dictionary_.Access(DataFileId::Configuration));
        Settings loaded;
        EXPECT_TRUE(LoadSettings(*store_, loaded));
        // Blowfish matches the cipher that Add and Deciphered use.
        SetCipher(cph::kBlowfish);
    }
    // The dictionary is shut down in the destructor body, before dir_ and the other members are
    // destroyed, so the temporary folder is removed only after its files are closed.
    ~Installation() { dictionary_.Shutdown(); }

    Dictionary& dictionary() { return dictionary_; }
    // The field cipher the installation's settings name.
    void SetCipher(int32_t encType) { store_->PutConfigNumber(encType, "EncType"); }
    std::filesystem::path Folder() const { return settings_.folder; }
    FileManager& Passwords() { return dictionary_.Access(DataFileId::Passwords); }

    void AddUser(const std::string& name, const std::string& password) {
        StoreUser(dictionary_.Access(DataFileId::Users), name, password);
    }

    void Add(const std::string& user, const Sample& sample) {
        Record record = Passwords().NewRecord();
        Passwords().ClearAndPrime(record);
        record.SetText("P_:User", user);
        record.SetText("P_:Service", sample.service);
        record.SetText("P_:Name", sample.name);
        record.SetText("P_:URL", sample.url);
        record.SetText("P_:Notes", sample.notes);
        record.SetNumber("P_:LastChangeDate", sample.date);
        record.SetNumber("P_:LastChangeTime", sample.time);
        PasswordFields fields;
        const std::string plain = Padded(sample.password);
        // The padded password fills the fixed-size field, and the confirm field gets the same
        // bytes, since both are enciphered together.
        std::copy(plain.begin(), plain.end(), fields.password.begin());
        fields.confirmPassword = fields.password;
        ASSERT_TRUE(
            EncryptPassword(kTestCipherKey, cph::kBlowfish, fields.password, fields.confirmPassword)
                .Succeeded());
        record.SetText("P_:Password", std::string(fields.password.begin(), fields.password.end()));
        record.SetText("P_:ConfirmPassword",
                       std::string(fields.confirmPassword.begin(), fields.confirmPassword.end()));
        ASSERT_EQ(Passwords().StorePrimedRecordSilently(record), CompletionLevel::Benign);
    }

    std::vector<Record> Records(const std::string& user) {
        View view(Passwords().file());
        view.SetOrderKey("P_:KEYSERVICE");
        // The key range holds the user, so the view yields only that user's records, ordered by
        // service, up to 1000 of them.
        view.SetRange("P_:KEYSERVICE", {user});
        std::vector<Record> rows;
        EXPECT_TRUE(view.First(1000, rows));
        return rows;
    }

    std::optional<Record> Find(const std::string& user, const std::string& service) {
        // Linear scan over the user's records; the first record whose clipped service matches is
        // returned.
        for (const Record& row : Records(user)) {
            if (row.Clipped("P_:Service") == service) {
                return row;
            }
        }
        return std::nullopt;
    }

  private:
    QTemporaryDir dir_;
    DataFileSettings settings_;
    ErrorManager errors_;
    Dictionary dictionary_;
    std::unique_ptr<SettingsStore> store_;
};

inline std::string Deciphered(const Record& record) {
    PasswordFields fields;
    const std::string stored = record.Text("P_:Password");
    std::copy(stored.begin(), stored.end(), fields.password.begin());
    fields.confirmPassword = fields.password;
    EXPECT_TRUE(
        DecryptPassword(kTestCipherKey, cph::kBlowfish, fields.password, fields.confirmPassword)
            .Succeeded());
    // ClipRight removes the trailing space padding that Padded added.
    return ClipRight(std::string(fields.password.begin(), fields.password.end()));
}

class SyncFixture : public ::testing::Test {
  protected:
    void SetUp() override { TestApplication(); }

    std::optional<int> Run(const QStringList& arguments, Installation& at) {
        // CommandLineSync returns no value in some cases; Send and Receive turn that into -1.
        return CommandLineSync(CommandLine(arguments), at.dictionary());
    }
    int Send(Installation& at, const QString& user, const QString& password) {
        return Run({"Sync=Out", "UserName=" + user, "Password=" + password, "File=" + file_}, at)
            .value_or(-1);
    }
    int Receive(Installation& at, const QString& user, const QString& password) {
        return Run({"Sync=In", "UserName=" + user, "Password=" + password, "File=" + file_}, at)
            .value_or(-1);
    }

    // (title, text) of every message shown so far.
    std::vector<std::pair<QString, QString>> Shown() const {
        std::vector<std::pair<QString, QString>> shown;
        for (const auto& message : messages_.Shown()) {
            shown.emplace_back(message.request.title, message.request.text);
        }
        return shown;
    }
    bool AnyShownContains(const QString& text) const {
        for (const auto& [title, body] : Shown()) {
            if (title.contains(text) || body.contains(text)) {
                return true;
            }
        }
        return false;
    }

    // The records of a synchronisation file (by default the one the runs name).
    std::vector<Record> FileRecords(Installation& at, const QString& file = {}) {
        FileManager& syncFile = at.dictionary().Access(DataFileId::SyncFile);
        EXPECT_TRUE(
            OpenSyncFileForReceive(syncFile, (file.isEmpty() ? file_ : file).toStdString()));
        View view(syncFile.file());
        view.SetOrderKey("SF_:KEYSERVICE");
        std::vector<Record> rows;
        EXPECT_TRUE(view.First(1000, rows));
        syncFile.Close();
        return rows;
    }

    QTemporaryDir media_;
    // file_ is initialised from media_, which works only because media_ is declared before it.
    QString file_ = media_.filePath("carry.SYN");
    ScriptedMessageService messages_;
    // Declared after messages_ so that the scripted service exists before it is installed for the
    // test.
    ScopedMessageService useMessages_{messages_};
    FakeClock clock_{80000, 100};
    // Both installations are declared after clock_ because their constructors take it.
    Installation a_{clock_};
    Installation b_{clock_};
};

}  // namespace ql::testing
