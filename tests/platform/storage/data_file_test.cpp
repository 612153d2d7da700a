/*
 * Exercises DataFile against the passwords schema, plus the script-paste schema for case-sensitive
 * keys. The fixture opens or creates QL_DATA.TPS under the owner password before each test, and
 * most tests drive that one file_ through Add, Get, Put, PutFields, Delete, key walks, BLOB copies
 * and transactions. They check LastError().code after each refused call. Some tests open a second
 * raw SQLite connection on the same file with the same key and page size, to hold locks or change
 * rows behind file_'s back. The tests cover stale writes, locking, change stamps, damage detection
 * and key rebuilds.
 */
#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/storage/storage_fixture.h"

namespace ql::testing {
namespace {

using Code = StorageErrorCode;

class DataFileTest : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        // The open must succeed before any test body runs; ASSERT_TRUE in SetUp stops the test on
        // failure, and the streamed message carries the storage error text.
        ASSERT_TRUE(file_.Open(File("QL_DATA.TPS"), kOwnerPassword, {.create = true}))
            << file_.LastError().message;
    }
    // Built with the passwords schema so every test can read and write records made by the
    // Password helper without opening anything itself.
    DataFile file_{PasswordsSchema()};
};

TEST_F(DataFileTest, NoCaseUniqueKeyRefusesDuplicatePerUserOnly) {
    Record first = Password("alice", "Bank", "me");
    ASSERT_TRUE(file_.Add(first));

    // Differs from the first record only in the case of the service and in the case and trailing
    // blanks of the third value, yet the add is refused as a duplicate.
    Record sameInOtherCase = Password("alice", "BANK", "ME  ");
    EXPECT_FALSE(file_.Add(sameInOtherCase));
    EXPECT_EQ(file_.LastError().code, Code::DuplicateKey);

    // The same service under another user is accepted, so uniqueness holds within one user; the
    // count of 2 confirms the refused record was not stored.
    Record otherUser = Password("bob", "Bank", "me");
    EXPECT_TRUE(file_.Add(otherUser)) << file_.LastError().message;
    int64_t count = 0;
    ASSERT_TRUE(file_.Count(count));
    EXPECT_EQ(count, 2);
}

// Uses the bare StorageTest fixture because it needs its own file with the script-paste schema,
// opened with an empty password.
TEST_F(StorageTest, CaseSensitiveUniqueKeyTellsCaseApartButNotTrailingBlanks) {
    DataFile scripts(ScriptPasteSchema());
    ASSERT_TRUE(scripts.Open(File("QLOCK_S.TPS"), "", {.create = true}));
    Record record(ScriptPasteSchema());
    record.SetText("SP_:Paste", "A");
    ASSERT_TRUE(scripts.Add(record));
    record.SetText("SP_:Paste", "a");
    // The same buffer is added again after each text change; "a" is stored beside "A", so this key
    // tells case apart.
    EXPECT_TRUE(scripts.Add(record));
    record.SetText("SP_:Paste", "A   ");
    // "A" with trailing blanks counts as the stored "A", so blanks at the end do not make a new
    // key.
    EXPECT_FALSE(scripts.Add(record));
    EXPECT_EQ(scripts.LastError().code, Code::DuplicateKey);
}

TEST_F(DataFileTest, AutoNumberTakesHighestPlusOneAndKeepsGivenNumbers) {
    for (int i = 1; i <= 3; ++i) {
        Record record = Password("alice", "s" + std::to_string(i), "n");
        ASSERT_TRUE(file_.Add(record));
        // On an empty file, IDs left unset are numbered 1, 2 and 3 in turn, and Add writes the
        // chosen number back into the buffer.
        EXPECT_EQ(record.Number("P_:ID"), i);
    }
    Record given = Password("alice", "given", "n");
    // An ID given by the caller is kept as it is.
    given.SetNumber("P_:ID", 10);
    ASSERT_TRUE(file_.Add(given));
    Record next = Password("alice", "next", "n");
    ASSERT_TRUE(file_.Add(next));
    // With IDs 1, 2, 3 and 10 stored, the next free number is the highest plus one, 11, not 4.
    EXPECT_EQ(next.Number("P_:ID"), 11);

    Record clash = Password("alice", "clash", "n");
    clash.SetNumber("P_:ID", 10);
    // A given ID that is already stored is refused like any duplicate key.
    EXPECT_FALSE(file_.Add(clash));
    EXPECT_EQ(file_.LastError().code, Code::DuplicateKey);
}

TEST_F(DataFileTest, GetPutDeleteWorkOnTheRecordRead) {
    Record record = Password("alice", "Mail", "me");
    record.SetText("P_:URL", "https://mail.example");
    ASSERT_TRUE(file_.Add(record));

    // The key buffer differs in case from the stored record, and Get still finds it and fills
    // every field of the buffer from the row.
    Record key = Password("ALICE", "mail", "ME");
    ASSERT_TRUE(file_.Get("P_:KEYSERVICE", key));
    EXPECT_EQ(key.Clipped("P_:URL"), "https://mail.example");
    // Text returns the field padded to its width of 128 bytes, while Clipped drops the padding.
    EXPECT_EQ(key.Text("P_:Service").size(), 128u) << "padded to the field width";
    EXPECT_EQ(key.Clipped("P_:Service"), "Mail");

    key.SetText("P_:URL", "https://new.example");
    // Put writes back over the row that Get read into this buffer.
    ASSERT_TRUE(file_.Put(key));
    Record again = Password("alice", "Mail", "me");
    ASSERT_TRUE(file_.Get("P_:KEYSERVICE", again));
    EXPECT_EQ(again.Clipped("P_:URL"), "https://new.example");

    ASSERT_TRUE(file_.Delete(again));
    // Once the row is deleted, a Put from the buffer that read it finds nothing to write over.
    EXPECT_FALSE(file_.Put(key));
    EXPECT_EQ(file_.LastError().code, Code::RecordNotFound);
    EXPECT_FALSE(file_.Get("P_:KEYSERVICE", again));
    EXPECT_EQ(file_.LastError().code, Code::RecordNotFound);
    // An unknown key name is an expression error, not a missing record.
    EXPECT_FALSE(file_.Get("P_:NOSUCHKEY", again));
    EXPECT_EQ(file_.LastError().code, Code::BadExpression);

    // Opening a file that is already open is refused, and the open file stays usable.
    EXPECT_FALSE(file_.Open(File("QL_DATA.TPS"), kOwnerPassword));
    EXPECT_EQ(file_.LastError().code, Code::AlreadyOpen);
    EXPECT_TRUE(file_.IsOpen());
    file_.Close();
    // After Close, every operation must report NotOpen.
    EXPECT_FALSE(file_.Add(record));
    EXPECT_EQ(file_.LastError().code, Code::NotOpen);
}

// Every write under an owner and every record a batch fetches reads by key: the read is
// prepared once and serves the next reads with their own values, hit or miss.
TEST_F(DataFileTest, ReadsByAKeyShareOnePreparedStatementAndFindTheirOwnRecords) {
    for (const char* service : {"Bank", "Mail", "Shop"}) {
        Record record = Password("alice", service, "me");
        record.SetText("P_:URL", std::string("https://") + service + ".example");
        ASSERT_TRUE(file_.Add(record));
    }
    sqlite3* db = file_.database()->handle();
    // Lists the SQL of every statement currently prepared on the connection, walking SQLite's
    // statement list from its head.
    const auto statements = [db] {
        std::vector<std::string> sql;
        for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
            sql.emplace_back(sqlite3_sql(s));
        }
        return sql;
    };
    // Taken after the adds, so statements prepared by the writes are already counted.
    const size_t before = statements().size();
    const std::vector<std::pair<std::string, std::string>> reads = {
        {"mail", "https://Mail.example"}, {"BANK", "https://Bank.example"}, {"Forum", ""},
        {"shop", "https://Shop.example"}, {"Mail", "https://Mail.example"},
    };
    for (const auto& [service, url] : reads) {
        Record key = Password("alice", service, "me");
        EXPECT_EQ(file_.Get("P_:KEYSERVICE", key), !url.empty()) << service;
        EXPECT_EQ(key.Clipped("P_:URL"), url) << service;
    }
    const std::vector<std::string> after = statements();
    // Five reads with different values, hits and a miss, add exactly one prepared statement, which
    // stays prepared after the reads.
    ASSERT_EQ(after.size(), before + 1) << "one statement prepared for all the reads, and kept";
    EXPECT_EQ(after.front().rfind("SELECT ", 0), 0u) << after.front();
}

// Writing chosen fields leaves every other column as stored, whatever the buffer holds.
TEST_F(DataFileTest, PutFieldsWritesOnlyTheFieldsNamed) {
    Record record = Password("alice", "Mail", "me");
    // The length is given explicitly so every byte of the value is stored as set.
    record.SetText("P_:Password", std::string("\x01old", 4));
    ASSERT_TRUE(file_.Add(record));
    const size_t password = size_t(PasswordsSchema().FieldIndex("P_:Password"));
    const size_t service = size_t(PasswordsSchema().FieldIndex("P_:Service"));

    record.SetText("P_:Password", std::string("\x02new", 4));
    // This change stays in the buffer only; the field list passed next leaves it out, so the
    // stored service must stay "Mail".
    record.SetText("P_:Service", "Changed in the buffer only");
    const size_t fields[] = {password};
    // Fields are named by their index in the schema.
    ASSERT_TRUE(file_.PutFields(record, fields));
    Record again = Password("alice", "Mail", "me");
    ASSERT_TRUE(file_.Get("P_:KEYSERVICE", again));
    EXPECT_EQ(again.Clipped("P_:Password"), std::string("\x02new", 4));
    EXPECT_EQ(again.Clipped("P_:Service"), "Mail");

    struct Refused {
        std::vector<size_t> fields;
        bool deleted;
        Code code;
    };
    const size_t blob = size_t(PasswordsSchema().FieldIndex("P_:EncryptedFile"));
    // Refused cases in turn: an empty list, a BLOB field, an index past the schema (999) beside a
    // valid one, all expression errors; then a valid list after the row is deleted, which finds no
    // record.
    for (const Refused& r :
         {Refused{{}, false, Code::BadExpression}, Refused{{blob}, false, Code::BadExpression},
          Refused{{service, 999}, false, Code::BadExpression},
          Refused{{password}, true, Code::RecordNotFound}}) {
        if (r.deleted) {
            ASSERT_TRUE(file_.Delete(again));
        }
        EXPECT_FALSE(file_.PutFields(record, r.fields));
        EXPECT_EQ(file_.LastError().code, r.code);
    }
}

// Two programs share the file: a write must go over the row its buffer read, so that
// neither undoes the other's change without a word.
TEST_F(DataFileTest, PutRefusesARowChangedSinceItWasRead) {
    Record record = Password("alice", "Mail", "me");
    ASSERT_TRUE(file_.Add(record));
    Record mine = Password("alice", "Mail", "me");
    ASSERT_TRUE(file_.Get("P_:KEYSERVICE", mine));

    // A buffer goes on being written after its own writes and after an add.
    mine.SetText("P_:Notes", "first");
    // A buffer's own successful Put keeps it current, so a second Put from it goes through.
    ASSERT_TRUE(file_.Put(mine));
    mine.SetText("P_:Notes", "second");
    ASSERT_TRUE(file_.Put(mine)) << file_.LastError().message;
    record.SetText("P_:URL", "https://added.example");
    // The add's buffer still holds the row as first added, which the Puts from mine have since
    // changed.
    EXPECT_FALSE(file_.Put(record)) << "the add's buffer no longer holds the stored row";
    EXPECT_EQ(file_.LastError().code, Code::ChangedElsewhere);

    // The other program changes the web address behind our back, through its own
    // connection; the case of a key alone counts as a change.
    sqlite3* other = nullptr;
    // A second connection on the same file; the key and the page size must match what DataFile
    // uses, or SQLite cannot read the enciphered pages.
    ASSERT_EQ(sqlite3_open(File("QL_DATA.TPS").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_key(other, kOwnerPassword, static_cast<int>(strlen(kOwnerPassword))),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const char* changes[] = {
        "UPDATE Pwd SET URL = 'https://theirs.example'",
        "UPDATE Pwd SET SERVICE = 'MAIL'",
    };
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        Record stale = Password("alice", "Mail", "me");
        // Each case reads afresh, so the buffer is current until the other connection writes.
        ASSERT_TRUE(file_.Get("P_:KEYSERVICE", stale));
        ASSERT_EQ(sqlite3_exec(other, change, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(other);
        stale.SetText("P_:Notes", "mine");
        EXPECT_FALSE(file_.Put(stale));
        EXPECT_EQ(file_.LastError().code, Code::ChangedElsewhere);
        // The refused Put must leave no transaction open on file_'s connection.
        EXPECT_EQ(file_.database()->TransactionDepth(), 0);
    }
    sqlite3_close(other);
    Record stored = Password("alice", "Mail", "me");
    ASSERT_TRUE(file_.Get("P_:KEYSERVICE", stored));
    // The stored row shows both of the other connection's changes and the notes from mine's last
    // good Put; none of the refused writes landed.
    EXPECT_EQ(stored.Clipped("P_:URL"), "https://theirs.example");
    EXPECT_EQ(stored.Clipped("P_:Service"), "MAIL");
    EXPECT_EQ(stored.Clipped("P_:Notes"), "second");

    // A change that makes every earlier read stale refuses a write even over an
    // unchanged row; a buffer read afterwards is written.
    ASSERT_FALSE(file_.database()->InvalidateEarlierReads());
    stored.SetText("P_:Notes", "after");
    EXPECT_FALSE(file_.Put(stored));
    EXPECT_EQ(file_.LastError().code, Code::ChangedElsewhere);
    // Reading again makes the buffer current, so the same change is then written.
    ASSERT_TRUE(file_.Get("P_:KEYSERVICE", stored));
    stored.SetText("P_:Notes", "after");
    EXPECT_TRUE(file_.Put(stored)) << file_.LastError().message;
}

TEST_F(DataFileTest, SetNextPreviousWalkAKeyBothWays) {
    // Added out of order, so the walks below show key order and not insertion order.
    for (const char* service : {"c", "a", "d", "b"}) {
        Record record = Password("alice", service, "n");
        ASSERT_TRUE(file_.Add(record));
    }
    auto walk = [&](bool forward) {
        std::string seen;
        Record record(PasswordsSchema());
        // Walks until Next or Previous fails; each walk must end on NoMoreRecords rather than
        // another error.
        while (forward ? file_.Next(record) : file_.Previous(record)) {
            seen += record.Clipped("P_:Service");
        }
        EXPECT_EQ(file_.LastError().code, Code::NoMoreRecords);
        return seen;
    };
    // Set with no record starts the walk at the end of the key that suits the direction: Next
    // gives "abcd", Previous gives "dcba".
    ASSERT_TRUE(file_.Set("P_:KEYSERVICE"));
    EXPECT_EQ(walk(true), "abcd");
    ASSERT_TRUE(file_.Set("P_:KEYSERVICE"));
    EXPECT_EQ(walk(false), "dcba");
    // Set with a record starts at that key, matched without case; the record found there, "b", is
    // included in both directions.
    ASSERT_TRUE(file_.Set("P_:KEYSERVICE", Password("alice", "B", "n")));
    EXPECT_EQ(walk(true), "bcd");
    ASSERT_TRUE(file_.Set("P_:KEYSERVICE", Password("alice", "B", "n")));
    EXPECT_EQ(walk(false), "ba");
}

TEST_F(DataFileTest, BinaryFieldsAndBlobsRoundTripEveryByte) {
    std::string low;
    std::string high;
    for (int i = 0; i < 128; ++i) {
        // low runs from byte 127 down to byte 0, then its last byte is replaced below.
        low += static_cast<char>(127 - i);  // ends in NUL, holds a space and quotes
        // high covers every byte from 128 to 255.
        high += static_cast<char>(128 + i);
    }
    low[127] = ' ';  // a trailing blank must survive in enciphered data
    Record record = Password("alice", "Vault", "me");
    record.SetText("P_:Password", low);
    record.SetText("P_:ConfirmPassword", high);
    ASSERT_TRUE(file_.Add(record));

    std::string mebibyte(1 << 20, '\0');
    for (size_t i = 0; i < mebibyte.size(); ++i) {
        // A byte pattern that varies along the whole mebibyte, so a misplaced or repeated chunk
        // would not match.
        mebibyte[i] = static_cast<char>((i * 7919 + i / 256) & 0xff);
    }
    WriteBytes(File("source.bin"), mebibyte);
    ASSERT_TRUE(file_.CopyFileToBlob(record, "P_:EncryptedFile", File("source.bin")));

    // Closing and reopening makes the reads below come from the file on disk.
    file_.Close();
    ASSERT_TRUE(file_.Open(File("QL_DATA.TPS"), kOwnerPassword));
    Record read = Password("alice", "Vault", "me");
    ASSERT_TRUE(file_.Get("P_:KEYSERVICE", read));
    EXPECT_EQ(read.Text("P_:Password"), low);
    EXPECT_EQ(read.Text("P_:ConfirmPassword"), high);
    int64_t size = 0;
    ASSERT_TRUE(file_.BlobSize(read, "P_:EncryptedFile", size));
    EXPECT_EQ(size, 1 << 20);
    ASSERT_TRUE(file_.CopyBlobToFile(read, "P_:EncryptedFile", File("copy.bin")));
    EXPECT_TRUE(ReadBytes(File("copy.bin")) == mebibyte);
    // The file copied out of the BLOB must be readable and writable by its owner only.
    EXPECT_EQ(std::filesystem::status(File("copy.bin")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    std::string small("\0\xff tail ", 8);
    // SetBlob replaces the whole mebibyte with eight bytes that begin with a NUL and end in a
    // blank.
    ASSERT_TRUE(file_.SetBlob(read, "P_:EncryptedFile", small));
    std::string back;
    ASSERT_TRUE(file_.GetBlob(read, "P_:EncryptedFile", back));
    EXPECT_EQ(back, small);

    const int64_t row = read.RowId();
    ASSERT_TRUE(file_.Delete(read));
    Record reused = Password("alice", "Other", "me");
    ASSERT_TRUE(file_.Add(reused));
    // With its only row deleted, the table gives the next add the same row ID, so a BLOB left
    // behind would now show up under the new record.
    ASSERT_EQ(reused.RowId(), row) << "the emptied table hands out the same row again";
    ASSERT_TRUE(file_.BlobSize(reused, "P_:EncryptedFile", size));
    EXPECT_EQ(size, 0) << "a deleted record's BLOB goes with it";
}

TEST_F(DataFileTest, TextLongerThanItsFieldKeepsWholeCharactersOnly) {
    // Each character takes 1 to 4 bytes; the field is cut before the one that would not fit.
    for (const std::string character : {"\u0436", "\u4E2D", "\U0001F600"}) {
        std::string text;
        // Builds at least 132 bytes, more than the 127 left in the 128-byte field after the
        // leading "x".
        while (text.size() < 128 + 4) {
            text += character;
        }
        Record record = Password("alice", "Vault " + std::to_string(character.size()), "me");
        record.SetText("P_:Service", "x" + text);  // the 128th byte is inside a character
        record.SetText("P_:Notes", std::string(9999, 'n') + character);
        ASSERT_TRUE(file_.Add(record));
        Record read(PasswordsSchema());
        // Reads back by ID, set as text, so the cut service is never used as the lookup key.
        read.SetText("P_:ID", std::to_string(record.Number("P_:ID")));
        ASSERT_TRUE(file_.Get("P_:KEYID", read));
        const std::string service = read.Clipped("P_:Service");
        // Keeps as many whole characters as fit in 127 bytes: for 3-byte characters, 127 / 3 = 42
        // characters, 126 bytes, plus "x" makes 127.
        EXPECT_EQ(service, "x" + text.substr(0, 127 / character.size() * character.size()))
            << character.size() << "-byte characters";
        // The character after 9999 bytes of notes is dropped whole, with no partial bytes left at
        // the end.
        EXPECT_EQ(read.Text("P_:Notes"), std::string(9999, 'n'));
    }
}

TEST_F(DataFileTest, TransactionsNestAndRollBackOnFailure) {
    ASSERT_TRUE(file_.Begin());
    Record a = Password("alice", "a", "n");
    ASSERT_TRUE(file_.Add(a));
    ASSERT_TRUE(file_.Begin());
    Record b = Password("alice", "b", "n");
    ASSERT_TRUE(file_.Add(b));
    // Rolls back only to the inner Begin: b goes and a stays, and the outer Commit then stores a
    // alone.
    ASSERT_TRUE(file_.Rollback());  // only the inner work
    ASSERT_TRUE(file_.Commit());
    int64_t count = 0;
    ASSERT_TRUE(file_.Count(count));
    EXPECT_EQ(count, 1);

    // A change of several records that fails half-way leaves nothing behind.
    {
        // The Transaction is never committed; when its scope ends, the test expects c's add to be
        // undone as well.
        Transaction transaction(*file_.database());
        Record c = Password("bob", "c", "n");
        ASSERT_TRUE(file_.Add(c));
        a.SetText("P_:User", "bob");
        // Moving a to bob's "c" makes it a duplicate of the record just added, so this Put fails
        // half-way through the work.
        a.SetText("P_:Service", "c");  // now clashes with c
        EXPECT_FALSE(file_.Put(a));
        EXPECT_EQ(file_.LastError().code, Code::DuplicateKey);
    }
    ASSERT_TRUE(file_.Count(count));
    EXPECT_EQ(count, 1);
    Record stillThere = Password("alice", "a", "n");
    EXPECT_TRUE(file_.Get("P_:KEYSERVICE", stillThere));
    EXPECT_EQ(file_.database()->TransactionDepth(), 0);
}

TEST_F(DataFileTest, LockHeldByAnotherConnectionReportsLocked) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File("QL_DATA.TPS").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_key(other, kOwnerPassword, static_cast<int>(strlen(kOwnerPassword))),
              SQLITE_OK);
    // The other connection takes an exclusive lock and keeps it until its COMMIT below.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA cipher_page_size = 4096; BEGIN EXCLUSIVE", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Closes the fixture's file so that only the new DataFile opens the path while the lock is
    // held.
    file_.Close();
    DataFile impatient(PasswordsSchema());
    // With a 50 ms busy timeout, the open gives up and reports Locked instead of waiting
    // indefinitely.
    bool opened = impatient.Open(File("QL_DATA.TPS"), kOwnerPassword, {.busyTimeoutMs = 50});
    EXPECT_FALSE(opened);
    EXPECT_EQ(impatient.LastError().code, Code::Locked);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the lock is released, the same DataFile opens the file.
    EXPECT_TRUE(impatient.Open(File("QL_DATA.TPS"), kOwnerPassword, {.busyTimeoutMs = 50}));
}

TEST_F(DataFileTest, AddWhoseCommitFailsLeavesNoTransactionOpen) {
    file_.Close();
    DataFile impatient(PasswordsSchema());
    ASSERT_TRUE(impatient.Open(File("QL_DATA.TPS"), kOwnerPassword, {.busyTimeoutMs = 50}));
    // A reader in another process holds its shared lock, so the commit cannot finish.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File("QL_DATA.TPS").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_key(other, kOwnerPassword, static_cast<int>(strlen(kOwnerPassword))),
              SQLITE_OK);
    // The open read transaction keeps a shared lock on the file, so the add's commit cannot finish
    // within the 50 ms timeout.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA cipher_page_size = 4096; BEGIN; SELECT count(*) FROM Pwd",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    Record record = Password("alice", "mail", "a");
    EXPECT_FALSE(impatient.Add(record));
    EXPECT_EQ(impatient.LastError().code, Code::Locked);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The failed add is undone, not left pending for the next commit to store.
    EXPECT_EQ(impatient.database()->TransactionDepth(), 0);
    // SQLite itself must be back in autocommit mode, not only DataFile's own transaction count.
    EXPECT_NE(sqlite3_get_autocommit(impatient.database()->handle()), 0);
    Record other1 = Password("bob", "news", "b");
    ASSERT_TRUE(impatient.Add(other1));
    int64_t count = 0;
    ASSERT_TRUE(impatient.Count(count));
    // Only bob's record is stored; the failed add did not ride along with this later commit.
    EXPECT_EQ(count, 1);
}

// Damage in a record's own bytes is not the keys': the check reads the records whole and
// says so, instead of offering a key rebuild that cannot mend it.
TEST_F(DataFileTest, DamagedRecordsAreToldApartFromDamagedKeys) {
    Record record = Password("alice", "Mail", "me");
    std::string notes(9000, 'n');
    for (size_t i = 0; i < notes.size(); ++i) {
        // Letters a to z in turn make a 9000-byte value that spans several pages.
        notes[i] = static_cast<char>('a' + i % 26);
    }
    record.SetText("P_:Notes", notes);
    ASSERT_TRUE(file_.Add(record));
    // The check passes while the file is sound, before any damage.
    ASSERT_TRUE(file_.CheckKeys()) << file_.LastError().message;
    file_.Close();
    // The long notes fill the pages after the first few; one of them is spoilt.
    const std::filesystem::path path = File("QL_DATA.TPS");
    std::string bytes = ReadBytes(path);
    // Offset of the second-to-last 4096-byte page: a five-page file gives (5 - 2) * 4096, the
    // start of its fourth page.
    const size_t page = (bytes.size() / 4096 - 2) * 4096;
    for (size_t i = 200; i < 600; ++i) {
        // Flipping bits in 400 bytes of that page spoils it.
        bytes[page + i] = static_cast<char>(bytes[page + i] ^ 0x5a);
    }
    WriteBytes(path, bytes);
    ASSERT_TRUE(file_.Open(path, kOwnerPassword)) << file_.LastError().message;
    EXPECT_FALSE(file_.CheckKeys());
    EXPECT_EQ(file_.LastError().code, Code::DriverError);
    // The message names the damaged records of the Passwords table.
    EXPECT_NE(file_.LastError().message.find("records of Passwords are damaged"), std::string::npos)
        << file_.LastError().message;
}

// A reader that keeps what it showed compares stamps: any write moves the stamp, whoever made
// it; reading does not.
TEST_F(DataFileTest, TheChangeStampMovesWithEveryWriteAndWithNoRead) {
    Record record = Password("alice", "Mail", "me");
    ASSERT_TRUE(file_.Add(record));
    ChangeStamp before, after;
    // Each stamp read is asserted to return false.
    ASSERT_FALSE(file_.database()->ReadChangeStamp(before));
    std::vector<Record> rows;
    View view(file_);
    // Reading records through a View must leave the stamp where it was.
    ASSERT_TRUE(view.First(10, rows));
    ASSERT_FALSE(file_.database()->ReadChangeStamp(after));
    EXPECT_EQ(after, before) << "a read";

    Record own = Password("alice", "Bank", "me");
    ASSERT_TRUE(file_.Add(own));
    ASSERT_FALSE(file_.database()->ReadChangeStamp(after));
    EXPECT_NE(after, before) << "a write of this connection";

    before = after;
    DataFile other(PasswordsSchema());
    // privateConnection gives the second DataFile a connection of its own, so its write comes from
    // another connection.
    ASSERT_TRUE(other.Open(File("QL_DATA.TPS"), kOwnerPassword, {.privateConnection = true}));
    Record theirs = Password("bob", "Shop", "him");
    ASSERT_TRUE(other.Add(theirs));
    ASSERT_FALSE(file_.database()->ReadChangeStamp(after));
    EXPECT_NE(after, before) << "a write of another connection";
}

TEST_F(DataFileTest, RebuildKeysKeepsRecordsFindable) {
    Record record = Password("alice", "a", "n");
    ASSERT_TRUE(file_.Add(record));
    // After the keys are rebuilt, a lookup that differs only in case still finds the record.
    ASSERT_TRUE(file_.RebuildKeys());
    Record key = Password("alice", "A", "N");
    EXPECT_TRUE(file_.Get("P_:KEYSERVICE", key));
}

}  // namespace
}  // namespace ql::testing
