#pragma once

#include "core/dictionary/dictionary.h"
#include "platform/ui/window_manager.h"

class QPushButton;

namespace ql {

class Application;
class Main;

// The window "Synchronize": what the option does and the buttons "receiveButton",
// "sendButton" and "exitButton". Receive and Send run SyncReceive and SyncSend on the
// window; after either, and on Exit, the window closes.
class Synchronize : public WindowManager {
    Q_OBJECT

  public:
    explicit Synchronize(Dictionary& dictionary, QWidget* parent = nullptr);

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;

  private:
    Dictionary& dictionary_;
    QPushButton* receive_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* exit_ = nullptr;
    bool running_ = false;
};

// Opens the window on its own; nullptr when it could not open.
Synchronize* OpenSynchronize(Dictionary& dictionary);

// Wires the frame's File > Tools > Synchronize item to the window.
void ConnectSynchronize(Main& frame, Application& app);

}  // namespace ql
