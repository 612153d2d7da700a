#pragma once

#include <functional>
#include <string>

#include "core/dictionary/dictionary.h"
#include "platform/ui/window_manager.h"

class QPushButton;

namespace ql {

class Application;
class Main;

// The window "Synchronize": what the option does and the buttons "receiveButton",
// "sendButton" and "exitButton". Receive and Send run SyncReceive and SyncSend on the
// window; after either, and on Exit, the window closes. `received` is told the user whose
// records a receive merged.
class Synchronize : public WindowManager {
    Q_OBJECT

  public:
    using Received = std::function<void(const std::string& user)>;
    explicit Synchronize(Dictionary& dictionary, Received received = {}, QWidget* parent = nullptr);

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;

  private:
    Dictionary& dictionary_;
    Received received_;
    QPushButton* receive_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* exit_ = nullptr;
    bool running_ = false;
};

// Opens the window on its own; nullptr when it could not open.
Synchronize* OpenSynchronize(Dictionary& dictionary);
// The same for the program: after a receive, the user's open password lists show the records
// it added and updated.
Synchronize* OpenSynchronize(Application& app);

// Wires the frame's File > Tools > Synchronize item to the window.
void ConnectSynchronize(Main& frame, Application& app);

}  // namespace ql
