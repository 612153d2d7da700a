#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "platform/runtime/message_service.h"

namespace ql {

// A message service for tests: answers from a queue and keeps a log of everything shown,
// so a test can script the user's choices and check titles, texts, icons, buttons and
// defaults. Nothing is displayed and EndProgram only records the request.
class ScriptedMessageService final : public MessageService {
  public:
    struct ShownMessage {
        MessageRequest request;
        MessageButton answer;
    };

    // The answer to the next message box. With no answer queued a box is answered with
    // its default button. An answer that the box does not offer is a fault of the test
    // script and throws std::logic_error when that box is shown.
    void Answer(MessageButton button) { answers_.push_back(button); }
    // The answer to the next file dialog: a path, or nothing for Cancel. With no answer
    // queued a file dialog is cancelled.
    void AnswerFile(const std::optional<QString>& path) {
        files_.push_back(path.value_or(QString()));
    }

    MessageButton Show(const MessageRequest& request) override;
    using MessageService::Show;
    std::optional<QString> AskFile(const FileDialogRequest& request) override;
    void EndProgram(int exitCode) override;

    const std::vector<ShownMessage>& Shown() const { return shown_; }
    const std::vector<FileDialogRequest>& FileDialogs() const { return dialogs_; }
    bool Ended() const { return exitCode_.has_value(); }
    std::optional<int> ExitCode() const { return exitCode_; }
    // Answers queued but not used yet.
    size_t PendingAnswers() const { return answers_.size() + files_.size(); }

  private:
    std::deque<MessageButton> answers_;
    std::deque<QString> files_;  // empty: Cancel
    std::vector<ShownMessage> shown_;
    std::vector<FileDialogRequest> dialogs_;
    std::optional<int> exitCode_;
};

}  // namespace ql
