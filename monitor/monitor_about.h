#pragma once

#include "platform/ui/window_manager.h"

namespace ql {

// The monitor's own "About": the program's name "Quillock Monitor", what it does and its
// version, and "&OK" ("okButton"), which closes it.
class MonitorAbout : public WindowManager {
    Q_OBJECT

  public:
    explicit MonitorAbout(QWidget* parent = nullptr);

  protected:
    int Initialize() override;
};

// Opens the About window on its own; nullptr when it could not open.
MonitorAbout* OpenMonitorAbout();

}  // namespace ql
