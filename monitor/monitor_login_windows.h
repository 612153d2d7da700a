#pragma once

#include <QObject>

namespace ql {

// The monitor's builds of the log-in windows "SelectUsers" and "ConfirmPassword". The monitor
// lives hidden in the tray, so they would open behind whatever the user works in: while this
// filter is installed on the application, each of them is restored, activated and raised as
// soon as it shows. The monitor's "Security Check" names its button "&OK".
class MonitorLogInWindows : public QObject {
  public:
    explicit MonitorLogInWindows(QObject* parent = nullptr);
    ~MonitorLogInWindows() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ql
