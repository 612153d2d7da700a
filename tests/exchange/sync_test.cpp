// Synchronisation between two real data folders: a file sent from installation A is
// received into installation B through the command-line runs, on real encrypted files.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/cipher/password_cipher.h"
#include "core/dictionary/dictionary_fixture.h"
#include "core/login/user_password.h"
#include "exchange/command_line_sync.h"
#include "exchange/sync_file.h"
#include "platform/cipherlib/cipher_lib.h"
#include "platform/storage/view.h"

namespace ql::testing {
namespace {

std::string Padded(const std::string& text) {
    std::string padded = text;
    padded.resize(kCipherFieldSize, ' ');
    return padded;
}

struct Sample {
    std::string service;
    std::string name;
    std::string password;  // in plain text; stored enciphered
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
        settings_.folder = dir_.path().toStdString();
        settings_.cipherKey = kTestCipherKey;
        settings_.syncFile = settings_.folder / "quillock.syn";
        settings_.seefFile = settings_.folder / "SEEF";
        settings_.lockWaitMs = 300;
        errors_.Initialize();
        dictionary_.Initialize(errors_, settings_, clock);
        EXPECT_EQ(dictionary_.Relate(DataFileId::Passwords).OpenWithRelated(),
                  CompletionLevel::Benign);
    }
    ~Installation() { dictionary_.Shutdown(); }

    Dictionary& dictionary() { return dictionary_; }
    std::filesystem::path Folder() const { return settings_.folder; }
    FileManager& Passwords() { return dictionary_.Access(DataFileId::Passwords); }

    void AddUser(const std::string& name, const std::string& password) {
        FileManager& users = dictionary_.Access(DataFileId::Users);
        Record user = users.NewRecord();
        users.ClearAndPrime(user);
        user.SetText("U_:Name", name);
        if (password.empty()) {
            SetNoPassword(user);
        } else {
            ASSERT_TRUE(SetUserPassword(user, password));
        }
        ASSERT_EQ(users.StorePrimedRecordSilently(user), CompletionLevel::Benign);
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
        view.SetRange("P_:KEYSERVICE", {user});
        std::vector<Record> rows;
        EXPECT_TRUE(view.First(1000, rows));
        return rows;
    }

    std::optional<Record> Find(const std::string& user, const std::string& service) {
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
};

std::string Deciphered(const Record& record) {
    PasswordFields fields;
    const std::string stored = record.Text("P_:Password");
    std::copy(stored.begin(), stored.end(), fields.password.begin());
    fields.confirmPassword = fields.password;
    EXPECT_TRUE(
        DecryptPassword(kTestCipherKey, cph::kBlowfish, fields.password, fields.confirmPassword)
            .Succeeded());
    return ClipRight(std::string(fields.password.begin(), fields.password.end()));
}

class SyncTest : public ::testing::Test {
  protected:
    void SetUp() override { TestApplication(); }

    std::optional<int> Run(const QStringList& arguments, Installation& at) {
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

    // The records of the synchronisation file, read by a dictionary of its own.
    std::vector<Record> FileRecords(Installation& at) {
        FileManager& syncFile = at.dictionary().Access(DataFileId::SyncFile);
        EXPECT_TRUE(OpenSyncFileForReceive(syncFile, file_.toStdString()));
        View view(syncFile.file());
        view.SetOrderKey("SF_:KEYSERVICE");
        std::vector<Record> rows;
        EXPECT_TRUE(view.First(1000, rows));
        syncFile.Close();
        return rows;
    }

    QTemporaryDir media_;
    QString file_ = media_.filePath("carry.SYN");
    ScriptedMessageService messages_;
    ScopedMessageService useMessages_{messages_};
    FakeClock clock_{80000, 100};
    Installation a_{clock_};
    Installation b_{clock_};
};

TEST_F(SyncTest, ReceiveAddsNewUpdatesOlderAndKeepsNewerRecords) {
    a_.AddUser("Ann", "s3cret");
    b_.AddUser("Ann", "s3cret");  // same password, hashed with another salt
    a_.Add("Ann", {"Bank", "ann", "bank-pw", 80001, 500, "https://bank", "branch 12"});
    a_.Add("Ann", {"Mail", "ann", "mail-new", 80002, 100, "https://mail/new"});
    a_.Add("Ann", {"Shop", "ann", "shop-old", 80000, 100, "https://shop/old"});
    a_.Add("Ann", {"Wiki", "ann", "wiki-a", 80003, 700, "https://wiki/a"});
    a_.Add("Bob", {"Other", "bob", "not-ann", 80009, 100});
    // Numbers differ between the installations: here 1 and 2 are taken by records that are
    // not in the file, while the sender's Bank is 1 and its Mail 2.
    b_.Add("Ann", {"Shared", "x", "filler", 1, 1});
    b_.Add("Ann", {"Home", "ann", "home-pw", 80000, 100});
    b_.Add("Ann", {"MAIL", "ANN", "mail-old", 80001, 9999, "https://mail/old"});
    b_.Add("Ann", {"Shop", "ann", "shop-new", 80001, 100, "https://shop/new"});
    b_.Add("Ann", {"Wiki", "ann", "wiki-b", 80003, 700, "https://wiki/b"});

    ASSERT_EQ(Send(a_, "Ann", "s3cret"), 0);
    const std::vector<Record> sent = FileRecords(a_);
    ASSERT_EQ(sent.size(), 4U);  // Ann's only
    for (const Record& record : sent) {
        const std::string verifier = record.Clipped("SF_:User");
        EXPECT_EQ(verifier.rfind("$argon2id$", 0), 0U) << verifier;
        EXPECT_EQ(verifier.find("s3cret"), std::string::npos);
    }
    EXPECT_EQ(Shown().back(),
              std::pair(QString("Done"), QString("Records added to the synchonization file:  4")));

    const int64_t mailId = b_.Find("Ann", "MAIL")->Number("P_:ID");
    ASSERT_EQ(Receive(b_, "ann", "s3cret"), 0);  // the user's name in any case
    EXPECT_EQ(Shown().back(),
              std::pair(QString("Done"), QString("Records added:  1||Records updated:  1")));

    const std::optional<Record> bank = b_.Find("Ann", "Bank");
    ASSERT_TRUE(bank);
    EXPECT_EQ(Deciphered(*bank), "bank-pw");
    EXPECT_EQ(bank->Clipped("P_:Notes"), "branch 12");
    EXPECT_EQ(bank->Number("P_:LastChangeDate"), 80001);
    EXPECT_EQ(bank->Number("P_:ID"), 6);  // numbered anew here
    // The name and service matched in another case: the record is replaced by the newer one
    // and keeps its own number.
    const std::optional<Record> mail = b_.Find("Ann", "Mail");
    ASSERT_TRUE(mail);
    EXPECT_EQ(Deciphered(*mail), "mail-new");
    EXPECT_EQ(mail->Clipped("P_:URL"), "https://mail/new");
    EXPECT_EQ(mail->Number("P_:ID"), mailId);
    EXPECT_EQ(Deciphered(*b_.Find("Ann", "Shop")), "shop-new");  // newer here: kept
    EXPECT_EQ(Deciphered(*b_.Find("Ann", "Wiki")), "wiki-b");    // same stamp: kept
    EXPECT_EQ(Deciphered(*b_.Find("Ann", "Home")), "home-pw");   // not in the file: kept
    EXPECT_EQ(b_.Records("Ann").size(), 6U);
    EXPECT_EQ(Deciphered(*b_.Find("Ann", "Shared")), "filler");
    EXPECT_TRUE(b_.Records("Bob").empty());

    // The same file again changes nothing and tells nothing.
    const size_t shownBefore = Shown().size();
    ASSERT_EQ(Receive(b_, "Ann", "s3cret"), 0);
    EXPECT_EQ(Shown().size(), shownBefore);
    EXPECT_EQ(b_.Records("Ann").size(), 6U);
}

TEST_F(SyncTest, SendingReplacesAnExistingFile) {
    a_.AddUser("Ann", "s3cret");
    a_.Add("Ann", {"Bank", "ann", "bank-pw"});
    a_.Add("Ann", {"Mail", "ann", "mail-pw"});
    ASSERT_EQ(Send(a_, "Ann", "s3cret"), 0);
    Record mail = *a_.Find("Ann", "Mail");
    ASSERT_EQ(a_.Passwords().DeleteRecordSilently(mail), CompletionLevel::Benign);
    ASSERT_EQ(Send(a_, "Ann", "s3cret"), 0);
    EXPECT_EQ(FileRecords(a_).size(), 1U);
}

TEST_F(SyncTest, ReceiverWithAnotherPasswordMergesNothing) {
    a_.AddUser("Ann", "s3cret");
    b_.AddUser("Ann", "different");
    a_.Add("Ann", {"Bank", "ann", "bank-pw"});
    ASSERT_EQ(Send(a_, "Ann", "s3cret"), 0);

    EXPECT_EQ(Receive(b_, "Ann", "different"), 1);
    EXPECT_EQ(Shown().back().first, "Password mismatch");
    EXPECT_EQ(Shown().back().second,
              "The user receiving the synchronization file must have the same password as the "
              "user that created the file.");
    EXPECT_TRUE(b_.Records("Ann").empty());
}

TEST_F(SyncTest, WrongPasswordOnTheCommandLineIsRefusedUnshown) {
    a_.AddUser("Ann", "s3cret");
    b_.AddUser("Ann", "s3cret");
    a_.Add("Ann", {"Bank", "ann", "bank-pw"});
    ASSERT_EQ(Send(a_, "Ann", "s3cret"), 0);

    EXPECT_EQ(Receive(b_, "Ann", "S3CRET"), 1);
    EXPECT_EQ(Receive(b_, "Nobody", "s3cret"), 1);
    EXPECT_EQ(Send(b_, "Ann", "guess"), 1);
    EXPECT_EQ(Shown().back(),
              std::pair(QString("Access Denied"), QString("Invalid user name or password.")));
    EXPECT_FALSE(AnyShownContains("S3CRET"));
    EXPECT_FALSE(AnyShownContains("guess"));
    EXPECT_TRUE(b_.Records("Ann").empty());
}

TEST_F(SyncTest, UsersWithoutPasswordMergeOnlyWithEachOther) {
    a_.AddUser("Ann", "");
    b_.AddUser("Ann", "");
    b_.AddUser("Cy", "s3cret");
    a_.Add("Ann", {"Bank", "ann", "bank-pw"});
    // The command line insists on some password; a user without one accepts any.
    ASSERT_EQ(Send(a_, "Ann", "-"), 0);
    EXPECT_EQ(FileRecords(a_).front().Clipped("SF_:User"), kNoPasswordMarker);

    EXPECT_EQ(Receive(b_, "Cy", "s3cret"), 1);
    EXPECT_EQ(Shown().back().first, "Password mismatch");
    EXPECT_TRUE(b_.Records("Cy").empty());

    EXPECT_EQ(Receive(b_, "Ann", "-"), 0);
    EXPECT_EQ(Deciphered(*b_.Find("Ann", "Bank")), "bank-pw");
}

TEST_F(SyncTest, ForeignOrDamagedFilesAreRefused) {
    b_.AddUser("Ann", "s3cret");
    const auto refused = [&](const char* what) {
        EXPECT_EQ(Receive(b_, "Ann", "s3cret"), 1) << what;
        EXPECT_NE(Shown().back().first, "Done") << what;
        EXPECT_TRUE(b_.Records("Ann").empty()) << what;
    };

    refused("missing file");

    {  // not a data file at all
        std::ofstream out(file_.toStdString(), std::ios::binary);
        out << std::string(8192, '\x5a');
    }
    refused("garbage");

    {  // a synchronisation file made with another cipher key
        std::ofstream(file_.toStdString() + ".other").flush();
        RawDatabase foreign(file_.toStdString() + ".other", std::string(64, '3'));
        foreign.Run("CREATE TABLE SyncFile (ID INTEGER)");
    }
    QFile::remove(file_);
    QFile::rename(file_ + ".other", file_);
    refused("another key");

    // A data file of ours, but no synchronisation file: refused and left as it was.
    QFile::remove(file_);
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString((b_.Folder() / kMainDataFileName).string()), file_));
    const auto size = std::filesystem::file_size(file_.toStdString());
    refused("main data file");
    EXPECT_EQ(std::filesystem::file_size(file_.toStdString()), size);
}

TEST_F(SyncTest, RecordsCarryingAForgedVerifierAreNotMerged) {
    a_.AddUser("Ann", "s3cret");
    b_.AddUser("Ann", "s3cret");
    a_.Add("Ann", {"Bank", "ann", "bank-pw"});
    ASSERT_EQ(Send(a_, "Ann", "s3cret"), 0);
    {
        RawDatabase raw(file_.toStdString(), kTestCipherKey);
        ASSERT_EQ(raw.Run("UPDATE SyncFile SET USER = 's3cret'"), 0);  // the password itself
    }
    EXPECT_EQ(Receive(b_, "Ann", "s3cret"), 1);
    EXPECT_EQ(Shown().back().first, "Password mismatch");
    EXPECT_TRUE(b_.Records("Ann").empty());
}

TEST_F(SyncTest, IncompleteParametersAreRefusedWithoutTouchingAnything) {
    a_.AddUser("Ann", "s3cret");
    EXPECT_EQ(Run({"Sync=O", "UserName=Ann", "File=" + file_}, a_), 2);
    EXPECT_EQ(Shown().back(),
              std::pair(QString("Synchonization cancelled"),
                        QString("Synchonization parameters incorrect.  Check command line.")));
    EXPECT_FALSE(QFile::exists(file_));
    EXPECT_EQ(Run({"Sync=i", "UserName=Ann"}, a_), std::nullopt);
}

}  // namespace
}  // namespace ql::testing
