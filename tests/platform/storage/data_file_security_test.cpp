/*
 * Checks how DataFile protects its files on disk. An encrypted file must show no record text, no
 * SQLite header and no -wal side file. New files and blobs copied out must be readable and
 * writable by the owner only. Foreign, damaged, newer or missing files must be refused with a
 * specific StorageErrorCode and left byte for byte as they were. Two tests race creators of one
 * file: first a thread against an flock held on an empty file, then forked processes released
 * together. Every opener is expected to succeed.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/storage/structure_registry.h"
#include "support/raw_database.h"
#include "tests/platform/storage/storage_fixture.h"

namespace ql::testing {
namespace {

using Code = StorageErrorCode;

class DataFileSecurityTest : public StorageTest {
  protected:
    // An encrypted file with one record whose text is easy to spot.
    void MakeFile(const std::filesystem::path& path, std::string_view password) {
        // ASSERT_TRUE in this void helper only leaves MakeFile, so a failure here lets the calling
        // test run on.
        DataFile file(PasswordsSchema());
        ASSERT_TRUE(file.Open(path, password, {.create = true})) << file.LastError().message;
        Record record = Password("alice", "MARKER-SERVICE-TEXT", "marker-name");
        ASSERT_TRUE(file.Add(record));
    }
};

TEST_F(DataFileSecurityTest, NoRecordTextReachesTheDiskOfAnEncryptedFile) {
    // An empty password gives an unencrypted file, the control for the searches below.
    MakeFile(File("plain.TPS"), "");
    MakeFile(File("QL_DATA.TPS"), kOwnerPassword);
    // The check itself finds the text where it is stored in the clear.
    EXPECT_NE(ReadBytes(File("plain.TPS")).find("MARKER-SERVICE-TEXT"), std::string::npos);
    std::string encrypted = ReadBytes(File("QL_DATA.TPS"));
    EXPECT_EQ(encrypted.find("MARKER-SERVICE-TEXT"), std::string::npos);
    EXPECT_EQ(encrypted.find("marker-name"), std::string::npos);
    // The SQLite header text must also be missing, so the bytes do not even reveal the file type.
    EXPECT_EQ(encrypted.find("SQLite format 3"), std::string::npos);
    // No side file with -wal in its name may remain beside the data files; its pages would lie
    // outside the checked file.
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().filename().string().find("-wal"), std::string::npos);
    }
}

TEST_F(DataFileSecurityTest, NewFilesArePrivateToTheirOwner) {
    MakeFile(File("QL_DATA.TPS"), kOwnerPassword);
    MakeFile(File("plain.TPS"), "");
    for (const char* name : {"QL_DATA.TPS", "plain.TPS"}) {
        const auto perms = std::filesystem::status(File(name)).permissions();
        // Masking with perms::all leaves only the nine permission bits, so exactly owner read and
        // write is required.
        EXPECT_EQ(perms & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
    }
}

TEST_F(DataFileSecurityTest, ABlobCopiedOutIsPrivateWhateverWasLeftBeside) {
    DataFile file(PasswordsSchema());
    ASSERT_TRUE(file.Open(File("QL_DATA.TPS"), kOwnerPassword, {.create = true}));
    Record record = Password("alice", "mail", "a");
    ASSERT_TRUE(file.Add(record));
    ASSERT_TRUE(file.SetBlob(record, "P_:EncryptedFile", "secret content"));

    // A partial copy left readable by all (an older run, another program), and one that
    // points elsewhere: neither decides where the content goes or who may read it.
    const auto open = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                      std::filesystem::perms::group_read | std::filesystem::perms::others_read;
    WriteBytes(File("out.bin.part"), "stale");
    std::filesystem::permissions(File("out.bin.part"), open);
    WriteBytes(File("elsewhere"), "untouched");
    // The link named like the partial copy checks that the copy is not written through it into
    // elsewhere.
    std::filesystem::create_symlink(File("elsewhere"), File("linked.bin.part"));

    ASSERT_TRUE(file.CopyBlobToFile(record, "P_:EncryptedFile", File("out.bin")));
    ASSERT_TRUE(file.CopyBlobToFile(record, "P_:EncryptedFile", File("linked.bin")));
    for (const char* name : {"out.bin", "linked.bin"}) {
        EXPECT_EQ(ReadBytes(File(name)), "secret content") << name;
        EXPECT_EQ(std::filesystem::status(File(name)).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
    }
    // The link's target keeps its own content, so nothing was written through the link.
    EXPECT_EQ(ReadBytes(File("elsewhere")), "untouched");
}

TEST_F(DataFileSecurityTest, ForeignOrDamagedFilesAreRefusedAndLeftUnchanged) {
    MakeFile(File("QL_DATA.TPS"), kOwnerPassword);
    MakeFile(File("plain.TPS"), "");
    std::string whole = ReadBytes(File("QL_DATA.TPS"));
    // One copy loses 4096 bytes from its end and another only 100, so the cut falls at different
    // points of the file.
    WriteBytes(File("truncated.TPS"), whole.substr(0, whole.size() - 4096));
    WriteBytes(File("half-page.TPS"), whole.substr(0, whole.size() - 100));
    // Eight kilobytes of one repeated byte match neither a plain nor an encrypted file.
    WriteBytes(File("garbage.TPS"), std::string(8192, '\x5a'));
    WriteBytes(File("empty.TPS"), "");

    struct Case {
        const char* name;
        const char* password;
        Code expected;
    };
    // The codes tell the causes apart. A wrong or missing key is AccessDenied, a password given
    // for a plain file is BadLayout, and short or empty files are DriverError.
    const Case cases[] = {
        {"QL_DATA.TPS", "wrong password", Code::AccessDenied},
        {"QL_DATA.TPS", "", Code::AccessDenied},         // encrypted file taken for a plain one
        {"plain.TPS", kOwnerPassword, Code::BadLayout},  // plain file given a password
        {"truncated.TPS", kOwnerPassword, Code::DriverError},
        {"half-page.TPS", kOwnerPassword, Code::DriverError},
        {"garbage.TPS", kOwnerPassword, Code::AccessDenied},
        {"empty.TPS", kOwnerPassword, Code::DriverError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password);
        std::string before = ReadBytes(File(c.name));
        DataFile file(PasswordsSchema());
        // Even with create set, Open must not rebuild or overwrite any of these files.
        EXPECT_FALSE(file.Open(File(c.name), c.password, {.create = true}));
        EXPECT_EQ(file.LastError().code, c.expected) << file.LastError().message;
        EXPECT_FALSE(file.LastError().message.empty());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(ReadBytes(File(c.name)) == before);
    }
}

// Two first starts at the same moment: the second finds the file the first has just made,
// still empty. It waits until the first has written it, then opens it; an empty file that no
// program is making is told for what it is, and one made for longer than the wait is told as
// being made.
TEST_F(DataFileSecurityTest, AFileAnotherProgramIsCreatingIsWaitedForAndAnEmptyOneIsToldSo) {
    const std::filesystem::path path = File("QL_DATA.TPS");
    WriteBytes(path, "");
    // The other program's creation: the name exists, locked, until the first pages are written.
    const int creating = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(creating, 0);
    ASSERT_EQ(::flock(creating, LOCK_EX), 0);

    DataFile impatient(PasswordsSchema());
    // The flock outlasts the 30 ms wait, so Open gives up with Locked and a message naming the
    // creation by another program.
    EXPECT_FALSE(impatient.Open(path, kOwnerPassword, {.create = true, .busyTimeoutMs = 30}));
    EXPECT_EQ(impatient.LastError().code, Code::Locked);
    EXPECT_NE(impatient.LastError().message.find("is being created by another program"),
              std::string::npos)
        << impatient.LastError().message;

    DataFile second(PasswordsSchema());
    bool opened = false;
    // Open runs on a thread so it is already waiting while this thread writes the file.
    std::thread start([&] { opened = second.Open(path, kOwnerPassword, {.create = true}); });
    // Not a measure of anything: time for the second start to find the file empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        // Writing the structure table with the owner password fills the file, and the scope ends
        // the raw handle before the lock is let go.
        RawDatabase first(path, kOwnerPassword);
        ASSERT_EQ(first.Run(kCreateStructureTable), SQLITE_OK);
    }
    ::close(creating);
    start.join();
    EXPECT_TRUE(opened) << second.LastError().message;
    second.Close();

    WriteBytes(File("empty.TPS"), "");
    DataFile left(PasswordsSchema());
    // With no lock holder, an empty file is not waited for; it fails as DriverError with the
    // empty-file message.
    EXPECT_FALSE(left.Open(File("empty.TPS"), kOwnerPassword, {.create = true}));
    EXPECT_EQ(left.LastError().code, Code::DriverError);
    EXPECT_NE(left.LastError().message.find("is empty: nothing was ever written into it"),
              std::string::npos)
        << left.LastError().message;
}

// The same with two real processes let go at the same moment, round after round: each opens
// the file, whichever of them made it.
TEST_F(DataFileSecurityTest, TwoProcessesCreatingOneFileAtOnceBothOpenIt) {
    // Each round uses a fresh file name, so every race starts with no file at all.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const std::filesystem::path path = File("round" + std::to_string(round) + ".TPS");
        int go[2];
        // The pipe is a start gate: each child blocks in read until the parent writes a byte for
        // it.
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = ::fork();
            // The child closes its copy of the write end, and _exit skips the atexit handlers it
            // inherited from gtest. Its exit status carries the result of Open.
            if (child == 0) {
                ::close(go[1]);
                char start = 0;
                // A read that ends without a byte counts as a failed start.
                const bool released = ::read(go[0], &start, 1) == 1;
                DataFile file(PasswordsSchema());
                ::_exit(released && file.Open(path, kOwnerPassword, {.create = true}) ? 0 : 1);
            }
            ASSERT_GT(child, 0);
        }
        ::close(go[0]);
        // One byte per child lets both go at once.
        const char both[2] = {1, 1};
        ASSERT_EQ(::write(go[1], both, 2), 2);
        ::close(go[1]);
        for (pid_t child : children) {
            int status = -1;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
}

TEST_F(DataFileSecurityTest, AFileIsSharedWithinTheProcessAndKeyedOnce) {
    MakeFile(File("QL_DATA.TPS"), kOwnerPassword);
    DataFile first(PasswordsSchema());
    DataFile second(PasswordsSchema());
    ASSERT_TRUE(first.Open(File("QL_DATA.TPS"), kOwnerPassword));
    // The extra . component checks that sharing goes by the file itself, not by how the path is
    // spelt.
    ASSERT_TRUE(second.Open(dir_ / "." / "QL_DATA.TPS", kOwnerPassword));
    // Equal database() pointers show that both DataFile objects use one shared database.
    EXPECT_EQ(first.database(), second.database());

    DataFile intruder(PasswordsSchema());
    // A wrong password is still refused while the file is open and keyed in this process.
    EXPECT_FALSE(intruder.Open(File("QL_DATA.TPS"), "wrong password"));
    EXPECT_EQ(intruder.LastError().code, Code::AccessDenied);
}

TEST_F(DataFileSecurityTest, MissingFileOrTableIsNotFoundUnlessCreationIsAllowed) {
    DataFile file(PasswordsSchema());
    // Without create, a missing file is NotFound and no file is made.
    EXPECT_FALSE(file.Open(File("none.TPS"), kOwnerPassword));
    EXPECT_EQ(file.LastError().code, Code::NotFound);
    EXPECT_FALSE(std::filesystem::exists(File("none.TPS")));

    MakeFile(File("QL_DATA.TPS"), kOwnerPassword);
    DataFile scripts(ScriptPasteSchema());
    // The file exists but has no table for this schema, which is NotFound until create is allowed.
    EXPECT_FALSE(scripts.Open(File("QL_DATA.TPS"), kOwnerPassword));
    EXPECT_EQ(scripts.LastError().code, Code::NotFound);
    EXPECT_TRUE(scripts.Open(File("QL_DATA.TPS"), kOwnerPassword, {.create = true}));
}

TEST_F(DataFileSecurityTest, StructureVersionsUpgradeOlderFilesAndRefuseNewerOnes) {
    // Version 1 of the layout lacks the level field.
    TableSchema old = PasswordsSchema();
    old.fields.erase(old.fields.begin() + old.FieldIndex("P_:Level"));
    // The registered version is what the running code claims for P_. The test changes it per step
    // and sets 2 again at the end.
    RegisterStructureVersion("P_", "Passwords", 1);
    {
        DataFile file(old);
        ASSERT_TRUE(file.Open(File("QL_DATA.TPS"), kOwnerPassword, {.create = true}));
        Record record(old);
        record.SetText("P_:User", "alice");
        record.SetText("P_:Service", "kept");
        ASSERT_TRUE(file.Add(record));
    }

    RegisterStructureVersion("P_", "Passwords", 2);
    {
        DataFile file(PasswordsSchema());
        ASSERT_TRUE(file.Open(File("QL_DATA.TPS"), kOwnerPassword)) << file.LastError().message;
        Record record = Password("alice", "kept", "");
        // Opening under version 2 upgrades the file, and the row written without a level reads
        // back with level 0.
        ASSERT_TRUE(file.Get("P_:KEYSERVICE", record));
        EXPECT_EQ(record.Number("P_:Level"), 0);
        record.SetNumber("P_:Level", 4000);
        ASSERT_TRUE(file.Put(record));
        StorageError error;
        // After the upgrade and a write, the file records version 2 with no error.
        EXPECT_EQ(StoredStructureVersion(file.database()->handle(), "P_", &error), 2);
        EXPECT_FALSE(error);
    }

    // With the code back at version 1 the file is newer. Open refuses it as BadLayout, naming it
    // newer, and leaves its bytes untouched even with create set.
    RegisterStructureVersion("P_", "Passwords", 1);
    std::string before = ReadBytes(File("QL_DATA.TPS"));
    {
        DataFile file(old);
        EXPECT_FALSE(file.Open(File("QL_DATA.TPS"), kOwnerPassword, {.create = true}));
        EXPECT_EQ(file.LastError().code, Code::BadLayout);
        EXPECT_NE(file.LastError().message.find("newer"), std::string::npos);
    }
    EXPECT_TRUE(ReadBytes(File("QL_DATA.TPS")) == before);
    RegisterStructureVersion("P_", "Passwords", 2);
}

}  // namespace
}  // namespace ql::testing
