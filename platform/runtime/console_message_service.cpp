/*
 * Writes each message as one line of local 8-bit text to the given stream and answers with the
 * button that closing its box stands for.
 */
#include "platform/runtime/console_message_service.h"

namespace ql {

MessageButton ConsoleMessageService::Show(const MessageRequest& request) {
    const QByteArray line = (request.title + QStringLiteral(": ") +
                             MessageDisplayText(request.text) + QLatin1Char('\n'))
                                .toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), out_);
    std::fflush(out_);
    return EscapeButtonOf(request.buttons);
}

std::optional<QString> ConsoleMessageService::AskFile(const FileDialogRequest&) {
    return std::nullopt;
}

}  // namespace ql
