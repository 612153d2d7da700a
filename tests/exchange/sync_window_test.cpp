// The Synchronize window driven as a user would: file dialogs answered by the scripted
// message service, the log-in and password windows filled in and confirmed.
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <set>

#include "core/login/confirm_password.h"
#include "exchange/sync_fixture.h"
#include "exchange/sync_password.h"
#include "exchange/sync_window.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/ui/cascade_step.h"
#include "support/showing.h"
#include "support/wait_until.h"

namespace ql::testing {
namespace {

// How long a run of the window may take to end.
constexpr int kRunMs = 15000;

class SyncWindowTest : public SyncFixture {
  protected:
    void SetUp() override {
        SyncFixture::SetUp();
        GlobalIniManager().Initialize(
            QString::fromStdString((b_.Folder() / "POSITION.INI").string()));
    }
    void TearDown() override { GlobalIniManager().Shutdown(); }

    // Opens the window and presses one of its buttons.
    QPointer<Synchronize> Press(Installation& at, const char* button) {
        QPointer<Synchronize> window = OpenSynchronize(at.dictionary());
        EXPECT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), "Synchronize");
        window->findChild<QPushButton*>(button)->click();
        return window;
    }

    // One run of the window from each of two installations at once, the first one's file
    // dialog answered `firstFile` and the second's `secondFile`; false when they have not both
    // ended in time.
    bool RunAtOnce(Installation& first, const char* firstButton, const QString& firstFile,
                   Installation& second, const char* secondButton, const QString& secondFile) {
        messages_.AnswerFile(firstFile);
        messages_.AnswerFile(secondFile);
        const QPointer<Synchronize> one = Press(first, firstButton);
        const QPointer<Synchronize> other = Press(second, secondButton);
        return WaitUntil([&] { return one.isNull() && other.isNull(); }, 60000);
    }

    // Types into the password window of that kind, once it shows under the window.
    template <class PasswordWindow>
    void Type(QWidget* window, const QString& typed) {
        PasswordWindow* asking = nullptr;
        ASSERT_TRUE(WaitUntil(
            [&] { return (asking = Showing<PasswordWindow>(*window)) != nullptr; }, kRunMs));
        EXPECT_EQ(asking->windowTitle(), "Security Check");
        asking->template findChild<QLineEdit*>("confirmPassword")->setText(typed);
        asking->template findChild<QPushButton*>("okButton")->click();
    }
};

TEST_F(SyncWindowTest, SendWritesTheOnlyUsersRecordsWithTheirStoredFile) {
    a_.AddUser("Ann", "");
    a_.Add("Ann", {"Bank", "ann", "bank-pw"});
    ASSERT_TRUE(
        a_.Passwords().file().SetBlob(*a_.Find("Ann", "Bank"), "P_:EncryptedFile", "held file"));
    messages_.AnswerFile(file_);
    QPointer<Synchronize> window = Press(a_, "sendButton");
    ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }, kRunMs));

    ASSERT_EQ(messages_.FileDialogs().size(), 1U);
    const FileDialogRequest& dialog = messages_.FileDialogs().front();
    EXPECT_EQ(dialog.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(dialog.title, "File to Send to...");
    EXPECT_EQ(dialog.filter, "Synchronization Files|*.SYN");
    EXPECT_EQ(dialog.fileName, "quillock.syn");
    EXPECT_EQ(Shown().back(),
              std::pair(QString("Done"), QString("Records added to the synchonization file:  1")));

    FileManager& syncFile = a_.dictionary().Access(DataFileId::SyncFile);
    ASSERT_TRUE(OpenSyncFileForReceive(syncFile, file_.toStdString()));
    std::vector<Record> rows;
    View view(syncFile.file());
    ASSERT_TRUE(view.First(10, rows));
    ASSERT_EQ(rows.size(), 1U);
    std::string held;
    ASSERT_TRUE(syncFile.file().GetBlob(rows.front(), "SF_:EncryptedFile", held));
    EXPECT_EQ(held, "held file");
    syncFile.Close();
}

TEST_F(SyncWindowTest, ReceiveAsksThePasswordAgainAndMerges) {
    a_.AddUser("Ann", "s3cret");
    b_.AddUser("Ann", "s3cret");
    a_.Add("Ann", {"Bank", "ann", "bank-pw"});
    ASSERT_EQ(Send(a_, "Ann", "s3cret"), 0);

    messages_.AnswerFile(file_);
    QPointer<Synchronize> window = Press(b_, "receiveButton");
    Type<ConfirmPassword>(window, "s3cret");  // the log-in
    Type<SyncPassword>(window, "s3cret");     // checked against the file
    ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }, kRunMs));

    EXPECT_EQ(messages_.FileDialogs().back().title, "File to Receive from...");
    EXPECT_EQ(messages_.FileDialogs().back().kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(Shown().back(),
              std::pair(QString("Done"), QString("Records added:  1||Records updated:  0")));
    const std::optional<Record> bank = b_.Find("Ann", "Bank");
    ASSERT_TRUE(bank);
    EXPECT_EQ(Deciphered(*bank), "bank-pw");
    // The stored file does not travel back in.
    std::string held = "?";
    ASSERT_TRUE(b_.Passwords().file().GetBlob(*bank, "P_:EncryptedFile", held));
    EXPECT_TRUE(held.empty());
}

// A password that does not match the sender's merges nothing; the window stays, and Receive
// with the right one then merges.
TEST_F(SyncWindowTest, ReceiveWithAnotherPasswordTypedMergesNothingAndTheWindowStays) {
    a_.AddUser("Ann", "s3cret");
    b_.AddUser("Ann", "s3cret");
    a_.Add("Ann", {"Bank", "ann", "bank-pw"});
    ASSERT_EQ(Send(a_, "Ann", "s3cret"), 0);

    messages_.AnswerFile(file_);
    QPointer<Synchronize> window = Press(b_, "receiveButton");
    Type<ConfirmPassword>(window, "s3cret");
    Type<SyncPassword>(window, "guess");
    auto* receive = window->findChild<QPushButton*>("receiveButton");
    ASSERT_TRUE(WaitUntil([&] { return window.isNull() || receive->isEnabled(); }, kRunMs));
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Shown().back().first, "Password mismatch");
    EXPECT_TRUE(b_.Records("Ann").empty());

    messages_.AnswerFile(file_);
    receive->click();
    Type<ConfirmPassword>(window, "s3cret");
    Type<SyncPassword>(window, "s3cret");
    ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }, kRunMs));
    EXPECT_EQ(b_.Records("Ann").size(), 1U);
}

// Each run has its file to itself: two windows at once, sending or one sending while the
// other receives, each write and read their own file whole, and each "Done" counts what is
// in it.
TEST_F(SyncWindowTest, TwoWindowsAtOnceEachWorkOnTheirOwnFile) {
    constexpr int kRecords = 300;
    a_.AddUser("Ann", "");
    b_.AddUser("Ann", "");
    for (int i = 0; i < kRecords; ++i) {
        a_.Add("Ann", {"Service " + std::to_string(i), "ann", "pw"});
    }
    const QString other = media_.filePath("other.SYN");
    const QString sent = QString("Records added to the synchonization file:  %1").arg(kRecords);

    ASSERT_TRUE(RunAtOnce(a_, "sendButton", file_, a_, "sendButton", other));
    ASSERT_EQ(Shown().size(), 2U);
    EXPECT_EQ(Shown()[0], std::pair(QString("Done"), sent));
    EXPECT_EQ(Shown()[1], std::pair(QString("Done"), sent));
    EXPECT_EQ(FileRecords(a_).size(), size_t(kRecords));
    EXPECT_EQ(FileRecords(a_, other).size(), size_t(kRecords));

    // B receives the first file while A sends the second again.
    ASSERT_TRUE(RunAtOnce(b_, "receiveButton", file_, a_, "sendButton", other));
    ASSERT_EQ(Shown().size(), 4U);
    EXPECT_TRUE((std::set<std::pair<QString, QString>>{Shown()[2], Shown()[3]}) ==
                (std::set<std::pair<QString, QString>>{
                    {"Done", sent},
                    {"Done", QString("Records added:  %1||Records updated:  0").arg(kRecords)}}));
    EXPECT_EQ(b_.Records("Ann").size(), size_t(kRecords));
    EXPECT_EQ(FileRecords(a_, other).size(), size_t(kRecords));

    // Both choose the same file: the second is refused while the first writes it whole.
    ASSERT_TRUE(RunAtOnce(a_, "sendButton", other, a_, "sendButton", other));
    ASSERT_EQ(Shown().size(), 6U);
    EXPECT_EQ(Shown()[4].first, "File Open Error");
    EXPECT_TRUE(Shown()[4].second.contains("the file is open in another window of the program"))
        << Shown()[4].second.toStdString();
    EXPECT_EQ(Shown()[5], std::pair(QString("Done"), sent));
    EXPECT_EQ(FileRecords(a_, other).size(), size_t(kRecords));
}

// A second Synchronize window opens a cascade's step aside of the first, whole on the screen,
// both where the toolkit places them and where a place is stored.
TEST_F(SyncWindowTest, ASecondWindowOpensAStepAsideOfTheFirst) {
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored place" : "placed by the toolkit");
        if (stored) {
            ASSERT_TRUE(GlobalIniManager().Put("Synchronize", "XPos", "200"));
            ASSERT_TRUE(GlobalIniManager().Put("Synchronize", "YPos", "150"));
        }
        QPointer<Synchronize> first = OpenSynchronize(a_.dictionary());
        QPointer<Synchronize> second = OpenSynchronize(a_.dictionary());
        ASSERT_TRUE(first && second);
        const QPoint apart = second->frameGeometry().topLeft() - first->frameGeometry().topLeft();
        EXPECT_EQ(apart, QPoint(kCascadeStep, kCascadeStep));
        EXPECT_TRUE(second->screen()->availableGeometry().contains(second->frameGeometry()));
        second->close();
        first->close();
        ASSERT_TRUE(WaitUntil([&] { return first.isNull() && second.isNull(); }, 5000));
    }
}

TEST_F(SyncWindowTest, CancelledDialogClosesTheWindowSilently) {
    b_.AddUser("Ann", "");
    messages_.AnswerFile(std::nullopt);
    QPointer<Synchronize> window = Press(b_, "receiveButton");
    ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }, kRunMs));
    EXPECT_TRUE(Shown().empty());
}

}  // namespace
}  // namespace ql::testing
