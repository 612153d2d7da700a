#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;
class QWidget;

namespace ql {

// Turns SIGTERM, SIGINT and SIGHUP into a call of `onSignal` on the GUI thread, so the program
// can close down in order (the signal handler itself only writes a byte to a pipe). One object
// at a time; the previous handlers come back when it goes.
class TerminationSignals : public QObject {
  public:
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

  private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

// Runs a program's main window: `run` starts it and turns the application's event loop (its
// answer is the program's exit code). Meanwhile SIGTERM, SIGINT, SIGHUP and the end of the
// desktop session close `window` as the user would, so that what closing it saves is saved.
// Afterwards the windows that closed delete themselves, before anything they use goes.
int RunMainWindow(QWidget* window, const std::function<int()>& run);

}  // namespace ql
