#pragma once

#include <QObject>

namespace ql {

// The monitor lives hidden in the tray, so its log-in windows ("SelectUsers" and
// "ConfirmPassword") would open behind whatever the user works in. While this filter is
// installed on the application, each of them is restored, activated and raised as soon as
// it shows.
class LogInWindowsToFront : public QObject {
  public:
    explicit LogInWindowsToFront(QObject* parent = nullptr);
    ~LogInWindowsToFront() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ql
