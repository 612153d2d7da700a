/*
 * Holds the process-wide pointer to the current MessageService and the non-virtual helpers that
 * turn convenient calls into the virtual Show, AskFile and EndProgram. Button sets map to ordered
 * button lists here, and the default and Escape buttons are picked from those lists. When no
 * service has been set, Messages falls back to a QtMessageService built on first use.
 */
#include "platform/runtime/message_service.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/runtime/qt_message_service.h"

namespace ql {
namespace {

// Read and swapped atomically by Messages and SetMessageService; the pointer does not own the
// service, which must outlive its time as current.
std::atomic<MessageService*> current{nullptr};

}  // namespace

std::vector<MessageButton> ButtonsOf(MessageButtons set) {
    switch (set) {
        case MessageButtons::Ok:
            return {MessageButton::Ok};
        case MessageButtons::OkCancel:
            return {MessageButton::Ok, MessageButton::Cancel};
        case MessageButtons::YesNo:
            return {MessageButton::Yes, MessageButton::No};
        case MessageButtons::YesNoCancel:
            return {MessageButton::Yes, MessageButton::No, MessageButton::Cancel};
        case MessageButtons::YesNoIgnore:
            return {MessageButton::Yes, MessageButton::No, MessageButton::Ignore};
        case MessageButtons::RetryAbort:
            return {MessageButton::Retry, MessageButton::Abort};
        case MessageButtons::RetryCancel:
            return {MessageButton::Retry, MessageButton::Cancel};
    }
    // Reached only for a value outside the enumerators; Ok keeps the list from ever being empty.
    return {MessageButton::Ok};
}

MessageButton EscapeButtonOf(MessageButtons set) {
    // The last button of the set: Cancel for OkCancel, No for YesNo, Abort for RetryAbort, and Ok
    // when Ok is the only button.
    return ButtonsOf(set).back();
}

QString MessageDisplayText(const QString& text) {
    QString shown = text;
    // Every "|" becomes a line break, so "Saved|Restart now?" shows as two lines.
    return shown.replace(QLatin1Char('|'), QLatin1Char('\n'));
}

MessageButton MessageService::Show(const QString& title, const QString& text, MessageIcon icon,
                                   MessageButtons buttons,
                                   std::optional<MessageButton> defaultButton) {
    const std::vector<MessageButton> offered = ButtonsOf(buttons);
    // The first button is the default unless the requested one is offered: YesNo with Cancel asked
    // for still gives Yes.
    MessageButton chosen = offered.front();
    if (defaultButton &&
        std::find(offered.begin(), offered.end(), *defaultButton) != offered.end()) {
        chosen = *defaultButton;
    }
    return Show(MessageRequest{title, text, icon, buttons, chosen});
}

std::optional<QString> MessageService::OpenFile(const QString& title, const QString& filter,
                                                const QString& fileName) {
    return AskFile(FileDialogRequest{FileDialogRequest::Kind::Open, title, filter, fileName});
}

std::optional<QString> MessageService::SaveFile(const QString& title, const QString& filter,
                                                const QString& fileName) {
    return AskFile(FileDialogRequest{FileDialogRequest::Kind::Save, title, filter, fileName});
}

void MessageService::Halt(const QString& text, int exitCode) {
    if (!text.isEmpty()) {
        Show(QCoreApplication::applicationName(), text, MessageIcon::Stop, MessageButtons::Ok);
    }
    EndProgram(exitCode);
}

void MessageService::EndAfterBox(const QString& text, int exitCode) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    EndProgram(exitCode);
}

MessageService& Messages() {
    if (MessageService* service = current.load()) {
        return *service;
    }
    static QtMessageService qt;
    return qt;
}

MessageService* SetMessageService(MessageService* service) {
    return current.exchange(service);
}

}  // namespace ql
