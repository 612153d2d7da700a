/*
 * Tests SelectUser, which logs a user in for a caller window and passes an optional UserSession to
 * its callback, empty when nobody logs in. It shows the SelectUsers list of names when there is a
 * choice. It asks for the chosen user's password through the Security Check window when he has
 * one, and keeps the list open after a wrong or cancelled password. Several results are held as an
 * optional of an optional, so that 'no answer yet' differs from 'answered with nobody'.
 */
#include "core/login/select_users.h"

#include <optional>

#include "core/login/user_password.h"
#include "login_fixture.h"

namespace ql::testing {
namespace {

using Login = LoginFixture;

// With an empty Users file, SelectUser stores a Default User who needs no password and logs him in
// without showing any window or message.
TEST_F(Login, FirstStartAddsDefaultUserAndSelectsHimWithoutAsking) {
    bool done = false;
    std::optional<UserSession> session;
    SelectUser(&caller_, Users(), [&](std::optional<UserSession> s) {
        session = std::move(s);
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->Name(), "Default User");
    EXPECT_TRUE(messages_.Shown().empty());
    EXPECT_EQ(Showing<ConfirmPassword>(caller_), nullptr);

    const std::vector<Record> stored = StoredUsers();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Clipped("U_:Name"), "Default User");
    EXPECT_EQ(stored[0].Clipped("U_:Password"), "Not Required");
    EXPECT_EQ(stored[0].Clipped("U_:ConfirmPassword"), "Not Required");
    // The stored record carries the no-password marker in both password fields and level 4000.
    EXPECT_EQ(stored[0].Number("U_:Level"), 4000);
}

TEST_F(Login, ALoneUserWithAPasswordIsAskedForIt) {
    AddUser("ann", "apple");
    // The outer optional stays empty until the callback runs; the inner one holds the session or
    // nothing.
    std::optional<std::optional<UserSession>> result;
    SelectUser(&caller_, Users(), [&](std::optional<UserSession> s) { result = std::move(s); });
    // A single user with a password gets no list, only the Security Check window.
    ConfirmWith("apple");
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->Name(), "ann");
}

// Records of older versions kept a hash of the upper-cased password too; the first log-in
// with the right password removes it.
TEST_F(Login, ALogInRemovesAnOlderVersionsUpperCaseHash) {
    AddUser("ann", "apple");
    {
        // Puts a hash of the upper-cased password into U_:ConfirmPassword, as an older version's
        // record would hold, and writes it back with UpdateRecordSilently.
        FileManager& users = Users().file();
        Record ann = StoredUsers().front();
        Record upper(UsersSchema());
        ASSERT_TRUE(SetUserPassword(upper, "APPLE"));
        ann.SetText("U_:ConfirmPassword", upper.Clipped("U_:Password"));
        ASSERT_EQ(users.UpdateRecordSilently(ann), CompletionLevel::Benign);
    }
    // APPLE is tried first and must be refused even though the old field holds its hash. Only then
    // does apple log in and clear that field.
    for (const char* typed : {"APPLE", "apple"}) {
        std::optional<std::optional<UserSession>> result;
        SelectUser(&caller_, Users(), [&](std::optional<UserSession> s) { result = std::move(s); });
        ConfirmWith(typed);
        if (std::string(typed) == "APPLE") {
            // A wrong password leaves the record as it was.
            ASSERT_TRUE(WaitUntil([&] { return Showing<ConfirmPassword>(caller_) == nullptr; }));
            EXPECT_NE(StoredUsers().front().Clipped("U_:ConfirmPassword"), "");
            // After the refused password the list is showing. Cancelling it makes the callback
            // run, so the next round starts with no window open.
            Showing<SelectUsers>(caller_)->findChild<QPushButton*>("cancelButton")->click();
            ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
            continue;
        }
        ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
        ASSERT_TRUE(result->has_value());
    }
    const Record ann = StoredUsers().front();
    EXPECT_EQ(ann.Clipped("U_:ConfirmPassword"), "");
    // The cleared record still checks the right password against U_:Password.
    EXPECT_EQ(CheckUserPassword(ann, "apple"), PasswordCheck::Match);
}

TEST_F(Login, WithTwoUsersAWrongPasswordKeepsTheListOpenAndLogsNobodyIn) {
    AddUser("bob");
    AddUser("ann", "apple");
    std::optional<std::optional<UserSession>> result;
    SelectUser(&caller_, Users(), [&](std::optional<UserSession> s) { result = std::move(s); });
    SelectUsers* window = Showing<SelectUsers>(caller_);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Select User");
    auto* list = window->findChild<QTableView*>("userList");
    // Rows come in name order, so ann, though added second, is row 0.
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(0, 0).data().toString().trimmed(), "ann");
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), "Name");

    // Typing locates: "b" goes to bob.
    list->setFocus();
    // Typing a letter moves the highlight to the first name starting with it.
    QTest::keyClick(list, Qt::Key_B);
    EXPECT_EQ(list->currentIndex().row(), 1);

    Highlight(list, "ann");
    window->findChild<QPushButton*>("selectButton")->click();
    ConfirmWith("Apple2");
    ASSERT_TRUE(WaitUntil([&] { return Showing<ConfirmPassword>(caller_) == nullptr; }));
    // The fixed wait lets any late callback or message arrive before the test checks that none
    // did.
    WaitUntil([] { return false; }, 50);
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->Session().has_value());
    // Only the wrong password produced a message.
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].first, "Access Denied");

    // Cancelling the password window also leaves the list open.
    window->findChild<QPushButton*>("selectButton")->click();
    ConfirmPassword* confirm = Showing<ConfirmPassword>(caller_);
    ASSERT_NE(confirm, nullptr);
    confirm->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return Showing<ConfirmPassword>(caller_) == nullptr; }));
    WaitUntil([] { return false; }, 50);
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(window->isVisible());

    // The right password logs ann in.
    window->findChild<QPushButton*>("selectButton")->click();
    ConfirmWith("apple");
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->Name(), "ann");
}

TEST_F(Login, CancelLogsNobodyInAndAUserWithoutPasswordIsNotAsked) {
    AddUser("bob");
    AddUser("ann", "apple");
    std::optional<std::optional<UserSession>> result;
    SelectUser(&caller_, Users(), [&](std::optional<UserSession> s) { result = std::move(s); });
    SelectUsers* window = Showing<SelectUsers>(caller_);
    ASSERT_NE(window, nullptr);
    window->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    // Cancel answers with an empty session: the outer optional is set and the inner one is empty.
    EXPECT_FALSE(result->has_value());

    result.reset();
    SelectUser(&caller_, Users(), [&](std::optional<UserSession> s) { result = std::move(s); });
    window = Showing<SelectUsers>(caller_);
    ASSERT_NE(window, nullptr);
    Highlight(window->findChild<QTableView*>("userList"), "bob");
    // bob has no password, so Select logs him in without the Security Check window and without any
    // message.
    window->findChild<QPushButton*>("selectButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->Name(), "bob");
    EXPECT_TRUE(messages_.Shown().empty());
}

// Two windows that log in keep their own users.
TEST_F(Login, EachLogInBelongsToItsWindow) {
    AddUser("bob");
    AddUser("ann");
    std::optional<UserSession> first, second;
    QWidget otherCaller;
    otherCaller.show();
    // Both requests are open at once. Each list is looked up under its own caller, and each
    // callback gets the user chosen in its own list.
    SelectUser(&caller_, Users(), [&](std::optional<UserSession> s) { first = std::move(s); });
    SelectUser(&otherCaller, Users(), [&](std::optional<UserSession> s) { second = std::move(s); });
    SelectUsers* one = Showing<SelectUsers>(caller_);
    SelectUsers* two = Showing<SelectUsers>(otherCaller);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    Highlight(one->findChild<QTableView*>("userList"), "ann");
    Highlight(two->findChild<QTableView*>("userList"), "bob");
    one->findChild<QPushButton*>("selectButton")->click();
    two->findChild<QPushButton*>("selectButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return first.has_value() && second.has_value(); }));
    EXPECT_EQ(first->Name(), "ann");
    EXPECT_EQ(second->Name(), "bob");
}

}  // namespace
}  // namespace ql::testing
