#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace ql {

enum class MessageIcon { None, Stop, Exclamation, Question, Information };

// The button sets a message box can offer, in the order they are shown.
enum class MessageButtons {
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    YesNoIgnore,
    RetryAbort,
    RetryCancel
};

enum class MessageButton { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// The buttons of a set, in the order they are shown.
std::vector<MessageButton> ButtonsOf(MessageButtons set);
// The button that closing the box without choosing (Escape, the close box) stands for.
MessageButton EscapeButtonOf(MessageButtons set);

struct MessageRequest {
    QString title;
    QString text;  // "|" starts a new line
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    MessageButton defaultButton = MessageButton::Ok;
};

// Message texts use "|" for a line break; this is the text as it is displayed.
QString MessageDisplayText(const QString& text);

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title;
    // Pairs of description and pattern, all separated by "|", as
    // "Synchronization Files|*.SYN|All Files|*.*"; several patterns of one entry are
    // separated by ";".
    QString filter;
    QString fileName;  // proposed file (or folder) the dialog starts at
};

// Every message box, file dialog and orderly end of the program goes through the current
// service, so windows never call the toolkit's dialogs themselves and tests can answer
// them and see what was shown.
class MessageService {
  public:
    virtual ~MessageService() = default;

    // Shows the message and returns the button pressed.
    virtual MessageButton Show(const MessageRequest& request) = 0;
    // The chosen file, or nothing when the dialog was cancelled.
    virtual std::optional<QString> AskFile(const FileDialogRequest& request) = 0;
    // Asks the application to end with this exit code. Returns to the caller, which
    // must then stop what it is doing; the program ends when control is back in the
    // event loop (or as soon as the event loop starts).
    virtual void EndProgram(int exitCode) = 0;
    // Answers every message box and file dialog still waiting as Escape would (what stops
    // rather than what goes on); true while any of them has not yet returned to the code that
    // asked, which must be let go before the windows under it close.
    virtual bool EndWaitingDialogs() { return false; }

    // Shows a message; a default button that is not in the set falls back to the first.
    MessageButton Show(const QString& title, const QString& text, MessageIcon icon,
                       MessageButtons buttons,
                       std::optional<MessageButton> defaultButton = std::nullopt);
    std::optional<QString> OpenFile(const QString& title, const QString& filter,
                                    const QString& fileName = {});
    std::optional<QString> SaveFile(const QString& title, const QString& filter,
                                    const QString& fileName = {});

    // The orderly end of the program with a text: shows the text (when there is one) with
    // the stop icon and an OK button under the application's name, then EndProgram.
    void Halt(const QString& text, int exitCode = 1);
    // The end of the program after a box that has said why and that the program ends: the
    // halt's text goes to standard error instead of a second box, then EndProgram.
    void EndAfterBox(const QString& text, int exitCode = 1);
};

// The process-wide service. Until one is set, a QtMessageService serves.
MessageService& Messages();
// Makes `service` current (nullptr restores the Qt service) and returns the previous one.
MessageService* SetMessageService(MessageService* service);

// Makes a service current for the life of the object; used by main and by tests.
class ScopedMessageService {
  public:
    explicit ScopedMessageService(MessageService& service)
        : previous_(SetMessageService(&service)) {}
    ~ScopedMessageService() { SetMessageService(previous_); }
    ScopedMessageService(const ScopedMessageService&) = delete;
    ScopedMessageService& operator=(const ScopedMessageService&) = delete;

  private:
    MessageService* previous_;
};

}  // namespace ql
