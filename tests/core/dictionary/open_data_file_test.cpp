/*
 * Tests OpenDataFile and FileErrorMessage against the fixture's configuration file, with a
 * scripted message service that records each box it is asked to show. Each TEST_F opens the file
 * under a different condition: missing, written under a newer registered structure, or locked by a
 * second connection in an exclusive transaction. It then checks the FileOpenResult, the box's
 * title, text and icon, and whether the service recorded an end with exit code 1. The last test
 * calls FileErrorMessage once per FileSituation and captures stderr to see which situations halt
 * and what they log.
 */
#include "core/dictionary/open_data_file.h"

#include <chrono>
#include <thread>

#include "core/dictionary/dictionary_fixture.h"
#include "platform/storage/structure_registry.h"

namespace ql::testing {
namespace {

using Shown = ScriptedMessageService::ShownMessage;

class OpenDataFileTest : public DictionaryFixture {
  protected:
    // Every test here works on the configuration file, so this returns the fixture's FileManager
    // for it.
    FileManager& Settings() { return Access(DataFileId::Configuration); }
    // The name the boxes use is the full path of QL_DATA.TPS in the fixture's folder, followed by
    // "!Settings".
    QString SettingsName() const {
        return QString::fromStdString((settings_.folder / "QL_DATA.TPS").string()) + "!Settings";
    }

    // Checks the last box, not the first: a halt follows the box that gave the cause, so the Stop
    // box with this text must come last, and the run must have ended with exit code 1.
    void ExpectHalt(const QString& text) {
        ASSERT_FALSE(messages_.Shown().empty());
        const MessageRequest& last = messages_.Shown().back().request;
        EXPECT_EQ(last.text, text);
        EXPECT_EQ(last.icon, MessageIcon::Stop);
        EXPECT_TRUE(messages_.Ended());
        EXPECT_EQ(messages_.ExitCode(), 1);
    }
    // The program ends after the one box that said why; no second box repeats it.
    void ExpectEndedAfterOneBox() {
        EXPECT_EQ(messages_.Shown().size(), 1u);
        EXPECT_TRUE(messages_.Ended());
        EXPECT_EQ(messages_.ExitCode(), 1);
    }
};

// With the arguments true, false and no file present, the open makes QL_DATA.TPS and shows
// nothing.
TEST_F(OpenDataFileTest, AMissingSettingsFileIsCreatedSilently) {
    EXPECT_EQ(OpenDataFile(Settings(), true, false), FileOpenResult::Opened);
    EXPECT_TRUE(Settings().IsOpen());
    EXPECT_TRUE(std::filesystem::exists(Folder() / "QL_DATA.TPS"));
    // Opening it again while it is open is no error either.
    EXPECT_EQ(OpenDataFile(Settings(), true, false), FileOpenResult::Opened);
    EXPECT_TRUE(messages_.Shown().empty());
}

TEST_F(OpenDataFileTest, AMissingFileIsLeftOrEndsTheProgram) {
    // With the third argument true, a missing file is neither made nor reported, and the result is
    // LeftMissing.
    EXPECT_EQ(OpenDataFile(Settings(), true, true), FileOpenResult::LeftMissing);
    EXPECT_TRUE(messages_.Shown().empty());
    EXPECT_FALSE(std::filesystem::exists(Folder() / "QL_DATA.TPS"));

    // With the second argument false, the missing file is reported in a File Creation Error box
    // carrying the driver's not-found text, and the program ends.
    EXPECT_EQ(OpenDataFile(Settings(), false, false), FileOpenResult::Ended);
    ASSERT_FALSE(messages_.Shown().empty());
    const MessageRequest& box = messages_.Shown()[0].request;
    EXPECT_EQ(box.title, "File Creation Error");
    EXPECT_TRUE(box.text.startsWith("Error: (File not found"));
    EXPECT_TRUE(
        box.text.endsWith(") creating " + SettingsName() + ".  Press OK to end this application."));
    EXPECT_EQ(box.icon, MessageIcon::Exclamation);
    ExpectEndedAfterOneBox();
}

TEST_F(OpenDataFileTest, AFileOfANewerStructureEndsTheProgramUntouched) {
    // Makes the file under structure version 11, then registers 10, so the opener below meets a
    // file newer than the one it knows; Open returning false is the success here.
    RegisterStructureVersion("CF", "Configuration", 11);
    ASSERT_FALSE(Settings().Open(true));
    Settings().Close();
    RegisterStructureVersion("CF", "Configuration", 10);
    // The size is taken first so the test can show that the failed open left the file as it was.
    const auto size = std::filesystem::file_size(Folder() / "QL_DATA.TPS");

    EXPECT_EQ(OpenDataFile(Settings(), true, false), FileOpenResult::Ended);
    ASSERT_FALSE(messages_.Shown().empty());
    EXPECT_EQ(messages_.Shown()[0].request.title, "Invalid File");
    EXPECT_TRUE(messages_.Shown()[0].request.text.contains("(47)) accessing " + SettingsName()));
    ExpectEndedAfterOneBox();
    EXPECT_EQ(std::filesystem::file_size(Folder() / "QL_DATA.TPS"), size);
}

TEST_F(OpenDataFileTest, AFileThatStaysLockedEndsWithDiskError) {
    ASSERT_FALSE(Settings().Open(true));
    Settings().Close();
    // A second raw connection holds an exclusive transaction, so every open attempt by the manager
    // stays locked until ROLLBACK.
    RawDatabase other(Folder() / "QL_DATA.TPS", kTestCipherKey);
    ASSERT_EQ(other.Run("BEGIN EXCLUSIVE"), SQLITE_OK);

    EXPECT_EQ(OpenDataFile(Settings(), true, false), FileOpenResult::Ended);
    ASSERT_FALSE(messages_.Shown().empty());
    const MessageRequest& box = messages_.Shown()[0].request;
    EXPECT_EQ(box.title, "File Access Error");
    EXPECT_TRUE(box.text.startsWith("File (" + SettingsName() + ") could not be opened.  Error: "));
    EXPECT_TRUE(box.text.endsWith("(32)."));
    // The access box is followed by a Stop box reading "Disk Error", and that second box ends the
    // program.
    ExpectHalt("Disk Error");
    other.Run("ROLLBACK");
}

TEST_F(OpenDataFileTest, ALockFreedDuringTheSecondTryIsNoError) {
    ASSERT_FALSE(Settings().Open(true));
    Settings().Close();
    // Held through a pointer so that the thread below can run ROLLBACK on the same connection
    // while the main thread opens.
    auto other = std::make_unique<RawDatabase>(Folder() / "QL_DATA.TPS", kTestCipherKey);
    ASSERT_EQ(other->Run("BEGIN EXCLUSIVE"), SQLITE_OK);
    // The first try waits 300 ms; the lock goes at 450 ms, inside the second.
    std::thread release([&] {
        // At 450 ms the first try's 300 ms wait has passed, so the lock is freed during the second
        // try, which then succeeds without any box.
        std::this_thread::sleep_for(std::chrono::milliseconds(450));
        other->Run("ROLLBACK");
    });
    EXPECT_EQ(OpenDataFile(Settings(), true, false), FileOpenResult::Opened);
    // Joined before the test ends, so the connection outlives the thread that uses it.
    release.join();
    EXPECT_TRUE(messages_.Shown().empty());
}

// Needs no data file, only the application object; each case gets its own message service and its
// own capture of stderr.
TEST(FileErrorMessage, EachSituationHasItsBox) {
    TestApplication();
    struct Case {
        FileSituation situation;
        QString text;
        QString title;
        MessageButtons buttons;
        MessageButton defaultButton;
        QString halt;
    };
    // The text that every case expects from the RecordNotFound storage error built below.
    const QString t = "Record not found (35)";
    const Case cases[] = {
        {FileSituation::InvalidFile,
         "Error: (" + t + ") accessing F.TPS.  Press OK to end this application.", "Invalid File",
         MessageButtons::Ok, MessageButton::Ok, "Invalid File!"},
        {FileSituation::KeyRebuildError,
         "Error: (" + t + ") repairing key for F.TPS.  Press OK to end this application.",
         "Key Rebuild Error", MessageButtons::Ok, MessageButton::Ok, "Error Rebuilding Key!"},
        {FileSituation::CreationError,
         "Error: (" + t + ") creating F.TPS.  Press OK to end this application.",
         "File Creation Error", MessageButtons::Ok, MessageButton::Ok, "File Creation Error!"},
        {FileSituation::CreatedOpenError,
         "Error: (" + t + ") opening created file:F.TPS.  Press OK to end this application.",
         "File Creation Error", MessageButtons::Ok, MessageButton::Ok, "File Creation Error!"},
        {FileSituation::AutoIncrement,
         "Attempts to automatically number this record have failed.  Error: " + t + ".",
         "Auto Increment Error",
         MessageButtons::RetryCancel,
         MessageButton::Cancel,
         {}},
        {FileSituation::AccessError,
         "File (F.TPS) could not be opened.  Error: " + t + ".",
         "File Access Error",
         MessageButtons::Ok,
         MessageButton::Ok,
         {}},
        {FileSituation::RecordRetrieval,
         "Error: (" + t +
             ") attempting to access a record from the F.TPS file.  Returning to previous window.",
         "Record Retrieval Error",
         MessageButtons::Ok,
         MessageButton::Ok,
         {}},
        {FileSituation::ViewOpen,
         "Error: (" + t + ") attempting to open the current VIEW. Filter and Range Limits ignored.",
         "View Open Error",
         MessageButtons::Ok,
         MessageButton::Ok,
         {}},
    };
    const StorageError error = MakeStorageError(StorageErrorCode::RecordNotFound);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        ScriptedMessageService messages;
        ScopedMessageService use(messages);
        ::testing::internal::CaptureStderr();
        // The name is passed with trailing blanks, and every expected text shows "F.TPS" without
        // them, so the message clips the name.
        FileErrorMessage(c.situation, "F.TPS  ", error);
        const std::string logged = ::testing::internal::GetCapturedStderr();
        // One box each: one that ends the program says so, and the halt's text is logged.
        ASSERT_EQ(messages.Shown().size(), 1u);
        const MessageRequest& box = messages.Shown()[0].request;
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.title, c.title);
        EXPECT_EQ(box.icon, MessageIcon::Exclamation);
        EXPECT_EQ(box.buttons, c.buttons);
        EXPECT_EQ(box.defaultButton, c.defaultButton);
        // Only the four situations that have halt text end the program, and that text plus a
        // newline is all they write to stderr; the others log nothing.
        EXPECT_EQ(messages.Ended(), !c.halt.isEmpty());
        EXPECT_EQ(logged, c.halt.isEmpty() ? "" : c.halt.toStdString() + "\n");
    }

    // A driver failure is told with the driver's own text and code.
    ScriptedMessageService messages;
    ScopedMessageService use(messages);
    // A driver error is shown with its own message and number in place of the storage text.
    FileErrorMessage(FileSituation::AccessError, "F.TPS", MakeDriverError(10, "disk I/O error"));
    EXPECT_EQ(messages.Shown()[0].request.text,
              "File (F.TPS) could not be opened.  Error: disk I/O error (10).");
}

}  // namespace
}  // namespace ql::testing
