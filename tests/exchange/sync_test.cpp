// Synchronisation between two real data folders: a file sent from installation A is
// received into installation B through the command-line runs, on real encrypted files.
#include <fcntl.h>
#include <pty.h>
#include <sodium.h>
#include <unistd.h>

#include <QFile>
#include <cstdio>
#include <fstream>
#include <functional>

#include "exchange/sync_fixture.h"
#include "support/raw_database.h"
#include "support/wide_characters.h"

namespace ql::testing {
namespace {

using SyncTest = SyncFixture;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A received file names the cost of checking its verifier. Only the cost this program
// writes is accepted, so a forged one is refused before any of it is spent; a verifier that
// is right for the password but made with another cost is refused as well.
TEST(SyncVerifier, OnlyTheProgramsOwnHashCostIsAccepted) {
    Record receiver(UsersSchema());
    receiver.SetText("U_:Name", "Ann");
    ASSERT_TRUE(SetUserPassword(receiver, "s3cret"));
    const auto hashWith = [](unsigned long long operations, size_t memory) {
        char hash[crypto_pwhash_STRBYTES] = {};
        EXPECT_EQ(crypto_pwhash_str(hash, "s3cret", 6, operations, memory), 0);
        return std::string(hash);
    };
    const std::string own = SyncVerifierOf(receiver);
    const std::pair<std::string, bool> cases[] = {
        {own, true},
        {hashWith(crypto_pwhash_OPSLIMIT_INTERACTIVE + 1, crypto_pwhash_MEMLIMIT_INTERACTIVE),
         false},
        {hashWith(crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE / 2),
         false},
        {"$argon2id$v=19$m=4194304,t=100,p=1$c29tZXNhbHRzb21lc2FsdA$"
         "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g",
         false},
        {"$argon2id$garbled", false},
    };
    for (const auto& [verifier, accepted] : cases) {
        SCOPED_TRACE(verifier);
        EXPECT_EQ(SyncVerifierAccepts(verifier, receiver, "s3cret"), accepted);
    }
    // An empty typed password is checked like any other.
    EXPECT_FALSE(SyncVerifierAccepts(own, receiver, ""));
}

TEST_F(SyncTest, ReceiveAddsNewUpdatesOlderAndKeepsNewerRecords) {
    a_.AddUser("Ann", "s3cret");
    b_.AddUser("Ann", "s3cret");  // same password, hashed with another salt
    a_.Add("Ann", {"Bank", "ann", "bank-pw", 80001, 500, "https://bank", "branch 12"});
    a_.Add("Ann", {"Mail", "ann", "mail-new", 80002, 100, "https://mail/new"});
    a_.Add("Ann", {"Shop", "ann", "shop-old", 80000, 100, "https://shop/old"});
    a_.Add("Ann", {"Wiki", "ann", "wiki-a", 80003, 700, "https://wiki/a"});
    a_.AddUser("Bob", "");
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

TEST_F(SyncTest, SendingNeverReplacesOneOfTheProgramsOwnDataFiles) {
    a_.AddUser("Ann", "s3cret");
    a_.Add("Ann", {"Bank", "ann", "bank-pw"});
    // Every data file of the folder, by its name and through a link: whichever program has
    // it open, and under whatever name it is reached.
    std::vector<std::filesystem::path> targets;
    for (const auto& entry : std::filesystem::directory_iterator(a_.Folder())) {
        if (entry.path().extension() == ".TPS" || entry.path().extension() == ".tps") {
            targets.push_back(entry.path());
        }
    }
    ASSERT_FALSE(targets.empty());
    const std::filesystem::path link = a_.Folder().parent_path() / "levels-link.syn";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(a_.Folder() / kMainDataFileName, link);
    targets.push_back(link);
    for (const std::filesystem::path& own : targets) {
        SCOPED_TRACE(own.string());
        const std::string before = ReadAll(own);
        const QString target = QString::fromStdString(own.string());
        EXPECT_NE(Run({"Sync=Out", "UserName=Ann", "Password=s3cret", "File=" + target}, a_), 0);
        EXPECT_EQ(ReadAll(own), before);
        EXPECT_FALSE(Shown().empty());
    }
    std::filesystem::remove(link);
    ASSERT_TRUE(a_.Find("Ann", "Bank").has_value());
}

// Fields filled to their stored size with letters of two to four bytes arrive whole: the
// file holds each field in the width the receiving record holds it.
TEST_F(SyncTest, FieldsFilledWithLettersOfAnyAlphabetArriveWhole) {
    a_.AddUser("Ann", "s3cret");
    b_.AddUser("Ann", "s3cret");
    for (const WideCharacter& c : WideCharacters()) {
        a_.Add("Ann", {c.Filling(128).toStdString(), c.Filling(128).toStdString(),
                       c.Filling(128).toStdString(), 80001, 500, c.Filling(255).toStdString(),
                       c.Filling(10000).toStdString()});
    }
    ASSERT_EQ(Send(a_, "Ann", "s3cret"), 0);
    ASSERT_EQ(Receive(b_, "Ann", "s3cret"), 0);
    for (const WideCharacter& c : WideCharacters()) {
        const std::optional<Record> got = b_.Find("Ann", c.Filling(128).toStdString());
        ASSERT_TRUE(got) << c.bytes << "-byte letters";
        EXPECT_EQ(QString::fromStdString(got->Clipped("P_:Name")), c.Filling(128));
        EXPECT_EQ(QString::fromStdString(Deciphered(*got)), c.Filling(128));
        EXPECT_EQ(QString::fromStdString(got->Clipped("P_:URL")), c.Filling(255));
        EXPECT_EQ(QString::fromStdString(got->Text("P_:Notes")), c.Filling(10000));
    }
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

// The password fields travel as stored, so a file is merged only into an installation under
// the cipher it was sent from; otherwise both ciphers are named and nothing is merged.
TEST_F(SyncTest, AFileFromAnInstallationUnderAnotherCipherIsRefused) {
    a_.AddUser("Ann", "");
    b_.AddUser("Ann", "");
    a_.Add("Ann", {"Bank", "ann", "bank-pw"});
    struct Case {
        int32_t sender;
        int32_t receiver;
        const char* refusal;  // nullptr: merged
    };
    const Case cases[] = {
        {cph::kBlowfish, cph::kRc4,
         "The synchronization file was sent from an installation that uses the encryption type "
         "Blowfish; this installation uses RC4. Nothing was merged.|Both installations must use "
         "the same encryption type."},
        {cph::kBlowfish, kCipherNone,
         "uses the encryption type Blowfish; this installation uses "
         "Normal."},
        {kCipherNone, cph::kSafer,
         "uses the encryption type Normal; this installation uses Safer."},
        {cph::kBlowfish, cph::kBlowfish, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sender << " to " << c.receiver);
        a_.SetCipher(c.sender);
        b_.SetCipher(c.receiver);
        ASSERT_EQ(Send(a_, "Ann", "-"), 0);
        if (c.refusal != nullptr) {
            EXPECT_EQ(Receive(b_, "Ann", "-"), 1);
            EXPECT_EQ(Shown().back().first, "Encryption mismatch");
            EXPECT_TRUE(Shown().back().second.contains(QString::fromLatin1(c.refusal)))
                << Shown().back().second.toStdString();
            EXPECT_TRUE(b_.Records("Ann").empty());
        } else {
            EXPECT_EQ(Receive(b_, "Ann", "-"), 0);
            EXPECT_EQ(Deciphered(*b_.Find("Ann", "Bank")), "bank-pw");
        }
    }
}

// A file written before files carried their sender's cipher is merged as before.
TEST_F(SyncTest, AFileThatDoesNotNameItsCipherIsReceived) {
    a_.AddUser("Ann", "s3cret");
    b_.AddUser("Ann", "s3cret");
    a_.Add("Ann", {"Bank", "ann", "bank-pw"});
    ASSERT_EQ(Send(a_, "Ann", "s3cret"), 0);
    {
        RawDatabase older(file_.toStdString(), kTestCipherKey);
        ASSERT_EQ(older.Run("DROP TABLE SyncSender"), SQLITE_OK);
    }
    EXPECT_EQ(Receive(b_, "Ann", "s3cret"), 0);
    EXPECT_EQ(Shown().back(),
              std::pair(QString("Done"), QString("Records added:  1||Records updated:  0")));
    EXPECT_EQ(Deciphered(*b_.Find("Ann", "Bank")), "bank-pw");
}

// A file that does not name its cipher is merged only when each of its passwords deciphers
// to text here; otherwise nothing of it is, not even the updates of older records.
TEST_F(SyncTest, AFileThatDoesNotNameItsCipherIsRefusedUnderAnotherCipher) {
    a_.AddUser("Ann", "s3cret");
    b_.AddUser("Ann", "s3cret");
    a_.Add("Ann", {"Bank", "ann", "bank-pw", 80001});
    a_.Add("Ann", {"Mail", "ann", "mail-pw", 80001});
    b_.Add("Ann", {"Bank", "ann", "old-pw", 80000});
    b_.SetCipher(cph::kRc4);
    ASSERT_EQ(Send(a_, "Ann", "s3cret"), 0);
    {
        RawDatabase older(file_.toStdString(), kTestCipherKey);
        ASSERT_EQ(older.Run("DROP TABLE SyncSender"), SQLITE_OK);
    }
    EXPECT_EQ(Receive(b_, "Ann", "s3cret"), 1);
    EXPECT_EQ(Shown().back(),
              std::pair(QString("Encryption mismatch"),
                        QString("The synchronization file does not name the encryption type it "
                                "was sent with, and its password for Bank cannot be deciphered "
                                "with this installation's (RC4). Nothing was merged.|Both "
                                "installations must use the same encryption type.")));
    ASSERT_EQ(b_.Records("Ann").size(), 1u);
    EXPECT_EQ(Deciphered(*b_.Find("Ann", "Bank")), "old-pw");
}

// A send that cannot read every record of the user (here no record of the table reads back,
// while its keys do) is told, ends as a failure and leaves no file that holds some of them.
TEST_F(SyncTest, ASendThatCannotReadEveryRecordLeavesNoFile) {
    a_.AddUser("Ann", "s3cret");
    ASSERT_TRUE(a_.Passwords().file().Begin());
    for (int i = 0; i < 300; ++i) {
        a_.Add("Ann", {"Service " + std::to_string(1000 + i), "ann", "pw", 80000, 100, "",
                       std::string(300, 'n')});
    }
    ASSERT_TRUE(a_.Passwords().file().Commit());
    for (DataFileId id : {DataFileId::Passwords, DataFileId::Users, DataFileId::Configuration}) {
        a_.dictionary().Access(id).Close();  // the next open reads the pages from the disk
    }
    const std::filesystem::path data = a_.Folder() / kMainDataFileName;
    DamagePage(data, RootPage(data, kTestCipherKey, "Pwd"));
    EXPECT_EQ(Send(a_, "Ann", "s3cret"), 1);
    EXPECT_FALSE(QFile::exists(file_));
    EXPECT_FALSE(Shown().empty());
    EXPECT_FALSE(AnyShownContains("Done"));
}

// On a terminal the command line tells how far a run is, on one line it rewrites; a script that
// reads standard error gets the messages alone (the end-to-end test).
TEST_F(SyncTest, TheCommandLineTellsATerminalHowFarItIs) {
    a_.AddUser("Ann", "");
    b_.AddUser("Ann", "");
    for (int i = 0; i < 20; ++i) {
        a_.Add("Ann", {"Service " + std::to_string(10 + i), "ann", "pw"});
    }
    int terminal = -1;
    int side = -1;
    ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(side, STDERR_FILENO);
    const int sent = Send(a_, "Ann", "-");
    const int received = Receive(b_, "Ann", "-");
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(side);
    std::string shown;
    char buffer[4096];
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, size_t(got));
    }
    close(terminal);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(received, 0);
    for (const char* line :
         {"\rSending:   5% (1 of 20 records)", "\rSending:  50% (10 of 20 records)",
          "\rSending: 100% (20 of 20 records)\r\n", "\rReceiving: 100% (20 of 20 records)\r\n"}) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in " << shown;
    }
}

// Records count as sent or merged only once their batch is in the file: "Done" never reports
// records whose commit failed (here another program holds the file meanwhile).
TEST_F(SyncTest, RecordsWhoseCommitFailsAreNotCountedAsWritten) {
    a_.AddUser("Ann", "");
    b_.AddUser("Ann", "");
    for (int i = 0; i < 150; ++i) {
        a_.Add("Ann", {"Service " + std::to_string(1000 + i), "ann", "pw"});
    }
    const Record ann = [this] {
        Record user = a_.dictionary().Access(DataFileId::Users).NewRecord();
        user.SetText("U_:Name", "Ann");
        EXPECT_EQ(a_.dictionary().Access(DataFileId::Users).FetchSilently("U_:KEYNAME", user),
                  CompletionLevel::Benign);
        return user;
    }();

    const std::unique_ptr<FileManager> sending = a_.dictionary().Separate(DataFileId::SyncFile);
    ASSERT_TRUE(OpenSyncFileForSend(*sending, file_.toStdString(), cph::kBlowfish));
    // A commit every 100 records, so the second batch is written after the first failed.
    SyncSender sender(a_.Passwords(), *sending, ann, {100, std::chrono::hours(1)});
    ASSERT_EQ(sender.Total(), 150);
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(sender.Step());
    }
    {
        RawDatabase reader(file_.toStdString(), kTestCipherKey);
        ASSERT_EQ(reader.Run("BEGIN; SELECT COUNT(*) FROM SyncFile;"), SQLITE_OK);
        ASSERT_TRUE(sender.Step());  // the first batch's commit waits for the reader in vain
    }
    while (sender.Step()) {
    }
    sender.Finish();
    sending->Close();
    EXPECT_EQ(sender.Counts().added, 50);
    EXPECT_EQ(sender.Counts().failed, 100);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().back().first, "ERROR");
    ShowSendSummary(sender.Counts());
    EXPECT_EQ(Shown().back().second, "Records added to the synchonization file:  50");
    EXPECT_EQ(FileRecords(a_).size(), 50U);

    const std::unique_ptr<FileManager> receiving = b_.dictionary().Separate(DataFileId::SyncFile);
    ASSERT_TRUE(OpenSyncFileForReceive(*receiving, file_.toStdString()));
    Record bobs = ann;
    SyncReceiver receiver(b_.Passwords(), *receiving, bobs, "", cph::kBlowfish);
    ASSERT_EQ(receiver.Total(), 50);
    while (receiver.Step()) {
    }
    {
        RawDatabase reader(b_.Folder() / kMainDataFileName, kTestCipherKey);
        ASSERT_EQ(reader.Run("BEGIN; SELECT COUNT(*) FROM Pwd;"), SQLITE_OK);
        receiver.Finish();
    }
    receiving->Close();
    EXPECT_EQ(receiver.Counts().added, 0);
    EXPECT_EQ(receiver.Counts().failed, 50);
    const size_t shown = Shown().size();
    ShowReceiveSummary(receiver.Counts());
    EXPECT_EQ(Shown().size(), shown);
    EXPECT_TRUE(b_.Records("Ann").empty());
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

// The whole file is read before the first record is merged, and the merge is one
// transaction: damage or a forged verifier late in the file leaves the receiver as it was.
TEST_F(SyncTest, AFileThatFailsLateMergesNothing) {
    a_.AddUser("Ann", "s3cret");
    b_.AddUser("Ann", "s3cret");
    ASSERT_TRUE(a_.Passwords().file().Begin());
    for (int i = 0; i < 500; ++i) {
        a_.Add("Ann", {"Service " + std::to_string(1000 + i), "ann", "pw", 80000, 100,
                       "https://example.org/", std::string(300, 'n')});
    }
    ASSERT_TRUE(a_.Passwords().file().Commit());
    ASSERT_EQ(Send(a_, "Ann", "s3cret"), 0);
    const std::string sent = ReadAll(file_.toStdString());

    // The damage is told as damage to the file, not as keys to rebuild.
    const struct {
        const char* what;
        std::function<void()> spoil;
        std::string told;
    } cases[] = {
        {"a damaged page near the end",
         [&] {
             std::string damaged = sent;
             const size_t page = (damaged.size() / 4096 - 2) * 4096;
             for (size_t i = 100; i < 400; ++i) {
                 damaged[page + i] = static_cast<char>(damaged[page + i] ^ 0x5a);
             }
             std::ofstream(file_.toStdString(), std::ios::binary | std::ios::trunc) << damaged;
         },
         "The synchronization file is damaged: part of it cannot be read. Nothing of it was "
         "merged.|Synchronization File [SyncFile]"},
        {"a forged verifier on the last record",
         [&] {
             std::ofstream(file_.toStdString(), std::ios::binary | std::ios::trunc) << sent;
             RawDatabase raw(file_.toStdString(), kTestCipherKey);
             ASSERT_EQ(
                 raw.Run("UPDATE SyncFile SET USER = 's3cret' WHERE SERVICE = 'Service 1499'"), 0);
         },
         "The user receiving the synchronization file must have the same password as the user "
         "that created the file."},
    };
    for (const auto& [what, spoil, told] : cases) {
        SCOPED_TRACE(what);
        spoil();
        EXPECT_EQ(Receive(b_, "Ann", "s3cret"), 1);
        EXPECT_EQ(Shown().back().second.toStdString(), told);
        EXPECT_TRUE(b_.Records("Ann").empty());
    }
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
