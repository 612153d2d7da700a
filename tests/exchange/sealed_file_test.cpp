/*
 * Tests file sealing at two levels: SealContent, UnsealContent and the seal verifier called
 * directly on files in a temporary folder, then the encrypt and decrypt wizards driven through
 * their named widgets as a user would drive them. The SealedFiles fixture fills in a wizard's
 * entries, clicks OK, flushes deferred deletes and reports whether the window closed, while the
 * scripted message service records every message, file dialog and answer. Tamper reopens an
 * archive as a data file so that tests can change its stored record or sealed content and then
 * check how a restore reacts. A killed restore is simulated with fork and SIGKILL.
 */
#include "exchange/sealed_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <fstream>
#include <iterator>
#include <random>

#include "core/dictionary/dictionary_fixture.h"
#include "exchange/decrypt_file.h"
#include "exchange/encrypt_file_wizard.h"
#include "exchange/sealed_file_menu.h"
#include "help/help_books.h"
#include "passwords/application.h"
#include "passwords/fake_clipboard.h"
#include "passwords/main_frame.h"
#include "platform/desktop/fake/fake_desktop.h"
#include "support/help_page.h"
#include "support/help_shown.h"

namespace ql::testing {
namespace {

namespace fs = std::filesystem;

// Gives the same bytes for the same seed, so each case is repeatable; only the low eight bits of
// each generator output are kept.
std::string Bytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    // trunc replaces any earlier content, so the same path can be rewritten within a loop.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t ModeOf(const fs::path& path) {
    // Zero-initialised, so a failed stat returns mode 0 after the expectation records the failure.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // Masking with 0777 keeps only the permission bits and drops the file-type bits, so the result
    // compares directly with 0600.
    return info.st_mode & 0777;
}

// The sealed content on its own, across the piece boundaries where the last piece is
// decided.
TEST(SealedContent, EveryPieceBoundaryRestoresByteForByte) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    // The sizes sit on and around 65536, the piece size the cut below assumes: empty, one byte,
    // one short of a piece, exactly one, one over, and exactly two.
    for (size_t size :
         {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{131072}}) {
        SCOPED_TRACE(size);
        // Seeding with the size gives every case different but repeatable content.
        const std::string bytes = Bytes(size, static_cast<unsigned>(size));
        WriteFile(folder / "plain", bytes);
        // Sealed output must be readable by the owner only, and so must the restored file.
        ASSERT_EQ(SealContent(folder / "plain", folder / "sealed", "pw"), SealOutcome::Done);
        EXPECT_EQ(ModeOf(folder / "sealed"), 0600u);
        ASSERT_EQ(UnsealContent(folder / "sealed", folder / "back", "pw"), SealOutcome::Done);
        EXPECT_EQ(ReadFile(folder / "back"), bytes);
        EXPECT_EQ(ModeOf(folder / "back"), 0600u);
        // Another password, a cut content and a changed byte are each refused, and leave
        // no file behind.
        fs::remove(folder / "back");
        // The restored file was removed just before this, so the final exists check shows that
        // none of these refusals left one behind.
        EXPECT_EQ(UnsealContent(folder / "sealed", folder / "back", "pW"), SealOutcome::Damaged);
        const std::string sealed = ReadFile(folder / "sealed");
        // Dropping only the last byte leaves a content that is incomplete by a single byte.
        WriteFile(folder / "cut", sealed.substr(0, sealed.size() - 1));
        EXPECT_EQ(UnsealContent(folder / "cut", folder / "back", "pw"), SealOutcome::Damaged);
        // Whole pieces dropped from the end: the stream stops before its final piece.
        WriteFile(folder / "cut", sealed.substr(0, sealed.size() - (size % 65536) - 17));
        EXPECT_EQ(UnsealContent(folder / "cut", folder / "back", "pw"), SealOutcome::Damaged);
        std::string changed = sealed;
        // Flips the lowest bit of one byte just past the middle of the sealed content.
        changed[changed.size() / 2 + 40] ^= 1;
        WriteFile(folder / "changed", changed);
        EXPECT_EQ(UnsealContent(folder / "changed", folder / "back", "pw"), SealOutcome::Damaged);
        // One trailing byte after a complete stream is refused as well.
        WriteFile(folder / "longer", sealed + "x");
        EXPECT_EQ(UnsealContent(folder / "longer", folder / "back", "pw"), SealOutcome::Damaged);
        EXPECT_FALSE(fs::exists(folder / "back"));
        // Removed so that the next size can seal to the same name, since SealContent refuses a
        // target that already exists.
        fs::remove(folder / "sealed");
    }
    // A target that exists is never written over.
    WriteFile(folder / "plain", "abc");
    WriteFile(folder / "taken", "keep");
    // The target already exists, so sealing reports WriteFailed and the earlier content is kept.
    EXPECT_EQ(SealContent(folder / "plain", folder / "taken", "pw"), SealOutcome::WriteFailed);
    EXPECT_EQ(ReadFile(folder / "taken"), "keep");
    // A source that cannot be read reports ReadFailed before any output is made.
    EXPECT_EQ(SealContent(folder / "missing", folder / "out", "pw"), SealOutcome::ReadFailed);
}

TEST(SealedContent, VerifierIsArgon2idAndMatchesOnlyItsPassword) {
    const std::optional<std::string> verifier = MakeSealVerifier("Secret Word");
    ASSERT_TRUE(verifier);
    EXPECT_EQ(verifier->rfind("$argon2id$", 0), 0u);
    // 128 bytes is crypto_pwhash_STRBYTES, the size of a libsodium password-hash string buffer.
    EXPECT_LE(verifier->size(), 128u);
    EXPECT_EQ(verifier->find("Secret Word"), std::string::npos);
    EXPECT_TRUE(SealVerifierMatches(*verifier, "Secret Word"));
    EXPECT_FALSE(SealVerifierMatches(*verifier, "secret word"));
    // Neither an empty verifier nor plain text that is not a verifier string matches anything, not
    // even an identical password.
    EXPECT_FALSE(SealVerifierMatches("", ""));
    EXPECT_FALSE(SealVerifierMatches("Secret Word", "Secret Word"));
}

// An archive is someone else's until checked: its verifier and its content's head name the
// key derivation's cost, and only the cost this program writes is accepted.
TEST(SealedContent, AForeignCostIsRefusedBeforeItIsSpent) {
    char foreign[crypto_pwhash_STRBYTES] = {};
    // Builds a genuine argon2id verifier for "pw" whose operations limit is one above the
    // interactive limit, so only its cost differs from what the program writes.
    ASSERT_EQ(crypto_pwhash_str(foreign, "pw", 2, crypto_pwhash_OPSLIMIT_INTERACTIVE + 1,
                                crypto_pwhash_MEMLIMIT_INTERACTIVE),
              0);
    EXPECT_FALSE(SealVerifierMatches(foreign, "pw"));
    // An empty password still yields a verifier, and that verifier matches only the empty
    // password.
    const std::optional<std::string> empty = MakeSealVerifier("");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(SealVerifierMatches(*empty, ""));

    QTemporaryDir dir;
    const fs::path plain = dir.filePath("plain").toStdString();
    const fs::path sealed = dir.filePath("sealed").toStdString();
    WriteFile(plain, "content");
    ASSERT_EQ(SealContent(plain, sealed, "pw"), SealOutcome::Done);
    const std::string content = ReadFile(sealed);
    // Operations, then memory, little-endian, after the magic and the salt.
    const size_t costs = 8 + crypto_pwhash_SALTBYTES;
    // Each entry names an offset and a forged 64-bit value: a pass count, a memory limit, and an
    // operations count only one above the accepted one.
    const std::pair<size_t, uint64_t> forged[] = {
        {costs, 100},                    // a hundred passes
        {costs + 8, uint64_t(4) << 30},  // four gigabytes
        {costs, crypto_pwhash_OPSLIMIT_INTERACTIVE + 1},
    };
    for (const auto& [offset, value] : forged) {
        SCOPED_TRACE(value);
        std::string changed = content;
        // Writes the value little-endian: 100 becomes 0x64 followed by seven zero bytes, and 4 <<
        // 30 becomes zeros with 0x01 in byte 4.
        for (size_t i = 0; i < 8; ++i) {
            changed[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
        }
        WriteFile(sealed, changed);
        const fs::path restored = dir.filePath("restored").toStdString();
        // Every forged cost is refused as Damaged and no restored file appears.
        EXPECT_EQ(UnsealContent(sealed, restored, "pw"), SealOutcome::Damaged);
        EXPECT_FALSE(fs::exists(restored));
    }
}

// The two wizards driven as a user drives them, over real archives in a temporary folder.
class SealedFiles : public DictionaryFixture {
  protected:
    // Runs the wizard with the file name and password, the delete box as given, the password
    // again where the wizard asks for it (or `confirm`), and "&OK". True when the wizard closed.
    bool Drive(SealedFileWizard* wizard, const fs::path& file, const std::string& password,
               bool deleteAfter = true, const char* confirm = nullptr) {
        // The QPointer becomes null if OK deletes the wizard, so the test can still ask whether it
        // closed without touching freed memory.
        QPointer<SealedFileWizard> open(wizard);
        EXPECT_NE(wizard, nullptr);
        if (wizard == nullptr) {
            return false;
        }
        wizard->findChild<QLineEdit*>("fileEntry")->setText(QString::fromStdString(file));
        wizard->findChild<QLineEdit*>("passwordEntry")->setText(QString::fromStdString(password));
        wizard->findChild<QCheckBox*>("deleteBox")->setChecked(deleteAfter);
        // The confirm entry may not be present; when it is, it gets confirm, or the password
        // itself when confirm is null.
        if (auto* again = wizard->findChild<QLineEdit*>("confirmEntry")) {
            again->setText(QString::fromStdString(confirm ? confirm : password));
        }
        wizard->findChild<QPushButton*>("okButton")->click();
        // Flushes deleteLater calls made by the OK handler so that a closing wizard is destroyed
        // before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const bool closed = open.isNull() || !open->isVisible();
        // A wizard still open after OK is closed and deleted here, so it does not linger into the
        // next run.
        if (open) {
            open->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return closed;
    }
    bool Seal(const fs::path& file, const std::string& password, bool deleteAfter = true,
              const char* confirm = nullptr) {
        return Drive(OpenEncryptFile(dictionary_, clock_), file, password, deleteAfter, confirm);
    }
    bool Restore(const fs::path& archive, const std::string& password, bool deleteAfter = true) {
        return Drive(OpenDecryptFile(dictionary_, clock_), archive, password, deleteAfter);
    }
    // Requires that at least one message has been shown; back() on an empty list is undefined.
    const MessageRequest& LastMessage() const { return messages_.Shown().back().request; }

    // Changes the stored record or content of an archive as another program could.
    void Tamper(const fs::path& archive, const std::function<void(DataFile&, Record&)>& change) {
        // Opens the archive with the program's own data-file code, so the record is read and
        // written the same way the wizards read it.
        FileManager& seef = Access(DataFileId::Seef);
        seef.SetPath(archive);
        ASSERT_FALSE(seef.Open(false));
        Record record = seef.NewRecord();
        // Loads record number 1 through the EF:K_ID key; the fetch must report Benign, which here
        // means the record was found.
        record.SetNumber("EF:ID", 1);
        ASSERT_EQ(seef.FetchSilently("EF:K_ID", record), CompletionLevel::Benign);
        // The callback's own changes persist only if it calls Put or SetBlob on the data file
        // before Close.
        change(seef.file(), record);
        seef.Close();
    }
};

TEST_F(SealedFiles, SealAndRestoreByteForByte) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty.txt", ""},
                 {"note.bin", std::string("small\0file\xff", 11)},
                 {"big.dat", Bytes(5 * 1024 * 1024, 5)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Folder() / c.name;
        fs::path archive = file;
        // The wizard stores the archive next to the source, under its name with ".ENC" appended.
        archive += ".ENC";
        WriteFile(file, c.bytes);
        ASSERT_TRUE(Seal(file, "correct horse"));
        EXPECT_EQ(LastMessage().title, "Encryption Complete");
        EXPECT_EQ(LastMessage().text, QString::fromStdString("The file has been encrypted, and "
                                                             "stored as " +
                                                             archive.string() + "."));
        EXPECT_FALSE(fs::exists(file));  // the delete box is checked by default
        ASSERT_TRUE(fs::exists(archive));

        ASSERT_TRUE(Restore(archive, "correct horse"));
        EXPECT_EQ(LastMessage().title, "Decryption Complete");
        EXPECT_EQ(LastMessage().text,
                  QString::fromStdString("The file has been decrypted as " + file.string() + "."));
        // Compared with == rather than EXPECT_EQ so that a mismatch on the 5 MiB case does not
        // print both buffers.
        EXPECT_TRUE(ReadFile(file) == c.bytes);
        EXPECT_EQ(ModeOf(file), 0600u);
        EXPECT_FALSE(fs::exists(archive));
    }
    // Nothing of the work is left beside the files.
    for (const auto& entry : fs::directory_iterator(Folder())) {
        // rfind at position 0 works as a starts-with test: no entry may begin with the program's
        // work-file prefix.
        EXPECT_EQ(entry.path().filename().string().rfind(".quillock", 0), std::string::npos)
            << entry.path();
    }
}

TEST_F(SealedFiles, ArchiveHoldsNeitherPasswordNorContent) {
    const fs::path file = Folder() / "secret.txt";
    // Uses a distinctive phrase and a long run of 'Z' so that any plain copy in the archive would
    // be easy to find.
    const std::string content =
        "The vault combination is 31-17-42, repeated. " + std::string(2000, 'Z');
    WriteFile(file, content);
    ASSERT_TRUE(Seal(file, "Unmistakable-Passphrase-77", false));
    EXPECT_TRUE(fs::exists(file));  // delete box off: the source stays

    const std::string archive = ReadFile(Folder() / "secret.txt.ENC");
    EXPECT_EQ(archive.find("Unmistakable-Passphrase-77"), std::string::npos);
    EXPECT_EQ(archive.find("vault combination"), std::string::npos);
    // Sixteen Zs in a row would appear if any part of the padding were stored unsealed.
    EXPECT_EQ(archive.find("ZZZZZZZZZZZZZZZZ"), std::string::npos);

    // Read through the data file's own key as well: the record holds a verifier and the
    // BLOB a sealed content, not the password and not the file.
    Tamper(Folder() / "secret.txt.ENC", [&](DataFile& data, Record& record) {
        // The stored password field holds an argon2id verifier string, while the original name and
        // a description naming the file are stored readably.
        EXPECT_EQ(record.Clipped("EF:Password").rfind("$argon2id$", 0), 0u);
        EXPECT_EQ(record.Clipped("EF:OriginalFileName"), file.string());
        EXPECT_NE(record.Clipped("EF:Description").find(file.filename().string()),
                  std::string::npos);
        std::string blob;
        ASSERT_TRUE(data.GetBlob(record, "EF:Binary", blob));
        EXPECT_EQ(blob.rfind("QLSEAL01", 0), 0u);
        EXPECT_EQ(blob.find("vault combination"), std::string::npos);
        EXPECT_EQ(blob.find("Unmistakable-Passphrase-77"), std::string::npos);
    });
}

TEST_F(SealedFiles, WrongPasswordForeignOrDamagedArchiveWritesNothing) {
    const fs::path file = Folder() / "doc.txt";
    const fs::path archive = Folder() / "doc.txt.ENC";
    WriteFile(file, "contents of doc");
    ASSERT_TRUE(Seal(file, "Right"));
    ASSERT_FALSE(fs::exists(file));

    // A case change, a different word and an empty password are each denied, and the wizard stays
    // open for another try.
    for (const char* wrong : {"right", "Wrong", ""}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(Restore(archive, wrong));  // the wizard stays for another try
        EXPECT_EQ(LastMessage().title, "Access Denied");
        EXPECT_EQ(LastMessage().text,
                  "This file was not encrypted using this copy of Quillock, or the entered "
                  "password does not match.");
        EXPECT_EQ(LastMessage().icon, MessageIcon::Stop);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(fs::exists(archive));
    }

    // A file that is no archive, and a name that does not exist (nothing is made there).
    WriteFile(Folder() / "foreign.ENC", Bytes(8192, 9));
    EXPECT_FALSE(Restore(Folder() / "foreign.ENC", "Right"));
    EXPECT_EQ(LastMessage().title, "Access Denied");
    EXPECT_FALSE(Restore(Folder() / "nothing.ENC", "Right"));
    EXPECT_EQ(LastMessage().title, "Access Denied");
    EXPECT_FALSE(fs::exists(Folder() / "nothing.ENC"));

    // A stored verifier cleared: no password opens it.
    const fs::path copy = Folder() / "blank.ENC";
    // The test works on a copy so that the real archive stays intact for the damaged-content cases
    // below.
    fs::copy_file(archive, copy);
    Tamper(copy, [](DataFile& data, Record& record) {
        record.SetText("EF:Password", "");
        ASSERT_TRUE(data.Put(record));
    });
    // With the verifier cleared, even the empty password is denied, in line with an empty verifier
    // matching nothing.
    EXPECT_FALSE(Restore(copy, ""));
    EXPECT_EQ(LastMessage().title, "Access Denied");

    // A changed or cut content, with the right password: refused as damaged.
    for (const bool cut : {false, true}) {
        // The first pass flips one bit near the end of the blob; the second cuts its last five
        // bytes.
        Tamper(archive, [cut](DataFile& data, Record& record) {
            std::string blob;
            ASSERT_TRUE(data.GetBlob(record, "EF:Binary", blob));
            if (cut) {
                blob.resize(blob.size() - 5);
            } else {
                blob[blob.size() - 3] ^= 0x20;
            }
            ASSERT_TRUE(data.SetBlob(record, "EF:Binary", blob));
        });
        // The right password closes the wizard, but the damaged content is reported as failed, and
        // neither the file nor a deletion follows.
        EXPECT_TRUE(Restore(archive, "Right"));
        EXPECT_EQ(LastMessage().title, "Decryption Failed");
        EXPECT_EQ(LastMessage().icon, MessageIcon::Stop);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(fs::exists(archive));
    }
}

TEST_F(SealedFiles, ExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    const fs::path file = Folder() / "report.txt";
    const fs::path archive = Folder() / "report.txt.ENC";
    WriteFile(file, "sealed version");
    ASSERT_TRUE(Seal(file, "pw", false));
    // The newer file gets mode 0644 so the test can show that an agreed replacement gets 0600
    // rather than keeping the old bits.
    WriteFile(file, "newer version");
    ::chmod(file.c_str(), 0644);

    // The question defaults to No.
    EXPECT_TRUE(Restore(archive, "pw"));
    EXPECT_EQ(LastMessage().title, "Decryption Wizard");
    EXPECT_EQ(LastMessage().defaultButton, MessageButton::No);
    EXPECT_EQ(ReadFile(file), "newer version");
    EXPECT_TRUE(fs::exists(archive));

    // The Yes answer applies to the next question asked, the one the following restore raises.
    messages_.Answer(MessageButton::Yes);
    EXPECT_TRUE(Restore(archive, "pw", false));
    EXPECT_EQ(LastMessage().title, "Decryption Complete");
    EXPECT_EQ(ReadFile(file), "sealed version");
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_TRUE(fs::exists(archive));  // delete box off: the archive stays
}

TEST_F(SealedFiles, ArchiveWithoutStoredNameAsksWhereToSave) {
    const fs::path file = Folder() / "photo.raw";
    const fs::path archive = Folder() / "photo.raw.ENC";
    WriteFile(file, "pixels");
    ASSERT_TRUE(Seal(file, "pw"));
    // Clearing the stored original name makes the restore ask where to save.
    Tamper(archive, [](DataFile& data, Record& record) {
        record.SetText("EF:OriginalFileName", "");
        ASSERT_TRUE(data.Put(record));
    });

    // Cancelled: the archive's name without ".ENC" is used.
    EXPECT_TRUE(Restore(archive, "pw", false));
    ASSERT_EQ(messages_.FileDialogs().size(), 1u);
    EXPECT_EQ(messages_.FileDialogs()[0].title, "Save as..");
    EXPECT_EQ(messages_.FileDialogs()[0].fileName, QString::fromStdString(file.string()));
    EXPECT_EQ(ReadFile(file), "pixels");

    const fs::path elsewhere = Folder() / "chosen.raw";
    // A scripted file answer makes the dialog return that path; the delete box, on by default,
    // removes the archive afterwards.
    messages_.AnswerFile(QString::fromStdString(elsewhere.string()));
    EXPECT_TRUE(Restore(archive, "pw"));
    EXPECT_EQ(ReadFile(elsewhere), "pixels");
    EXPECT_FALSE(fs::exists(archive));
}

// The archive may be someone else's: its stored name picks the file's name, never its folder,
// and never one of the program's own files.
TEST_F(SealedFiles, TheStoredNameOnlyNamesAFileInTheArchivesFolder) {
    const fs::path file = Folder() / "notes.txt";
    const fs::path archive = Folder() / "notes.txt.ENC";
    WriteFile(file, "sealed text");
    ASSERT_TRUE(Seal(file, "pw", true));
    // Creates the program's own data files when they are absent, so that the refusal can be shown
    // to leave them unchanged.
    for (const char* own : {"QL_DATA.TPS", "ZDQMDATA.TPS"}) {
        if (!fs::exists(Folder() / own)) {
            WriteFile(Folder() / own, "the program's own file");
        }
    }
    QTemporaryDir outside;
    // An absolute path in another temporary folder: only its last component may be used, never its
    // folder.
    const fs::path escape = fs::path(outside.path().toStdString()) / "autostart.desktop";
    const struct {
        std::string stored;
        fs::path restored;  // empty: refused
    } cases[] = {
        {"../escaped.txt", Folder() / "escaped.txt"},
        {escape.string(), Folder() / "autostart.desktop"},
        {"C:\\Users\\me\\win.txt", Folder() / "win.txt"},
        {"sub/..", Folder() / "notes.txt"},
        {"QL_DATA.TPS", {}},
        {"ZDQMDATA.TPS", {}},
    };
    for (const auto& [stored, restored] : cases) {
        SCOPED_TRACE(stored);
        // Only compared in the refused cases; reading a file that is not there gives an empty
        // string.
        const std::string before = ReadFile(Folder() / stored);
        Tamper(archive, [&stored](DataFile& data, Record& record) {
            record.SetText("EF:OriginalFileName", stored);
            ASSERT_TRUE(data.Put(record));
        });
        EXPECT_TRUE(Restore(archive, "pw", false));
        // An empty expected path marks a refused case: the message names the file and its content
        // must be unchanged.
        if (restored.empty()) {
            EXPECT_EQ(LastMessage().text,
                      QString::fromStdString("The file " + (Folder() / stored).string() +
                                             " is one of the program's own "
                                             "data files. Nothing was written."));
            EXPECT_EQ(ReadFile(Folder() / stored), before);
        } else {
            EXPECT_EQ(LastMessage().title, "Decryption Complete");
            EXPECT_EQ(ReadFile(restored), "sealed text");
            fs::remove(restored);
        }
        // After every case, nothing exists at the outside path or in the folder's parent.
        EXPECT_FALSE(fs::exists(escape));
        EXPECT_FALSE(fs::exists(Folder().parent_path() / "escaped.txt"));
    }
}

// A restore killed half-way must leave nothing readable behind, and what an earlier one
// left is removed by the next.
TEST_F(SealedFiles, KilledRestoresLeaveNothingReadableAndAreCleanedUp) {
    const fs::path file = Folder() / "diary.txt";
    const fs::path archive = Folder() / "diary.txt.ENC";
    WriteFile(file, "dear diary");
    ASSERT_TRUE(Seal(file, "pw"));
    // What a restore killed before this program wrote without names looks like.
    const fs::path leftover = Folder() / ".quillock-restore-AbC123";
    fs::create_directory(leftover);
    WriteFile(leftover / "content", "dear diary");
    fs::create_directory(Folder() / ".quillock-open-XyZ789");

    // A child restoring a large content is killed while it works: whenever that happens,
    // the content it was writing has either no name or all of its bytes.
    const std::string large = Bytes(24 << 20, 7);
    WriteFile(Folder() / "large", large);
    ASSERT_EQ(SealContent(Folder() / "large", Folder() / "large.sealed", "pw"), SealOutcome::Done);
    const fs::path target = Folder() / ".quillock-restore-child" / "content";
    fs::create_directory(target.parent_path());
    const pid_t child = fork();
    // The forked child unseals and leaves with _exit, so the parent's test runner and exit
    // handlers do not run a second time in the copy.
    if (child == 0) {
        _exit(UnsealContent(Folder() / "large.sealed", target, "pw") == SealOutcome::Done ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    ::usleep(400 * 1000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Whenever the kill lands, the target may be absent, but a target that does exist must hold
    // every byte.
    if (fs::exists(target)) {
        EXPECT_EQ(ReadFile(target).size(), large.size());
    }
    fs::remove(Folder() / "large");
    fs::remove(Folder() / "large.sealed");

    // A normal restore also removes the leftovers made above, so afterwards no entry in the folder
    // carries the work prefix.
    EXPECT_TRUE(Restore(archive, "pw"));
    EXPECT_EQ(ReadFile(file), "dear diary");
    for (const auto& entry : fs::directory_iterator(Folder())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".quillock-")) << entry.path();
    }
}

TEST_F(SealedFiles, SealingRefusalsKeepTheSource) {
    const fs::path file = Folder() / "keep.txt";
    WriteFile(file, "original");

    // No password: the wizard stays open and nothing is made.
    EXPECT_FALSE(Seal(file, ""));
    EXPECT_EQ(LastMessage().title, "Encryption Wizard");
    EXPECT_FALSE(fs::exists(Folder() / "keep.txt.ENC"));

    // A source that cannot be read: no archive either.
    EXPECT_FALSE(Seal(Folder() / "absent.txt", "pw"));
    EXPECT_EQ(LastMessage().title, "Encryption Failed");
    EXPECT_FALSE(fs::exists(Folder() / "absent.txt.ENC"));

    // An archive of that name exists already: its record 1 refuses the store, the source
    // and the archive stay as they were.
    ASSERT_TRUE(Seal(file, "first", false));
    const size_t shown = messages_.Shown().size();
    // The wizard closes, yet the message it shows is not the completion one, and the source
    // survives although the delete box is on.
    ASSERT_TRUE(Seal(file, "second"));
    ASSERT_GT(messages_.Shown().size(), shown);
    EXPECT_NE(LastMessage().title, "Encryption Complete");
    EXPECT_EQ(ReadFile(file), "original");
    fs::remove(file);
    // The original archive is still the first one, so it opens with "first".
    ASSERT_TRUE(Restore(Folder() / "keep.txt.ENC", "first"));
    EXPECT_EQ(LastMessage().title, "Decryption Complete");
    EXPECT_EQ(ReadFile(file), "original");
}

// The sealed copy's key comes from the password: before the original goes, the password is
// typed twice, and nothing is sealed or deleted unless the two agree. Kept originals need no
// second entry.
TEST_F(SealedFiles, DeletingTheOriginalTakesThePasswordTwice) {
    const fs::path file = Folder() / "plan.txt";
    const fs::path archive = Folder() / "plan.txt.ENC";
    WriteFile(file, "the plan");
    // "Rigth" differs from "Right", so nothing is sealed and the source stays.
    EXPECT_FALSE(Seal(file, "Right", true, "Rigth"));
    EXPECT_EQ(LastMessage().title, "Encryption Wizard");
    EXPECT_EQ(LastMessage().text,
              "The two passwords are not the same. Type the password in both entries again: "
              "nothing has been encrypted or deleted.");
    EXPECT_EQ(ReadFile(file), "the plan");
    EXPECT_FALSE(fs::exists(archive));

    ASSERT_TRUE(Seal(file, "Right", true, "Right"));
    EXPECT_EQ(LastMessage().title, "Encryption Complete");
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(Restore(archive, "Right"));
    EXPECT_EQ(ReadFile(file), "the plan");

    EncryptFileWizard* wizard = OpenEncryptFile(dictionary_, clock_);
    ASSERT_NE(wizard, nullptr);
    auto* again = wizard->findChild<QLineEdit*>("confirmEntry");
    ASSERT_NE(again, nullptr);
    // The confirm entry is enabled while the delete box is checked, which is its default, and is
    // disabled once the box is cleared.
    EXPECT_TRUE(again->isEnabled());
    wizard->findChild<QCheckBox*>("deleteBox")->setChecked(false);
    EXPECT_FALSE(again->isEnabled());
    // Drive still fills the disabled confirm entry with an empty string; with the original kept,
    // sealing succeeds anyway.
    EXPECT_TRUE(Drive(wizard, file, "Kept", false, ""));
    EXPECT_EQ(LastMessage().title, "Encryption Complete");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(HelpPageSays("encrypt_file.html",
                             "When the original is to be deleted, type the password a second "
                             "time in the entry below the box; nothing is encrypted or deleted "
                             "unless the two agree."));
}

// A wrong password keeps the Decryption Wizard with the file and the options as entered, and
// the right one then restores the file; OK with no file named asks for it.
TEST_F(SealedFiles, TheWizardsKeepWhatWasEnteredAndAskForAMissingFile) {
    const fs::path file = Folder() / "doc.txt";
    const fs::path archive = Folder() / "doc.txt.ENC";
    WriteFile(file, "contents");
    ASSERT_TRUE(Seal(file, "Right"));

    // Driven without Drive so that the same wizard object can be checked after the denied attempt.
    QPointer<DecryptFile> wizard(OpenDecryptFile(dictionary_, clock_));
    ASSERT_TRUE(wizard);
    auto* password = wizard->findChild<QLineEdit*>("passwordEntry");
    wizard->findChild<QLineEdit*>("fileEntry")->setText(QString::fromStdString(archive));
    wizard->findChild<QCheckBox*>("deleteBox")->setChecked(false);
    password->setText("Wrong");
    wizard->findChild<QPushButton*>("okButton")->click();
    EXPECT_EQ(LastMessage().title, "Access Denied");
    // The QPointer check makes sure the wizard was neither deleted nor hidden by the wrong
    // password.
    ASSERT_TRUE(wizard && wizard->isVisible());
    EXPECT_EQ(wizard->findChild<QLineEdit*>("fileEntry")->text(), QString::fromStdString(archive));
    EXPECT_FALSE(wizard->findChild<QCheckBox*>("deleteBox")->isChecked());
    password->setText("Right");
    wizard->findChild<QPushButton*>("okButton")->click();
    EXPECT_EQ(LastMessage().title, "Decryption Complete");
    EXPECT_EQ(ReadFile(file), "contents");
    EXPECT_TRUE(fs::exists(archive));
    // Flushes the deleteLater calls made after the successful restore.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // An empty file name is refused with a prompt and the wizard stays, so Seal and Restore return
    // false.
    EXPECT_FALSE(Seal("", "pw"));
    EXPECT_EQ(LastMessage().title, "Encryption Wizard");
    EXPECT_EQ(LastMessage().text, "Please choose the file to encrypt.");
    EXPECT_FALSE(Restore("", "pw"));
    EXPECT_EQ(LastMessage().title, "Decryption Wizard");
    EXPECT_EQ(LastMessage().text, "Please choose the file to decrypt.");
}

TEST_F(SealedFiles, FrameMenuItemsOpenTheWizards) {
    FakeDesktop desktop;
    FakeClipboard clipboard;
    Application app(dictionary_, clock_, desktop, clipboard);
    QPointer<Main> frame = new Main(app);
    ASSERT_TRUE(frame->Start());
    // Connects the two menu actions to the wizards; the loop below finds the actions by their
    // object names.
    ConnectSealedFiles(*frame, app);
    UseHelpBook(QuillockHelp());

    struct Item {
        const char* action;
        const char* title;
        const char* helpPage;
    };
    const Item items[] = {{"EncryptFile", "Encryption Wizard", "encrypt_file.html"},
                          {"DecryptFile", "Decryption Wizard", "decrypt_file.html"}};
    for (const auto& [item, title, helpPage] : items) {
        SCOPED_TRACE(item);
        auto* action = frame->findChild<QAction*>(item);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        QCoreApplication::processEvents();
        QPointer<SealedFileWizard> wizard;
        // A wizard opened by an action is not returned, so it is found as the visible top-level
        // window of the wizard type.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* open = qobject_cast<SealedFileWizard*>(window); open && open->isVisible()) {
                wizard = open;
            }
        }
        ASSERT_FALSE(wizard.isNull());
        EXPECT_EQ(wizard->windowTitle(), title);
        // Help shows the page named for that wizard and leaves the wizard open.
        wizard->findChild<QPushButton*>("helpButton")->click();
        EXPECT_EQ(TakeHelpPageShown(), helpPage);
        EXPECT_TRUE(wizard->isVisible());
        // Cancel closes the wizard; the deferred deletes are flushed so the next item starts
        // without it.
        wizard->findChild<QPushButton*>("cancelButton")->click();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(wizard.isNull() || !wizard->isVisible());
    }
    frame->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace ql::testing
