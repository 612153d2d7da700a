/*
 * Tests how a user's password is stored and confirmed. SetUserPassword writes a salted argon2id
 * hash into the U_:Password field of a Users record. ConfirmUserPassword opens the Security Check
 * window for that record and answers kRequestCompleted or kRequestCancelled through a callback.
 * The Login fixture supplies the caller window, the scripted message service whose Shown list
 * records every message, and ConfirmWith, which types into the window and presses OK. A user
 * marked as needing no password is answered without any window.
 */
#include "core/login/confirm_password.h"

#include <optional>

#include "core/login/user_password.h"
#include "login_fixture.h"

namespace ql::testing {
namespace {

using Login = LoginFixture;

// Builds a user named ann who has the given password, or who carries the no-password marker when
// the text equals it. The hash is made afresh on each call.
Record UserWith(const std::string& password) {
    Record user(UsersSchema());
    user.SetText("U_:Name", "ann");
    if (password == kNoPasswordMarker) {
        SetNoPassword(user);
    } else {
        EXPECT_TRUE(SetUserPassword(user, password));
    }
    return user;
}

TEST(UserPassword, StoresOneHashThatFitsTheFieldAndNeverThePassword) {
    Record user(UsersSchema());
    ASSERT_TRUE(SetUserPassword(user, "Tr0ub4dor&3"));
    // The hash must start with the argon2id prefix, fit under 128 characters, and hold no part of
    // the plain password.
    const std::string hash = user.Clipped("U_:Password");
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_LT(hash.size(), 128u);
    EXPECT_EQ(hash.find("Tr0ub4dor"), std::string::npos);
    // No hash of the password in another case is kept beside it.
    EXPECT_EQ(user.Clipped("U_:ConfirmPassword"), "");
    // Salted: the same password never hashes the same way twice.
    Record again(UsersSchema());
    // A second record with the same password gets a different hash, which shows a fresh salt per
    // call.
    ASSERT_TRUE(SetUserPassword(again, "Tr0ub4dor&3"));
    EXPECT_NE(again.Clipped("U_:Password"), hash);

    // "Not Required" typed as a password is the marker of no password; other cases are
    // ordinary passwords.
    ASSERT_TRUE(SetUserPassword(user, "Not Required  "));
    EXPECT_EQ(user.Clipped("U_:Password"), "Not Required");
    EXPECT_EQ(user.Clipped("U_:ConfirmPassword"), "Not Required");
    EXPECT_TRUE(PasswordNotRequired(user));
    ASSERT_TRUE(SetUserPassword(user, "not required"));
    EXPECT_FALSE(PasswordNotRequired(user));
}

TEST_F(Login, ConfirmPasswordAnswersByTheTypedPassword) {
    struct Case {
        const char* stored;
        const char* typed;
        bool confirmed;
        const char* message;  // nullptr: none
    };
    // Each case gives the stored and typed passwords, the expected answer and the expected
    // message. The case hint appears only when the typed text inverts the case of every letter, or
    // of just the first letter. 'sECRET1' inverts all; 'secret1' and '1Secret' invert only the
    // first letter; 'äPFEL' shows the rule holds for non-ASCII letters. 'SECRET1' and 'sEcReT1'
    // fit neither pattern and get the plain message.
    const Case cases[] = {
        {"Secret1", "Secret1", true, nullptr},
        {"Secret1", "Secret1   ", true, nullptr},  // trailing blanks never counted
        // Caps Lock on: every letter in the other case; a missed or stuck Shift: the first.
        {"Secret1", "sECRET1", false, "Invalid password.  Case does not match."},
        {"Secret1", "secret1", false, "Invalid password.  Case does not match."},
        {"1secret", "1Secret", false, "Invalid password.  Case does not match."},
        {"Äpfel", "äPFEL", false, "Invalid password.  Case does not match."},
        // Other mixes of case are simply wrong.
        {"Secret1", "SECRET1", false, "Invalid password"},
        {"Secret1", "sEcReT1", false, "Invalid password"},
        {"Secret1", "Secret2", false, "Invalid password"},
        {"Secret1", "", false, "Invalid password"},
        // A user whose password merely reads "not required" has a password.
        {"not required", "not required", true, nullptr},
        {"not required", "NOT REQUIRED", false, "Invalid password.  Case does not match."},
        {"not required", "", false, "Invalid password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.typed);
        // Counting messages before the call lets each case check only the messages it caused.
        const size_t before = messages_.Shown().size();
        std::optional<int> response;
        ConfirmUserPassword(&caller_, UserWith(c.stored), [&](int r) { response = r; });
        ConfirmWith(QString::fromUtf8(c.typed));
        // The callback may run later from the event loop, so the test polls until the answer
        // arrives.
        ASSERT_TRUE(WaitUntil([&] { return response.has_value(); }));
        EXPECT_EQ(*response, c.confirmed ? WindowManager::kRequestCompleted
                                         : WindowManager::kRequestCancelled);
        if (c.message == nullptr) {
            EXPECT_EQ(messages_.Shown().size(), before);
        } else {
            ASSERT_EQ(messages_.Shown().size(), before + 1);
            EXPECT_EQ(messages_.Shown().back().request.title, "Access Denied");
            // Both refusals are titled Access Denied and differ only in their text.
            EXPECT_EQ(messages_.Shown().back().request.text, QString::fromUtf8(c.message));
        }
    }
}

TEST_F(Login, ConfirmPasswordCompletesAtOnceForNotRequiredAndCancels) {
    std::optional<int> response;
    ConfirmUserPassword(&caller_, UserWith("Not Required"), [&](int r) { response = r; });
    // For the no-password marker no Security Check window opens, yet the answer still arrives
    // through the callback as completed.
    EXPECT_EQ(Showing<ConfirmPassword>(caller_), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return response.has_value(); }));
    EXPECT_EQ(*response, WindowManager::kRequestCompleted);
    EXPECT_EQ(Showing<ConfirmPassword>(caller_), nullptr);

    response.reset();
    ConfirmUserPassword(&caller_, UserWith("Secret1"), [&](int r) { response = r; });
    ConfirmPassword* window = Showing<ConfirmPassword>(caller_);
    ASSERT_NE(window, nullptr);
    window->findChild<QLineEdit*>("confirmPassword")->setText("Secret1");
    // Cancel answers kRequestCancelled even with the right password typed, and it shows no
    // message.
    window->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return response.has_value(); }));
    EXPECT_EQ(*response, WindowManager::kRequestCancelled);
    EXPECT_TRUE(messages_.Shown().empty());
}

}  // namespace
}  // namespace ql::testing
