#pragma once

#include <cstdio>
#include <optional>

#include "platform/runtime/message_service.h"

namespace ql {

// The messages of a run that has no display and nobody to answer (the command-line
// synchronisation): each message goes to standard error at once as its title, a colon and its
// text, line breaks kept. Nothing waits for a person: a question takes the answer that closing
// its box stands for (No, Cancel, Abort; OK where that is the only button), so an unattended run
// never goes on where someone would have had to agree, and no file is ever chosen.
class ConsoleMessageService final : public MessageService {
  public:
    explicit ConsoleMessageService(std::FILE* out = stderr) : out_(out) {}

    using MessageService::Show;
    MessageButton Show(const MessageRequest& request) override;
    std::optional<QString> AskFile(const FileDialogRequest& request) override;
    // Remembered for the caller, which must stop what it is doing.
    void EndProgram(int exitCode) override { endRequested_ = exitCode; }

    std::optional<int> EndRequested() const { return endRequested_; }

  private:
    std::FILE* out_;
    std::optional<int> endRequested_;
};

}  // namespace ql
