#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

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

}  // namespace ql
