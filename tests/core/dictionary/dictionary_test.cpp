/*
 * Tests the Dictionary through its FileManager and RelationManager: key uniqueness and case rules,
 * priming and range checks, owner checks on password records, refusal of writes over another
 * connection's change, the rename, delete and level cascades with rollback, and where and how the
 * files are stored. Helpers write records through the same Record, ClearAndPrime and Store calls
 * the program uses. RawDatabase opens a second connection to a file, either to change data
 * underneath the Dictionary or to add SQLite triggers that abort one step of a cascade. Results
 * are checked by completion level, by reading records back, and by the titles and texts of the
 * scripted messages.
 */
#include <fstream>
#include <functional>
#include <iterator>

#include "core/dictionary/dictionary.h"
#include "core/dictionary/dictionary_fixture.h"
#include "platform/storage/view.h"

namespace ql::testing {
namespace {

// Opens Levels and Passwords with their related files before each test, so later stores of users,
// passwords and levels find their files open.
class DictionaryTest : public DictionaryFixture {
  protected:
    void SetUp() override {
        DictionaryFixture::SetUp();
        ASSERT_EQ(Relate(DataFileId::Levels).OpenWithRelated(), CompletionLevel::Benign);
        ASSERT_EQ(Relate(DataFileId::Passwords).OpenWithRelated(), CompletionLevel::Benign);
    }

    // Primes a new Users record, sets its name and level, and stores it. The default of 4000
    // matches what priming gives, and a level record of 4000 then counts as in use. A failed store
    // is only a non-fatal expectation, so the record is returned anyway.
    Record AddUser(const std::string& name, int level = 4000) {
        FileManager& users = Access(DataFileId::Users);
        Record user = users.NewRecord();
        users.ClearAndPrime(user);
        user.SetText("U_:Name", name);
        user.SetNumber("U_:Level", level);
        EXPECT_EQ(users.StorePrimedRecord(user), CompletionLevel::Benign);
        return user;
    }

    // Returns the completion level instead of asserting, so tests can expect Notify for duplicate
    // keys or a missing owner. The URL defaults to empty.
    CompletionLevel AddPassword(const std::string& user, const std::string& service,
                                const std::string& name, const std::string& url = {}) {
        FileManager& passwords = Access(DataFileId::Passwords);
        Record record = passwords.NewRecord();
        passwords.ClearAndPrime(record);
        record.SetText("P_:User", user);
        record.SetText("P_:Service", service);
        record.SetText("P_:Name", name);
        record.SetText("P_:URL", url);
        return passwords.StorePrimedRecord(record);
    }

    // Stores a level record without ClearAndPrime, with only level and description set. The ASSERT
    // returns from this helper only, not from the calling test.
    void AddLevel(int level, const std::string& description) {
        FileManager& levels = Access(DataFileId::Levels);
        Record record = levels.NewRecord();
        record.SetNumber("LEV:Level", level);
        record.SetText("LEV:LevelDescription", description);
        ASSERT_EQ(levels.StorePrimedRecord(record), CompletionLevel::Benign);
    }

    // The services of a user's records, in key order.
    std::vector<std::string> ServicesOf(const std::string& user) {
        View view(Access(DataFileId::Passwords).file());
        view.SetOrderKey("P_:KEYSERVICE");
        // Limits the view to the user's own records on the service key, so other users' rows never
        // appear. First reads at most 1000 rows.
        view.SetRange("P_:KEYSERVICE", {user});
        std::vector<Record> rows;
        EXPECT_TRUE(view.First(1000, rows));
        std::vector<std::string> services;
        for (const Record& row : rows) {
            services.push_back(row.Clipped("P_:Service"));
        }
        return services;
    }

    // Reads every user's level in name key order, so with users ann and bob the first entry is
    // ann's.
    std::vector<int64_t> UserLevels() {
        View view(Access(DataFileId::Users).file());
        view.SetOrderKey("U_:KEYNAME");
        std::vector<Record> rows;
        EXPECT_TRUE(view.First(1000, rows));
        std::vector<int64_t> levels;
        for (const Record& row : rows) {
            levels.push_back(row.Number("U_:Level"));
        }
        return levels;
    }

    // Makes the database refuse a step of a cascade, as a full disk or a failing device
    // would, through a trigger added by a second connection.
    void InjectFailure(const std::filesystem::path& file, const std::string& trigger) {
        // The trigger is stored in the file, so it fires for the Dictionary's own later statements
        // until it is dropped.
        RawDatabase raw(file, kTestCipherKey);
        ASSERT_EQ(raw.Run(trigger), SQLITE_OK);
    }
};

TEST_F(DictionaryTest, KeysFollowUsersAndCaseRules) {
    AddUser("bob");
    AddUser("ann");
    // With this record stored, bob has one password record with service Mail and name me.
    EXPECT_EQ(AddPassword("bob", "Mail", "me", "https://Mail.example"), CompletionLevel::Benign);
    // The same service and name in another case is a duplicate for the same user...
    EXPECT_EQ(AddPassword("bob", "MAIL", "ME"), CompletionLevel::Notify);
    // Only the first duplicate is checked message by message. The next refusal is checked by its
    // level alone.
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].request.title, "Duplicate Key");
    EXPECT_EQ(messages_.Shown()[0].request.text,
              "Another record of the Passwords [Passwords] file already has this value of "
              "Service.|The record was not saved.");
    // ...and a user name in another case is the same user.
    EXPECT_EQ(AddPassword("BOB", "mail", "me"), CompletionLevel::Notify);
    // Under another user it is a record of its own.
    EXPECT_EQ(AddPassword("ann", "Mail", "me"), CompletionLevel::Benign);

    // Probes the URL key through a record that carries user, URL and name, without any message.
    FileManager& passwords = Access(DataFileId::Passwords);
    Record probe = passwords.NewRecord();
    probe.SetText("P_:User", "bob");
    probe.SetText("P_:URL", "https://mail.example");
    probe.SetText("P_:Name", "me");
    // Differing in case from the stored URL, this probe finds nothing under KEYURL, while the
    // exact text on the next try finds bob's first record.
    EXPECT_EQ(passwords.FetchSilently("P_:KEYURL", probe), CompletionLevel::Notify);
    probe.SetText("P_:URL", "https://Mail.example");
    EXPECT_EQ(passwords.FetchSilently("P_:KEYURL", probe), CompletionLevel::Benign);
    EXPECT_EQ(probe.Number("P_:ID"), 1);

    // The ID is numbered on insert.
    EXPECT_EQ(AddPassword("bob", "Bank", "me"), CompletionLevel::Benign);
    probe.SetText("P_:Service", "bank");
    EXPECT_EQ(passwords.FetchSilently("P_:KEYSERVICE", probe), CompletionLevel::Benign);
    EXPECT_EQ(probe.Number("P_:ID"), 3);
}

TEST_F(DictionaryTest, NewRecordsArePrimedAndFormChecksRaiseTheLevel) {
    // Priming sets the level field, named from each schema's prefix, to 4000 in all three files.
    for (DataFileId id : {DataFileId::Passwords, DataFileId::Users, DataFileId::SyncFile}) {
        Record record = Access(id).NewRecord();
        Access(id).ClearAndPrime(record);
        EXPECT_EQ(record.Number(record.schema().prefix + ":Level"), 4000);
    }
    Record setting = Access(DataFileId::Configuration).NewRecord();
    Access(DataFileId::Configuration).ClearAndPrime(setting);
    // Configuration records are stamped with the fake clock's day instead of a level.
    EXPECT_EQ(setting.Number("CF:DateAdded"), clock_.Today());

    FileManager& passwords = Access(DataFileId::Passwords);
    Record record = passwords.NewRecord();
    passwords.ClearAndPrime(record);
    // The form check on a freshly primed record passes, yet it leaves P_:Level at 10000 instead of
    // the primed 4000.
    EXPECT_EQ(passwords.CheckFieldRange(record), CompletionLevel::Benign);
    EXPECT_EQ(record.Number("P_:Level"), 10000);
}

TEST_F(DictionaryTest, RangeChecksReportRangeError16) {
    struct Case {
        DataFileId file;
        const char* field;
        int64_t value;
        bool passes;
        const char* text;
    };
    // Each case tests a bound from both sides: wait 0 to 199 in both files that carry it, and
    // level 1 to 10000.
    const Case cases[] = {
        {DataFileId::Passwords, "P_:SecondsToWait", 0, true, nullptr},
        {DataFileId::Passwords, "P_:SecondsToWait", 199, true, nullptr},
        {DataFileId::Passwords, "P_:SecondsToWait", 200, false,
         "The value of Wait Before Sending must be between 0 and 199."},
        {DataFileId::SyncFile, "SF_:SecondsToWait", 200, false,
         "The value of Wait Before Sending must be between 0 and 199."},
        {DataFileId::Levels, "LEV:Level", 0, false,
         "The value of Level must be between 1 and 10000."},
        {DataFileId::Levels, "LEV:Level", 1, true, nullptr},
        {DataFileId::Levels, "LEV:Level", 10000, true, nullptr},
        {DataFileId::Levels, "LEV:Level", 10001, false,
         "The value of Level must be between 1 and 10000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + std::to_string(c.value));
        FileManager& file = Access(c.file);
        Record record = file.NewRecord();
        file.ClearAndPrime(record);
        // Levels records get a valid level before the case's value is written. In these cases the
        // field checked is LEV:Level itself, so the case value replaces it.
        if (c.file == DataFileId::Levels) {
            record.SetNumber("LEV:Level", 1);
        }
        record.SetNumber(c.field, c.value);
        // Messages are counted from here, so each case sees only its own.
        const size_t before = messages_.Shown().size();
        EXPECT_EQ(file.CheckFieldValue(record, record.IndexOf(c.field)),
                  c.passes ? CompletionLevel::Benign : CompletionLevel::Notify);
        EXPECT_EQ(file.CheckFieldRange(record),
                  c.passes ? CompletionLevel::Benign : CompletionLevel::Notify);
        if (c.passes) {
            EXPECT_EQ(messages_.Shown().size(), before);
        } else {
            // A failing value shows two messages across the two checks. Only the last one's title
            // and text are compared.
            ASSERT_EQ(messages_.Shown().size(), before + 2);
            EXPECT_EQ(messages_.Shown().back().request.title, "Range Error");
            EXPECT_EQ(messages_.Shown().back().request.text, c.text);
        }
    }
}

// A password record belongs to its user: none is stored for a user who does not exist, by any
// of the ways records are written, also when the other program deleted him after the record
// was read.
TEST_F(DictionaryTest, APasswordRecordIsStoredOnlyForAUserWhoExists) {
    AddUser("ann");
    AddUser("carl");
    ASSERT_EQ(AddPassword("carl", "Mail", "me"), CompletionLevel::Benign);
    FileManager& passwords = Access(DataFileId::Passwords);
    Record mail = passwords.NewRecord();
    mail.SetText("P_:User", "carl");
    mail.SetText("P_:Service", "Mail");
    mail.SetText("P_:Name", "me");
    // Reads carl's Mail record while carl still exists, so every later write starts from a record
    // that was valid when it was fetched.
    ASSERT_EQ(passwords.FetchSilently("P_:KEYSERVICE", mail), CompletionLevel::Benign);
    {
        // The delete goes through a second connection inside its own scope, so the Dictionary's
        // fetched record and open files are left as they were.
        RawDatabase other(Folder() / "QL_DATA.TPS", kTestCipherKey);
        ASSERT_EQ(other.Run("DELETE FROM Users WHERE NAME = 'carl'"), SQLITE_OK);
    }
    // Keeps the record as read, so the relation update can compare against it and the final fetch
    // can find the stored row by key.
    const Record before = mail;
    mail.SetText("P_:Notes", "changed");
    const struct {
        const char* how;
        std::function<CompletionLevel()> write;
        bool told;
        // The name the message is expected to repeat. The any-case entry overrides it with "CARL",
        // since the message uses the name as it was written.
        const char* named = "carl";
    } writes[] = {
        {"added", [&] { return AddPassword("carl", "Bank", "me"); }, true},
        {"added, any case", [&] { return AddPassword("CARL", "Shop", "me"); }, true, "CARL"},
        {"added silently",
         [&] {
             Record shop = passwords.NewRecord();
             passwords.ClearAndPrime(shop);
             shop.SetText("P_:User", "carl");
             shop.SetText("P_:Service", "Shop");
             return passwords.StorePrimedRecordSilently(shop);
         },
         false},
        {"changed", [&] { return passwords.UpdateRecord(mail); }, true},
        {"changed silently", [&] { return passwords.UpdateRecordSilently(mail); }, false},
        {"changed through the relations",
         [&] { return Relate(DataFileId::Passwords).UpdateRecord(mail, before); }, true},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.how);
        const size_t shown = messages_.Shown().size();
        // Every one of the six ways must refuse with OwnerMissing. Only the ones marked told may
        // show a message, and exactly one.
        EXPECT_EQ(write.write(), CompletionLevel::Notify);
        EXPECT_EQ(passwords.LastError().code, StorageErrorCode::OwnerMissing);
        if (write.told) {
            ASSERT_EQ(messages_.Shown().size(), shown + 1);
            EXPECT_EQ(messages_.Shown().back().request.title, "Record Not Saved");
            EXPECT_EQ(messages_.Shown().back().request.text.toStdString(),
                      std::string("The user \"") + write.named +
                          "\" no longer exists.|This record was not saved.");
        } else {
            EXPECT_EQ(messages_.Shown().size(), shown);
        }
    }
    // None of the writes landed: carl still has only Mail, and its Notes are still empty instead
    // of "changed".
    EXPECT_EQ(ServicesOf("carl"), std::vector<std::string>{"Mail"});
    Record stored = before;
    ASSERT_EQ(passwords.FetchSilently("P_:KEYSERVICE", stored), CompletionLevel::Benign);
    EXPECT_EQ(stored.Clipped("P_:Notes"), "");
    // Another user's records are written as ever.
    EXPECT_EQ(AddPassword("ann", "Bank", "me"), CompletionLevel::Benign);
}

// quillock and qlmon edit one record at once: the second write would silently undo the
// first, so it is refused with a message that lets the user reload.
TEST_F(DictionaryTest, AWriteOverAnotherProgramsChangeIsRefusedWithAMessage) {
    AddUser("bob");
    ASSERT_EQ(AddPassword("bob", "Mail", "me", "https://mail.example"), CompletionLevel::Benign);
    FileManager& passwords = Access(DataFileId::Passwords);
    Record record = passwords.NewRecord();
    record.SetText("P_:User", "bob");
    record.SetText("P_:Service", "Mail");
    record.SetText("P_:Name", "me");
    // The fetched record and its copy before are the state this program last saw.
    ASSERT_EQ(passwords.FetchSilently("P_:KEYSERVICE", record), CompletionLevel::Benign);
    const Record before = record;

    RawDatabase other(Folder() / "QL_DATA.TPS", kTestCipherKey);
    // The second connection changes the stored row after the read, so the row no longer matches
    // before.
    ASSERT_EQ(other.Run("UPDATE Pwd SET URL = 'https://theirs.example'"), SQLITE_OK);

    record.SetText("P_:Notes", "mine");
    // UpdateRecord is given the snapshot, finds that the stored row differs from it, and writes
    // nothing.
    EXPECT_EQ(Relate(DataFileId::Passwords).UpdateRecord(record, before), CompletionLevel::Notify);
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].request.title, "Record Changed");
    EXPECT_EQ(messages_.Shown()[0].request.text,
              "This record was changed by another program. Your changes were not saved.|Close "
              "this window and open the record again to see the changes, then make yours once "
              "more.");
    // The other connection's URL survives, and the Notes edit made here was not written.
    EXPECT_EQ(other.Text("SELECT URL FROM Pwd"), "https://theirs.example");
    EXPECT_EQ(other.Text("SELECT NOTES FROM Pwd"), "");
}

TEST_F(DictionaryTest, RenamingAUserMovesHisRecords) {
    Record bob = AddUser("bob");
    AddUser("ann");
    for (const char* service : {"s1", "s2", "s3"}) {
        ASSERT_EQ(AddPassword("bob", service, "me"), CompletionLevel::Benign);
    }
    ASSERT_EQ(AddPassword("ann", "s1", "me"), CompletionLevel::Benign);

    Record before = bob;
    bob.SetText("U_:Name", "robert");
    // The user's new name is carried into each of his password records.
    EXPECT_EQ(Relate(DataFileId::Users).UpdateRecord(bob, before), CompletionLevel::Benign);
    EXPECT_EQ(ServicesOf("robert"), (std::vector<std::string>{"s1", "s2", "s3"}));
    EXPECT_TRUE(ServicesOf("bob").empty());
    // ann's record with the same service name is untouched, and the cascade shows no message.
    EXPECT_EQ(ServicesOf("ann"), (std::vector<std::string>{"s1"}));
    EXPECT_TRUE(messages_.Shown().empty());
}

TEST_F(DictionaryTest, ARenameThatFailsHalfwayIsRolledBack) {
    Record bob = AddUser("bob");
    for (const char* service : {"s1", "s2", "s3"}) {
        ASSERT_EQ(AddPassword("bob", service, "me"), CompletionLevel::Benign);
    }
    // Aborts the cascade when bob's s2 record is updated, so at least one record may already have
    // been renamed inside the same work.
    InjectFailure(Folder() / "QL_DATA.TPS",
                  "CREATE TRIGGER fail AFTER UPDATE ON Pwd WHEN new.SERVICE = 's2' "
                  "BEGIN SELECT RAISE(ABORT, 'injected'); END");

    Record before = bob;
    bob.SetText("U_:Name", "robert");
    // The whole rename is undone: bob keeps all three services, none belong to robert, and the
    // user record can still be found as bob.
    EXPECT_EQ(Relate(DataFileId::Users).UpdateRecord(bob, before), CompletionLevel::Notify);
    EXPECT_EQ(Titles(), std::vector<QString>{"Record was not updated"});
    // The single message names the Passwords file as the file that refused.
    EXPECT_TRUE(messages_.Shown()[0].request.text.contains("Passwords [Passwords]"));
    EXPECT_EQ(ServicesOf("bob"), (std::vector<std::string>{"s1", "s2", "s3"}));
    EXPECT_TRUE(ServicesOf("robert").empty());
    Record user = Access(DataFileId::Users).NewRecord();
    user.SetText("U_:Name", "bob");
    EXPECT_EQ(Access(DataFileId::Users).FetchSilently("U_:KEYNAME", user), CompletionLevel::Benign);
}

TEST_F(DictionaryTest, ARenameWhoseCommitFailsIsRolledBack) {
    Record bob = AddUser("bob");
    for (const char* service : {"s1", "s2"}) {
        ASSERT_EQ(AddPassword("bob", service, "me"), CompletionLevel::Benign);
    }
    // qlmon reading the file keeps its shared lock past the wait, so the commit fails.
    RawDatabase reader(Folder() / "QL_DATA.TPS", kTestCipherKey);
    // Opens a read transaction that stays open until after UpdateRecord has returned.
    ASSERT_EQ(reader.Run("BEGIN; SELECT count(*) FROM Pwd"), SQLITE_OK);

    Record before = bob;
    bob.SetText("U_:Name", "robert");
    EXPECT_EQ(Relate(DataFileId::Users).UpdateRecord(bob, before), CompletionLevel::Notify);
    // Ends the reader's transaction so the following reads see a settled file.
    reader.Run("COMMIT");

    // A depth of zero shows that the failed commit left no transaction open on the Dictionary's
    // connection.
    EXPECT_EQ(Access(DataFileId::Users).file().database()->TransactionDepth(), 0);
    EXPECT_EQ(ServicesOf("bob"), (std::vector<std::string>{"s1", "s2"}));
    EXPECT_TRUE(ServicesOf("robert").empty());
}

TEST_F(DictionaryTest, DeletingAUserDeletesHisRecordsOrNothing) {
    Record bob = AddUser("bob");
    Record ann = AddUser("ann");
    for (const char* service : {"s1", "s2", "s3"}) {
        ASSERT_EQ(AddPassword("bob", service, "me"), CompletionLevel::Benign);
        ASSERT_EQ(AddPassword("ann", service, "me"), CompletionLevel::Benign);
    }
    // Refuses the delete of ann's s2 record only, so bob's delete can still go through.
    InjectFailure(Folder() / "QL_DATA.TPS",
                  "CREATE TRIGGER fail BEFORE DELETE ON Pwd WHEN old.USER = 'ann' AND "
                  "old.SERVICE = 's2' BEGIN SELECT RAISE(ABORT, 'injected'); END");

    // ann's delete stops partway, and all of it is undone: her three records and her user record
    // remain.
    EXPECT_EQ(Relate(DataFileId::Users).DeleteRecord(ann), CompletionLevel::Notify);
    EXPECT_EQ(Titles(), std::vector<QString>{"Record was not deleted"});
    EXPECT_EQ(ServicesOf("ann"), (std::vector<std::string>{"s1", "s2", "s3"}));
    Record user = Access(DataFileId::Users).NewRecord();
    user.SetText("U_:Name", "ann");
    EXPECT_EQ(Access(DataFileId::Users).FetchSilently("U_:KEYNAME", user), CompletionLevel::Benign);

    // bob's delete removes his records and then his user record, which the key fetch no longer
    // finds (Notify).
    EXPECT_EQ(Relate(DataFileId::Users).DeleteRecord(bob), CompletionLevel::Benign);
    EXPECT_TRUE(ServicesOf("bob").empty());
    user.SetText("U_:Name", "bob");
    EXPECT_EQ(Access(DataFileId::Users).FetchSilently("U_:KEYNAME", user), CompletionLevel::Notify);
}

TEST_F(DictionaryTest, LevelChangesCascadeAcrossFilesAndRollBackTogether) {
    AddLevel(4000, "Normal");
    AddUser("ann");
    AddUser("bob");
    FileManager& levels = Access(DataFileId::Levels);
    Record level = levels.NewRecord();
    level.SetNumber("LEV:Level", 4000);
    // Fetches the stored level 4000 so that level and its snapshot before hold the real record.
    ASSERT_EQ(levels.FetchOrClear("LEV:K_LEVEL", level), CompletionLevel::Benign);

    // A failure in the second file (QL_DATA) undoes the change in the first (ZDQMDATA).
    InjectFailure(Folder() / "QL_DATA.TPS",
                  "CREATE TRIGGER fail AFTER UPDATE ON Users WHEN new.NAME = 'bob' "
                  "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    Record before = level;
    level.SetNumber("LEV:Level", 5000);
    // The new level goes to the level file and to each user that carries 4000. The abort on bob
    // undoes the level change in the other file too, so both users stay at 4000 and level 4000 can
    // still be fetched.
    EXPECT_EQ(Relate(DataFileId::Levels).UpdateRecord(level, before), CompletionLevel::Notify);
    EXPECT_EQ(UserLevels(), (std::vector<int64_t>{4000, 4000}));
    Record stored = levels.NewRecord();
    stored.SetNumber("LEV:Level", 4000);
    EXPECT_EQ(levels.FetchSilently("LEV:K_LEVEL", stored), CompletionLevel::Benign);

    {
        RawDatabase raw(Folder() / "QL_DATA.TPS", kTestCipherKey);
        // Dropping the trigger through its own connection lets the same update run through.
        ASSERT_EQ(raw.Run("DROP TRIGGER fail"), SQLITE_OK);
    }
    // Retries with the same record and snapshot, now 5000 over 4000, and both users move to 5000.
    EXPECT_EQ(Relate(DataFileId::Levels).UpdateRecord(level, before), CompletionLevel::Benign);
    EXPECT_EQ(UserLevels(), (std::vector<int64_t>{5000, 5000}));
}

TEST_F(DictionaryTest, ALevelThatUsersCarryCannotBeDeleted) {
    AddLevel(4000, "Normal");
    AddLevel(7000, "Unused");
    AddUser("ann");
    FileManager& levels = Access(DataFileId::Levels);
    Record level = levels.NewRecord();
    level.SetNumber("LEV:Level", 4000);
    ASSERT_EQ(levels.FetchOrClear("LEV:K_LEVEL", level), CompletionLevel::Benign);

    // ann still carries 4000 from AddUser, so the delete is refused with one message naming the
    // Users file, and the level record stays.
    EXPECT_EQ(Relate(DataFileId::Levels).DeleteRecord(level), CompletionLevel::Notify);
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].request.title, "Referential Integrity Delete Error");
    EXPECT_EQ(messages_.Shown()[0].request.text,
              "This record is referenced from the file User [Users]. This record cannot be "
              "deleted while these references exist.");
    EXPECT_EQ(levels.FetchSilently("LEV:K_LEVEL", level), CompletionLevel::Benign);

    Record unused = levels.NewRecord();
    unused.SetNumber("LEV:Level", 7000);
    ASSERT_EQ(levels.FetchOrClear("LEV:K_LEVEL", unused), CompletionLevel::Benign);
    // No user carries 7000, so the same kind of delete succeeds.
    EXPECT_EQ(Relate(DataFileId::Levels).DeleteRecord(unused), CompletionLevel::Benign);
}

TEST_F(DictionaryTest, AScriptTextCanGoWhilePasswordsUseIt) {
    AddUser("ann");
    FileManager& scripts = Access(DataFileId::ScriptPaste);
    ASSERT_EQ(Relate(DataFileId::ScriptPaste).OpenWithRelated(), CompletionLevel::Benign);
    Record script = scripts.NewRecord();
    script.SetText("SP_:Paste", "{user}{tab}{password}{enter}");
    ASSERT_EQ(scripts.StorePrimedRecord(script), CompletionLevel::Benign);
    FileManager& passwords = Access(DataFileId::Passwords);
    Record record = passwords.NewRecord();
    passwords.ClearAndPrime(record);
    record.SetText("P_:User", "ann");
    record.SetText("P_:Paste", "{user}{tab}{password}{enter}");
    ASSERT_EQ(passwords.StorePrimedRecord(record), CompletionLevel::Benign);
    // The password record that uses this text does not block the script's delete.
    EXPECT_EQ(Relate(DataFileId::ScriptPaste).DeleteRecord(script), CompletionLevel::Benign);
}

TEST_F(DictionaryTest, FilesLiveWhereAndHowTheyShould) {
    AddUser("ann");
    ASSERT_EQ(AddPassword("ann", "Secret Service Name", "me"), CompletionLevel::Benign);
    ASSERT_EQ(Access(DataFileId::Words).EnsureFileOpen(), CompletionLevel::Benign);
    ASSERT_EQ(Access(DataFileId::ScriptPaste).EnsureFileOpen(), CompletionLevel::Benign);
    ASSERT_FALSE(Access(DataFileId::Configuration).Open(true));
    // Shuts the dictionary down before the raw reads, so its connections no longer hold the files.
    dictionary_.Shutdown();

    // QL_DATA.TPS holds three tables, encrypted with the cipher key.
    RawDatabase data(Folder() / "QL_DATA.TPS", kTestCipherKey);
    EXPECT_EQ(data.Text("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE "
                        "type = 'table' AND name IN ('Pwd', 'Users', 'Settings') ORDER BY name)"),
              "Pwd,Settings,Users");
    std::ifstream in(Folder() / "QL_DATA.TPS", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Neither the stored service name nor the plain SQLite header appears in the file's bytes.
    EXPECT_EQ(bytes.find("Secret Service Name"), std::string::npos);
    EXPECT_NE(bytes.substr(0, 15), "SQLite format 3");

    // The word list has its own password; the script favourites are not encrypted.
    RawDatabase words(Folder() / "qlock_w.tps", WordsFilePassword());
    EXPECT_EQ(words.Text("SELECT name FROM sqlite_master WHERE name = 'Words'"), "Words");
    RawDatabase wrongKey(Folder() / "qlock_w.tps", kTestCipherKey);
    // Opened with the main cipher key instead, the word list yields no table name.
    EXPECT_EQ(wrongKey.Text("SELECT name FROM sqlite_master WHERE name = 'Words'"), "");
    RawDatabase scripts(Folder() / "QLOCK_S.TPS", "");
    EXPECT_EQ(scripts.Text("SELECT name FROM sqlite_master WHERE name = 'ScriptPaste'"),
              "ScriptPaste");
    // Only the existence of the level file is checked here.
    EXPECT_TRUE(std::filesystem::exists(Folder() / "ZDQMDATA.TPS"));
}

TEST(WordsFilePassword, ComesFromTheSettingWithTheBuiltInDefault) {
    // With the setting unset, the built-in default is returned. Once set, its value is used
    // instead. It is unset again at the end so later tests see the default.
    unsetenv(kWordsKeySetting);
    EXPECT_EQ(WordsFilePassword(), "lanternmeadowcopperwhistlefig");
    setenv(kWordsKeySetting, "another words key", 1);
    EXPECT_EQ(WordsFilePassword(), "another words key");
    unsetenv(kWordsKeySetting);
}

}  // namespace
}  // namespace ql::testing

namespace ql::testing {
namespace {

// A data file of the structure before the URL order had an index of its own: opening it
// adds the index, keeps the records and stamps the new structure version.
TEST_F(DictionaryTest, AnOlderPasswordTableGainsTheUrlOrderIndex) {
    // Called before the first Open in this test.
    RegisterDataFileVersions();
    FileManager& passwords = Access(DataFileId::Passwords);
    // The first open creates the table at the current structure. Closing it lets the raw
    // connection edit the file.
    ASSERT_EQ(passwords.Open(true).code, StorageErrorCode::None);
    passwords.Close();
    {
        // Turns the file back to the older structure: drops the URL order index, stores one
        // record, and stamps version 10.
        RawDatabase raw(Folder() / kMainDataFileName, kTestCipherKey);
        ASSERT_EQ(raw.Run("DROP INDEX Pwd_ORDERURL"), SQLITE_OK);
        ASSERT_EQ(raw.Run("INSERT INTO Pwd(ID, USER, SERVICE, URL, NAME) "
                          "VALUES(1, 'alice', 'bank', 'https://b.example', 'al')"),
                  SQLITE_OK);
        ASSERT_EQ(raw.Run("UPDATE ql_structure SET version = 10 WHERE prefix = 'P_'"), SQLITE_OK);
    }
    // Reopening finds the old stamp and upgrades the table in place.
    ASSERT_EQ(passwords.Open(true).code, StorageErrorCode::None);
    passwords.Close();
    RawDatabase raw(Folder() / kMainDataFileName, kTestCipherKey);
    // The added index orders by user, URL and name, each ignoring case.
    EXPECT_EQ(raw.Text("SELECT sql FROM sqlite_master WHERE name = 'Pwd_ORDERURL'"),
              "CREATE INDEX \"Pwd_ORDERURL\" ON \"Pwd\"(\"USER\" COLLATE NOCASE, \"URL\" COLLATE "
              "NOCASE, \"NAME\" COLLATE NOCASE)");
    // The stamp now equals the current passwords structure version, and the row stored beforehand
    // is still there.
    EXPECT_EQ(raw.Text("SELECT version FROM ql_structure WHERE prefix = 'P_'"),
              std::to_string(kPasswordsStructureVersion));
    EXPECT_EQ(raw.Text("SELECT SERVICE FROM Pwd"), "bank");
}

}  // namespace
}  // namespace ql::testing
