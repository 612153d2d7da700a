#pragma once

#include <QString>
#include <map>
#include <vector>

namespace ql {

// What an operation's failure means for its caller.
enum class CompletionLevel {
    Benign = 0,   // go on
    User = 1,     // the user decides (Yes goes on, No cancels)
    Program = 2,  // a fault the program cannot work around here
    Fatal = 3,    // the program ends
    Cancel = 4,   // the operation was cancelled
    Notify = 5,   // the user was told; the operation did not happen
};

// Message numbers of the error manager's table.
inline constexpr int kErrorRange = 16;
inline constexpr int kErrorFieldRequired = 17;
inline constexpr int kErrorDuplicateKey = 20;
inline constexpr int kErrorRecordNotFound = 21;
inline constexpr int kErrorFileOpen = 22;
inline constexpr int kErrorRecordNotAdded = 23;
inline constexpr int kErrorRecordNotDeleted = 24;
inline constexpr int kErrorRecordNotUpdated = 25;
inline constexpr int kErrorRestrictUpdate = 26;
inline constexpr int kErrorRestrictDelete = 27;
inline constexpr int kErrorRecordChanged = 28;
inline constexpr int kErrorOwnerMissing = 29;

struct ErrorMessage {
    QString title;
    QString text;  // template with placeholders, "|" for a line break
    CompletionLevel level = CompletionLevel::Notify;
};

// Storage error number that stands for "the driver failed"; its text is the driver's own.
inline constexpr int kDriverErrorCode = 90;

// Reports errors by number: fills the number's message template from the current state
// and shows it through the message service according to its level:
//   Benign   nothing shown; returns Benign.
//   User, Cancel
//            the question with Yes and No (Yes the default); Yes returns Benign, No Cancel.
//   Program  the text with the stop icon and OK; returns Program.
//   Fatal    the text and "  Press OK to end this application" with the stop icon and OK,
//            then the orderly end of the program (MessageService::Halt); returns Fatal, and
//            the caller must stop what it is doing.
//   Notify   the text with the stop icon and OK; returns Notify.
// A number missing from the table is reported at Program level with a text naming it.
//
// Placeholders, replaced in one pass (a replacement is never scanned again, so a file or
// field name holding "%" shows as it is):
//   %File           the file, as "Passwords [Passwords]"
//   %ErrorCode      the storage error number;   %ErrorText  its text
//   %FileErrorCode  the driver's error code;    %FileError  the driver's text
//   %Error          "%ErrorText (%ErrorCode)", or "%FileError (%FileErrorCode)" when the
//                   storage error is the driver error (90)
//   %Message        the message text given with the report
//   %Field          the field's text
//   %Procedure      the procedure on top of the procedure stack
//   %Previous       the text of the error reported before this one
//
// Used on the GUI thread only.
class ErrorManager {
  public:
    ErrorManager();

    // Fills the table with the standard messages and clears the state.
    void Initialize();
    // Clears the table and the state.
    void Shutdown();

    void SetMessage(int number, ErrorMessage message);
    const ErrorMessage* FindMessage(int number) const;

    void SetFile(const QString& file) { file_ = file; }
    void SetField(const QString& field) { field_ = field; }
    void SetMessageText(const QString& text) { messageText_ = text; }
    void SetError(int code, const QString& text) {
        errorCode_ = code;
        errorText_ = text;
    }
    void SetDriverError(const QString& code, const QString& text) {
        driverErrorCode_ = code;
        driverErrorText_ = text;
    }
    void SetPrevious(const QString& text) { previous_ = text; }

    // Window procedures give their name when they open and take it back when they close.
    // Windows may close in any order, so PopProcedure removes the newest entry of that name
    // rather than whatever is on top.
    void PushProcedure(const QString& name);
    void PopProcedure(const QString& name);
    QString CurrentProcedure() const;

    // The template with its placeholders filled from the current state.
    QString Format(const QString& text) const;

    // Shows the message of the number; returns the completion level as described above.
    CompletionLevel Report(int number);
    // The same, with %Message set to `message` first.
    CompletionLevel Report(int number, const QString& message);

  private:
    std::map<int, ErrorMessage> table_;
    std::vector<QString> procedures_;
    QString file_;
    QString field_;
    QString messageText_;
    int errorCode_ = 0;
    QString errorText_;
    QString driverErrorCode_;
    QString driverErrorText_;
    QString previous_;
};

// The program's one error manager.
ErrorManager& GlobalErrorManager();

}  // namespace ql
