/*
 * Tests the error manager, which keeps the current context (file, field, error and driver codes,
 * message text, previous text and a stack of procedure names), expands %-placeholders in message
 * templates from that context, and reports numbered messages through whichever message service is
 * current. The fixture puts a scripted message service in place for each test's whole life, so
 * every report is recorded and answered from a queue instead of opening a box. The tests cover
 * placeholder expansion, the wording of standard messages, and the buttons, icon and result each
 * completion level gives. They also cover unknown message numbers, popping procedures by name, and
 * emptying and reloading the message table.
 */
#include "platform/runtime/error_manager.h"

#include <gtest/gtest.h>

#include "platform/runtime/scripted_message_service.h"

namespace ql {
namespace {

class ErrorManagerTest : public ::testing::Test {
  protected:
    // scope_ is built from script_, so script_ must be declared before it; members are destroyed
    // in reverse order, so the scope ends and restores the previous service before script_ goes
    // away.
    ErrorManagerTest() : scope_(script_) {}

    // Reads the request of the newest recorded box; call it only after a report that showed a box,
    // since back() on an empty log is undefined.
    const MessageRequest& LastShown() const { return script_.Shown().back().request; }

    ScriptedMessageService script_;
    ScopedMessageService scope_;
    // A manager of the test's own, separate from the global one, so context set here never reaches
    // other tests.
    ErrorManager errors_;
};

TEST_F(ErrorManagerTest, FillsEachPlaceholderFromTheCurrentState) {
    errors_.SetFile("Passwords [Passwords]");
    errors_.SetField("Seconds before start of automatic send to");
    errors_.SetMessageText("0 and 199");
    errors_.SetError(40, "Creates Duplicate Key");
    errors_.SetDriverError("5", "Access denied");
    errors_.SetPrevious("earlier text");
    errors_.PushProcedure("BrowsePasswords");
    errors_.PushProcedure("UpdatePasswords");

    // %Procedure gives the top of the stack (the name pushed last), and %Error joins text and code
    // as "text (code)". "%Error%ErrorCode%ErrorText" shows that the longest name wins: %ErrorCode
    // is never read as %Error followed by "Code". Unknown names and a lone % stay as written.
    const std::pair<QString, QString> cases[] = {
        {"%File", "Passwords [Passwords]"},
        {"%ErrorCode", "40"},
        {"%ErrorText", "Creates Duplicate Key"},
        {"%Error", "Creates Duplicate Key (40)"},
        {"%FileErrorCode", "5"},
        {"%FileError", "Access denied"},
        {"%Message", "0 and 199"},
        {"%Field", "Seconds before start of automatic send to"},
        {"%Procedure", "UpdatePasswords"},
        {"%Previous", "earlier text"},
        {"%File:%FileError/%FileErrorCode", "Passwords [Passwords]:Access denied/5"},
        {"%Error%ErrorCode%ErrorText", "Creates Duplicate Key (40)40Creates Duplicate Key"},
        {"100% sure, %Unknown", "100% sure, %Unknown"},
        {"%", "%"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(errors_.Format(text), expected) << text.toStdString();
    }

    // A driver failure names the driver's own text and code.
    errors_.SetError(kDriverErrorCode, "File System Error");
    EXPECT_EQ(errors_.Format("%Error"), "Access denied (5)");

    // Replacements are not scanned again.
    errors_.SetFile("odd %Field name");
    EXPECT_EQ(errors_.Format("%File"), "odd %Field name");
}

TEST_F(ErrorManagerTest, StandardMessagesReadAsWritten) {
    errors_.SetFile("Passwords [Passwords]");
    errors_.SetField("Level");
    errors_.SetError(5, "Access Denied");

    // Report returns the message's completion level. The second argument becomes the inserted
    // message text, and the field name set above fills the rest: "The value of Level must be
    // between 1 and 10000."
    EXPECT_EQ(errors_.Report(kErrorRange, "1 and 10000"), CompletionLevel::Notify);
    EXPECT_EQ(LastShown().title, "Range Error");
    EXPECT_EQ(LastShown().text, "The value of Level must be between 1 and 10000.");

    // The template inserts %ErrorText ("Access Denied" from SetError) and the file name.
    errors_.Report(kErrorRecordNotUpdated);
    EXPECT_EQ(LastShown().title, "Record was not updated");
    EXPECT_EQ(LastShown().text,
              "An error (Access Denied) was experienced when making changes to the Passwords "
              "[Passwords] file.");

    errors_.Report(kErrorRestrictUpdate);
    EXPECT_EQ(LastShown().title, "Referential Integrity Update Error");
    EXPECT_EQ(LastShown().text,
              "This record is referenced from the file Passwords [Passwords]. Linking field(s) "
              "have been restricted from change and have been reset to original values.");

    errors_.Report(kErrorRestrictDelete);
    EXPECT_EQ(LastShown().title, "Referential Integrity Delete Error");
    EXPECT_EQ(LastShown().text,
              "This record is referenced from the file Passwords [Passwords]. This record cannot "
              "be deleted while these references exist.");

    // Our own file-manager messages name what they are about.
    errors_.Report(kErrorDuplicateKey);
    EXPECT_TRUE(LastShown().text.contains("Level"));
    errors_.Report(kErrorFileOpen);
    EXPECT_TRUE(LastShown().text.contains("Passwords [Passwords]"));
    EXPECT_TRUE(LastShown().text.contains("Access Denied (5)"));
    // These messages are only checked for presence and a non-empty title, not for wording.
    for (int number : {kErrorFieldRequired, kErrorRecordNotFound, kErrorRecordNotAdded,
                       kErrorRecordNotDeleted}) {
        ASSERT_NE(errors_.FindMessage(number), nullptr) << number;
        EXPECT_FALSE(errors_.FindMessage(number)->title.isEmpty());
    }
    // Each report keeps its expanded text, so %Previous now gives the text of the box just shown.
    EXPECT_EQ(errors_.Format("%Previous"), LastShown().text);
}

TEST_F(ErrorManagerTest, EachLevelShowsItsButtonsAndReturnsItsLevel) {
    // One row per level; answer is the scripted button, and a row without one expects that no box
    // opens at all.
    struct Case {
        CompletionLevel level;
        std::optional<MessageButton> answer;  // nothing: no box expected
        MessageButtons buttons;
        MessageIcon icon;
        CompletionLevel expected;
        bool ends;
    };
    using L = CompletionLevel;
    // Benign opens nothing and returns Benign. User and Cancel ask Yes/No with a question icon,
    // where Yes gives Benign and No gives Cancel. Program, Notify and Fatal show a stop box with
    // Ok and return their own level. Only Fatal ends the program.
    const Case cases[] = {
        {L::Benign, std::nullopt, MessageButtons::Ok, MessageIcon::None, L::Benign, false},
        {L::User, MessageButton::Yes, MessageButtons::YesNo, MessageIcon::Question, L::Benign,
         false},
        {L::User, MessageButton::No, MessageButtons::YesNo, MessageIcon::Question, L::Cancel,
         false},
        {L::Cancel, MessageButton::Yes, MessageButtons::YesNo, MessageIcon::Question, L::Benign,
         false},
        {L::Cancel, MessageButton::No, MessageButtons::YesNo, MessageIcon::Question, L::Cancel,
         false},
        {L::Program, MessageButton::Ok, MessageButtons::Ok, MessageIcon::Stop, L::Program, false},
        {L::Notify, MessageButton::Ok, MessageButtons::Ok, MessageIcon::Stop, L::Notify, false},
        {L::Fatal, MessageButton::Ok, MessageButtons::Ok, MessageIcon::Stop, L::Fatal, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        // Each row nests its own scripted service over the fixture's, so the log and the ended
        // flag start empty per row; the fixture's service comes back when the scope ends.
        ScriptedMessageService script;
        ScopedMessageService scope(script);
        // Registers or replaces message 500 with this row's level, so the same number is reused
        // across rows.
        errors_.SetMessage(500, {"Some Title", "Something about %Procedure.", c.level});
        errors_.PushProcedure("SyncReceive");
        if (c.answer) {
            script.Answer(*c.answer);
        }
        EXPECT_EQ(errors_.Report(500), c.expected);
        // Popping by name leaves the stack empty again for the next row.
        errors_.PopProcedure("SyncReceive");

        EXPECT_EQ(script.Ended(), c.ends);
        if (!c.answer) {
            EXPECT_TRUE(script.Shown().empty());
            continue;
        }
        ASSERT_EQ(script.Shown().size(), 1u);
        const MessageRequest& shown = script.Shown()[0].request;
        EXPECT_EQ(shown.title, "Some Title");
        EXPECT_EQ(shown.buttons, c.buttons);
        EXPECT_EQ(shown.icon, c.icon);
        // The default button is the first of the set: Yes for YesNo, Ok for Ok.
        EXPECT_EQ(shown.defaultButton, ButtonsOf(c.buttons).front());
        // A fatal message gets two spaces and an ending sentence appended to its expanded text.
        EXPECT_EQ(shown.text, c.level == L::Fatal
                                  ? "Something about SyncReceive.  Press OK to end this application"
                                  : "Something about SyncReceive.");
    }
}

TEST_F(ErrorManagerTest, UnknownNumberIsAProgramError) {
    errors_.PushProcedure("Main");
    // A number with no message is reported at Program level, with text that names both the number
    // and the current procedure.
    EXPECT_EQ(errors_.Report(9999), CompletionLevel::Program);
    EXPECT_TRUE(LastShown().text.contains("9999"));
    EXPECT_TRUE(LastShown().text.contains("Main"));
}

TEST_F(ErrorManagerTest, ProcedureStackFollowsOpenWindows) {
    // An empty stack gives an empty name.
    EXPECT_EQ(errors_.CurrentProcedure(), "");
    errors_.PushProcedure("Main");
    errors_.PushProcedure("BrowsePasswords");
    errors_.PushProcedure("Synchronize");
    EXPECT_EQ(errors_.CurrentProcedure(), "Synchronize");
    // A window that closes before a later one takes only its own name away.
    errors_.PopProcedure("BrowsePasswords");
    EXPECT_EQ(errors_.CurrentProcedure(), "Synchronize");
    errors_.PopProcedure("Synchronize");
    EXPECT_EQ(errors_.CurrentProcedure(), "Main");
    // Popping a name that is not on the stack changes nothing.
    errors_.PopProcedure("NeverPushed");
    EXPECT_EQ(errors_.CurrentProcedure(), "Main");
    errors_.PopProcedure("Main");
    EXPECT_EQ(errors_.CurrentProcedure(), "");
}

TEST_F(ErrorManagerTest, ShutdownEmptiesAndInitializeRestores) {
    errors_.SetFile("Users [Users]");
    errors_.PushProcedure("SelectUsers");
    // Shutdown empties the message table and the context: %File and %Procedure both expand to
    // nothing afterwards.
    errors_.Shutdown();
    EXPECT_EQ(errors_.FindMessage(kErrorRange), nullptr);
    EXPECT_EQ(errors_.Format("%File%Procedure"), "");
    // Initialize loads the standard messages again.
    errors_.Initialize();
    ASSERT_NE(errors_.FindMessage(kErrorRange), nullptr);
    // GlobalErrorManager returns the same object on every call.
    EXPECT_EQ(&GlobalErrorManager(), &GlobalErrorManager());
}

}  // namespace
}  // namespace ql
