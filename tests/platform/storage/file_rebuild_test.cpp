#include "platform/storage/file_rebuild.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <string>
#include <vector>

#include "platform/storage/damage.h"
#include "tests/platform/storage/storage_fixture.h"
#include "tests/support/raw_database.h"

namespace ql::testing {
namespace {

using Code = StorageErrorCode;

constexpr int kRecords = 1500;

// Counts the super-journals SQLite opens while it lives (connections opened meanwhile).
class SuperJournals {
  public:
    SuperJournals() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "ql-super-journals";
        vfs_.xOpen = &Open;
        count_ = 0;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~SuperJournals() { sqlite3_vfs_unregister(&vfs_); }
    SuperJournals(const SuperJournals&) = delete;
    SuperJournals& operator=(const SuperJournals&) = delete;
    int Opened() const { return count_; }

  private:
    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out) {
        if ((flags & SQLITE_OPEN_MASTER_JOURNAL) != 0) {
            ++count_;
        }
        return real_->xOpen(real_, name, file, flags, out);
    }
    static inline sqlite3_vfs* real_ = nullptr;
    static inline int count_ = 0;
    sqlite3_vfs vfs_{};
};

// A file of enough records that every key spans several pages, one of them with a stored
// file; the damage tests spoil single pages of it.
class FileRebuildTest : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        ASSERT_TRUE(file_.Open(Path(), kOwnerPassword, {.create = true}));
        ASSERT_TRUE(file_.Begin());
        for (int i = 0; i < kRecords; ++i) {
            Record record = Password("alice", "service " + std::to_string(i),
                                     "name " + std::to_string((i * 7) % kRecords));
            record.SetText("P_:URL", "https://host" + std::to_string(i) + ".example/login");
            ASSERT_TRUE(file_.Add(record)) << file_.LastError().message;
        }
        ASSERT_TRUE(file_.Commit());
        Record first(PasswordsSchema());
        ASSERT_TRUE(Read(file_, 0, first));
        ASSERT_TRUE(file_.SetBlob(first, "P_:EncryptedFile", std::string(3000, 'b')));
    }

    std::filesystem::path Path() const { return File("QL_DATA.TPS"); }

    // The record of the `index`th service added.
    bool Read(DataFile& file, int index, Record& record) {
        record = Password("", "", "");
        record.SetNumber("P_:ID", index + 1);
        return file.Get("P_:KEYID", record);
    }

    // Every record in the order of the key: its ID and name, or nothing when the key cannot
    // be read.
    std::vector<std::string> InKeyOrder(DataFile& file, const std::string& key) {
        std::vector<std::string> seen;
        if (!file.Set(key)) {
            return {};
        }
        Record record(PasswordsSchema());
        while (file.Next(record)) {
            seen.push_back(std::to_string(record.Number("P_:ID")) + " " +
                           record.Clipped("P_:Name"));
        }
        return file.LastError().code == Code::NoMoreRecords ? seen : std::vector<std::string>{};
    }

    void ExpectNothingLeftBeside(const std::filesystem::path& path) {
        EXPECT_FALSE(std::filesystem::exists(RebuildingPath(path)));
        EXPECT_FALSE(std::filesystem::exists(RebuiltPath(path)));
        EXPECT_FALSE(std::filesystem::exists(RebuildingPath(path).string() + "-journal"));
        for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
            EXPECT_EQ(entry.path().filename().string().find("-mj"), std::string::npos)
                << entry.path();
        }
    }

    // The page of a record's note whose loss SQLite alone would not notice: blank, it leaves
    // the note readable, but cut.
    int SilentlyLostPage(const std::string& bytes, const std::string& service,
                         const std::string& note) {
        for (int page = int(bytes.size() / 4096); page > 1; --page) {
            std::string lost = bytes;
            std::fill(lost.begin() + (page - 1) * 4096, lost.begin() + page * 4096, '\0');
            WriteBytes(Path(), lost);
            sqlite3* db = nullptr;
            sqlite3_stmt* read = nullptr;
            bool cut = false;
            if (sqlite3_open_v2(Path().c_str(), &db, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK &&
                sqlite3_key(db, kOwnerPassword, int(std::strlen(kOwnerPassword))) == SQLITE_OK &&
                sqlite3_exec(db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr) ==
                    SQLITE_OK &&
                sqlite3_prepare_v2(db, "SELECT CAST(NOTES AS BLOB) FROM Pwd WHERE SERVICE = ?1", -1,
                                   &read, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(read, 1, service.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(read) == SQLITE_ROW) {
                    const auto* data = static_cast<const char*>(sqlite3_column_blob(read, 0));
                    cut = std::string(data, size_t(sqlite3_column_bytes(read, 0))) != note;
                }
            }
            sqlite3_finalize(read);
            sqlite3_close_v2(db);
            if (cut) {
                WriteBytes(Path(), bytes);
                return page;
            }
        }
        WriteBytes(Path(), bytes);
        return 0;
    }

    DataFile file_{PasswordsSchema()};
};

TEST_F(FileRebuildTest, ADamagedKeyPageIsBuiltAgainFromTheRecords) {
    const std::vector<std::string> before = InKeyOrder(file_, "P_:KEYNAME");
    ASSERT_EQ(before.size(), size_t(kRecords));
    Record readBefore(PasswordsSchema());
    ASSERT_TRUE(Read(file_, 42, readBefore));
    const int root = RootPage(Path(), kOwnerPassword, "Pwd_KEYNAME");
    file_.Close();
    DamagePage(Path(), root);

    ASSERT_TRUE(file_.Open(Path(), kOwnerPassword));
    // A second reader that read the file before the rebuild, as the other program would.
    RawDatabase other(Path(), kOwnerPassword);
    EXPECT_EQ(other.Text("SELECT count(*) FROM Pwd INDEXED BY Pwd_KEYSERVICE WHERE USER > ''"),
              std::to_string(kRecords));
    EXPECT_TRUE(InKeyOrder(file_, "P_:KEYNAME").empty());
    EXPECT_EQ(file_.LastError().code, Code::KeyDamaged);
    EXPECT_FALSE(file_.CheckKeys());
    EXPECT_EQ(file_.LastError().code, Code::KeyDamaged) << "the records themselves are sound";

    std::vector<double> progress;
    ASSERT_TRUE(file_.RebuildKeys([&](double done) { progress.push_back(done); }))
        << file_.LastError().message;
    EXPECT_TRUE(file_.CheckKeys()) << file_.LastError().message;
    EXPECT_EQ(InKeyOrder(file_, "P_:KEYNAME"), before) << "every record, with its own ID";
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    std::string blob;
    Record first(PasswordsSchema());
    ASSERT_TRUE(Read(file_, 0, first));
    ASSERT_TRUE(file_.GetBlob(first, "P_:EncryptedFile", blob));
    EXPECT_EQ(blob, std::string(3000, 'b'));
    // A record read before the rebuild is the same record afterwards.
    readBefore.SetText("P_:URL", "https://changed.example");
    EXPECT_TRUE(file_.Put(readBefore)) << file_.LastError().message;

    EXPECT_EQ(other.Text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(other.Text("SELECT count(*) FROM Pwd INDEXED BY Pwd_KEYNAME WHERE USER > ''"),
              std::to_string(kRecords));
    EXPECT_EQ(other.Text("SELECT URL FROM Pwd WHERE SERVICE = 'service 42'"),
              "https://changed.example");
    ExpectNothingLeftBeside(Path());
}

TEST_F(FileRebuildTest, APlainFileIsRebuiltAndItsReadersSeeTheNewFile) {
    const std::filesystem::path path = File("QLOCK_S.TPS");
    {
        DataFile scripts(ScriptPasteSchema());
        ASSERT_TRUE(scripts.Open(path, "", {.create = true}));
        ASSERT_TRUE(scripts.Begin());
        Record record(ScriptPasteSchema());
        for (int i = 0; i < 800; ++i) {
            record.SetText("SP_:Paste", "[NAME][TAB][PASSWORD][ENTER] " + std::to_string(i));
            ASSERT_TRUE(scripts.Add(record));
        }
        ASSERT_TRUE(scripts.Commit());
    }
    RawDatabase other(path, "");
    const std::string count =
        "SELECT count(*) FROM ScriptPaste INDEXED BY ScriptPaste_KEYPASTE "
        "WHERE PASTE > ''";
    ASSERT_EQ(other.Text(count), "800");
    DamagePage(path, RootPage(path, "", "ScriptPaste_KEYPASTE"), true);

    DataFile scripts(ScriptPasteSchema());
    ASSERT_TRUE(scripts.Open(path, ""));
    EXPECT_FALSE(scripts.CheckKeys());
    EXPECT_EQ(scripts.LastError().code, Code::KeyDamaged);
    ASSERT_TRUE(scripts.RebuildKeys()) << scripts.LastError().message;
    EXPECT_TRUE(scripts.CheckKeys()) << scripts.LastError().message;
    EXPECT_EQ(other.Text(count), "800") << "the other reader must not keep the old pages";
    EXPECT_EQ(other.Text("PRAGMA integrity_check"), "ok");
    ExpectNothingLeftBeside(path);
}

// Damage in the records themselves is the data's: no rebuild can mend it, and none pretends
// to.
TEST_F(FileRebuildTest, DamagedRecordsFailTheRebuildAndLeaveTheFileAsItWas) {
    const int table = RootPage(Path(), kOwnerPassword, "Pwd");
    file_.Close();
    DamagePage(Path(), table);
    const std::string damaged = ReadBytes(Path());
    ASSERT_TRUE(file_.Open(Path(), kOwnerPassword));
    ASSERT_FALSE(file_.CheckKeys());
    ASSERT_EQ(file_.LastError().code, Code::DriverError) << "the records are damaged";
    EXPECT_FALSE(file_.RebuildKeys());
    EXPECT_NE(file_.LastError().code, Code::None);
    file_.Close();
    EXPECT_EQ(ReadBytes(Path()), damaged);
    ExpectNothingLeftBeside(Path());
}

TEST_F(FileRebuildTest, ACopyThatACrashInterruptedIsFinishedAtTheNextOpen) {
    const std::vector<std::string> before = InKeyOrder(file_, "P_:KEYSERVICE");
    file_.Close();
    // The complete new file was beside the data file when the copy over it stopped half way.
    std::filesystem::copy_file(Path(), RebuiltPath(Path()));
    WriteBytes(RebuildingPath(Path()), "left from an earlier build");
    std::string half = ReadBytes(Path());
    for (size_t at = half.size() / 2; at < half.size(); ++at) {
        half[at] = static_cast<char>(half[at] ^ 0x33);
    }
    WriteBytes(Path(), half);

    ASSERT_TRUE(file_.Open(Path(), kOwnerPassword)) << file_.LastError().message;
    EXPECT_EQ(InKeyOrder(file_, "P_:KEYSERVICE"), before);
    EXPECT_TRUE(file_.CheckKeys()) << file_.LastError().message;
    ExpectNothingLeftBeside(Path());
}

// An open in another program leaves the files of a rebuild under way alone, and never puts
// anything but a whole new file in the data file's place.
TEST_F(FileRebuildTest, AnOpenLeavesARebuildUnderWayAloneAndTakesOnlyAWholeFile) {
    file_.Close();
    const std::string data = ReadBytes(Path());
    WriteBytes(RebuildingPath(Path()), "being built");
    {
        const int fd = ::open(RebuildLockPath(Path()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        DataFile elsewhere(PasswordsSchema());
        ASSERT_TRUE(elsewhere.Open(Path(), kOwnerPassword, {.privateConnection = true}));
        EXPECT_TRUE(std::filesystem::exists(RebuildingPath(Path()))) << "another's build";
        ::close(fd);
    }
    WriteBytes(RebuiltPath(Path()), std::string(100, 'x'));
    ASSERT_TRUE(file_.Open(Path(), kOwnerPassword)) << file_.LastError().message;
    EXPECT_EQ(ReadBytes(Path()), data) << "a rebuilt file that is not whole is never taken";
    ExpectNothingLeftBeside(Path());
    EXPECT_TRUE(file_.CheckKeys());
}

TEST_F(FileRebuildTest, AChangeMadeWhileTheNewFileWasBuiltIsKept) {
    RawDatabase other(Path(), kOwnerPassword);
    bool written = false;
    // The other program writes as soon as it may: after the new file is complete, before it
    // is copied over the data file.
    ASSERT_TRUE(file_.RebuildKeys([&](double) {
        written = written || other.Run(
                                 "UPDATE Pwd SET URL = 'https://late.example' WHERE "
                                 "SERVICE = 'service 7'") == SQLITE_OK;
    })) << file_.LastError().message;
    ASSERT_TRUE(written);
    Record record(PasswordsSchema());
    ASSERT_TRUE(Read(file_, 7, record));
    EXPECT_EQ(record.Clipped("P_:URL"), "https://late.example");
    EXPECT_TRUE(file_.CheckKeys()) << file_.LastError().message;
}

// A read that meets damage asks the program to mend the file and, when it did, reads again;
// work on a connection of its own never asks.
TEST_F(FileRebuildTest, AReadThatMeetsDamageIsMadeAgainOnceTheProgramMendsIt) {
    const int root = RootPage(Path(), kOwnerPassword, "Pwd_KEYNAME");
    file_.Close();
    DamagePage(Path(), root);
    ASSERT_TRUE(file_.Open(Path(), kOwnerPassword));

    int asked = 0;
    bool mend = false;
    const DamageHandler previous = SetDamageHandler([&](DataFile& damaged) {
        ++asked;
        EXPECT_EQ(&damaged, &file_);
        return mend && damaged.RebuildKeys() ? DamageAnswer::Mended : DamageAnswer::Left;
    });
    Record record = Password("alice", "service 1", "name 7");
    EXPECT_FALSE(file_.Get("P_:KEYNAME", record));
    EXPECT_EQ(file_.LastError().code, Code::KeyDamaged);
    EXPECT_EQ(asked, 1);

    DataFile own(PasswordsSchema());
    ASSERT_TRUE(own.Open(Path(), kOwnerPassword, {.privateConnection = true}));
    Record mine = record;
    EXPECT_FALSE(own.Get("P_:KEYNAME", mine));
    EXPECT_EQ(asked, 1);
    own.Close();

    mend = true;
    EXPECT_TRUE(file_.Get("P_:KEYNAME", record)) << file_.LastError().message;
    EXPECT_EQ(record.Clipped("P_:Name"), "name 7");
    EXPECT_EQ(asked, 2);
    SetDamageHandler(previous);
}

// The program rebuilding the keys is killed at each step of the rebuild while a second program
// has the file open: the second program reads every record whole right after the kill, what it
// writes then stays through the next start, and nothing of the rebuild is left beside the file.
TEST_F(FileRebuildTest, ARebuildKilledAtAnyStepLosesNothingTheOtherProgramReadsOrWrites) {
    file_.Close();
    int steps = 0;
    {
        const SuperJournals superJournals;
        DataFile own(PasswordsSchema());
        ASSERT_TRUE(own.Open(Path(), kOwnerPassword, {.privateConnection = true}));
        ASSERT_TRUE(own.RebuildKeys([&](double) { ++steps; })) << own.LastError().message;
        EXPECT_EQ(superJournals.Opened(), 0) << "one a kill would leave beside the file";
    }
    ASSERT_GT(steps, 10);
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step) + " of " + std::to_string(steps));
        DataFile other(PasswordsSchema());
        ASSERT_TRUE(other.Open(Path(), kOwnerPassword, {.privateConnection = true}));
        ASSERT_EQ(InKeyOrder(other, "P_:KEYSERVICE").size(), size_t(kRecords));

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DataFile own(PasswordsSchema());
            int calls = 0;
            if (own.Open(Path(), kOwnerPassword, {.privateConnection = true})) {
                own.RebuildKeys([&](double) {
                    if (calls++ == step) {
                        ::raise(SIGKILL);
                    }
                });
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        EXPECT_EQ(InKeyOrder(other, "P_:KEYNAME").size(), size_t(kRecords));
        Record record(PasswordsSchema());
        ASSERT_TRUE(Read(other, 7, record)) << other.LastError().message;
        const std::string url = "https://after-kill-" + std::to_string(step) + ".example";
        record.SetText("P_:URL", url);
        ASSERT_TRUE(other.Put(record)) << other.LastError().message;
        other.Close();

        DataFile next(PasswordsSchema());
        ASSERT_TRUE(next.Open(Path(), kOwnerPassword, {.privateConnection = true}));
        ASSERT_TRUE(Read(next, 7, record));
        EXPECT_EQ(record.Clipped("P_:URL"), url);
        EXPECT_TRUE(next.CheckKeys()) << next.LastError().message;
        next.Close();
        ExpectNothingLeftBeside(Path());
    }
}

// A page of a record's long note that the disk lost (blank, as a power cut leaves it) or
// spoiled is damage wherever it is met: the read fails as damaged and asks the program to mend
// the file, and the check finds the records damaged; the note never comes back cut, so it
// cannot be saved so.
TEST_F(FileRebuildTest, ALostOrSpoiledPageOfALongNoteIsToldAsDamage) {
    for (const bool blank : {true, false}) {
        SCOPED_TRACE(blank ? "blank page" : "spoiled page");
        const std::string service = blank ? "long note" : "spoiled note";
        const std::string note(9000, 'n');
        Record record = Password("alice", service, "me");
        record.SetText("P_:Notes", note);
        ASSERT_TRUE(file_.Add(record)) << file_.LastError().message;
        const int64_t id = record.Number("P_:ID");
        file_.Close();
        const std::string sound = ReadBytes(Path());
        const int page = SilentlyLostPage(sound, service, note);
        ASSERT_GT(page, 0) << "the note's last page";
        if (blank) {
            std::string lost = sound;
            std::fill(lost.begin() + (page - 1) * 4096, lost.begin() + page * 4096, '\0');
            WriteBytes(Path(), lost);
        } else {
            DamagePage(Path(), page);
        }

        ASSERT_TRUE(file_.Open(Path(), kOwnerPassword));
        int asked = 0;
        const DamageHandler previous = SetDamageHandler([&](DataFile&) {
            ++asked;
            return DamageAnswer::Left;
        });
        Record read(PasswordsSchema());
        read.SetNumber("P_:ID", id);
        EXPECT_FALSE(file_.Get("P_:KEYID", read)) << "read " << read.Text("P_:Notes").size();
        EXPECT_EQ(file_.LastError().code, Code::KeyDamaged);
        EXPECT_EQ(asked, 1);
        SetDamageHandler(previous);
        EXPECT_FALSE(file_.CheckKeys());
        EXPECT_EQ(file_.LastError().code, Code::DriverError) << file_.LastError().message;

        // The next case adds its note to the sound file.
        file_.Close();
        WriteBytes(Path(), sound);
        ASSERT_TRUE(file_.Open(Path(), kOwnerPassword));
    }
}

}  // namespace
}  // namespace ql::testing
