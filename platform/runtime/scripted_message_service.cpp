/*
 * Answers message boxes and file dialogs from test queues instead of showing them, and logs each
 * request so a test can check it.
 */
#include "platform/runtime/scripted_message_service.h"

#include <algorithm>
#include <stdexcept>

namespace ql {

MessageButton ScriptedMessageService::Show(const MessageRequest& request) {
    MessageButton answer = request.defaultButton;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    const std::vector<MessageButton> offered = ButtonsOf(request.buttons);
    // An answer the box does not offer throws before it is logged, so Shown() lists only boxes
    // that got a valid answer.
    if (std::find(offered.begin(), offered.end(), answer) == offered.end()) {
        throw std::logic_error("scripted answer is not a button of the message \"" +
                               request.text.toStdString() + "\"");
    }
    shown_.push_back(ShownMessage{request, answer});
    return answer;
}

std::optional<QString> ScriptedMessageService::AskFile(const FileDialogRequest& request) {
    dialogs_.push_back(request);
    if (files_.empty()) {
        return std::nullopt;
    }
    const QString answer = files_.front();
    files_.pop_front();
    if (answer.isEmpty()) {
        return std::nullopt;
    }
    return answer;
}

void ScriptedMessageService::EndProgram(int exitCode) {
    // Only the first request counts: after EndProgram(3) then EndProgram(0), ExitCode() stays 3.
    if (!exitCode_) {
        exitCode_ = exitCode;
    }
}

}  // namespace ql
