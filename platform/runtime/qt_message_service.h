#pragma once

#include <memory>

#include "platform/runtime/message_service.h"

class QMessageBox;
class QWidget;

namespace ql {

// The desktop's message box for `request`, not yet shown: its title, text, icon and buttons
// (each with its keyboard mark), wide enough for its whole title.
std::unique_ptr<QMessageBox> MakeMessageBox(const MessageRequest& request, QWidget* parent);

// Message boxes and file dialogs of the desktop, shown over the active window (never owned
// by it).
class QtMessageService final : public MessageService {
  public:
    MessageButton Show(const MessageRequest& request) override;
    std::optional<QString> AskFile(const FileDialogRequest& request) override;
    // Ends every running event loop with the exit code; before the event loop has started,
    // the request waits for it, so the loop ends at once when it starts.
    void EndProgram(int exitCode) override;
    bool EndWaitingDialogs() override;
};

// "Text Files|*.txt;*.csv|All|*.*" -> "Text Files (*.txt *.csv);;All (*.*)".
QString QtFileFilter(const QString& filter);

}  // namespace ql
