#pragma once

#include "core/settings/settings_store.h"
#include "monitor/monitor_settings.h"
#include "platform/ui/window_manager.h"

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace ql {

// The monitor's window "Options": the send interval (QL_GD) and group size (QL_BS), and
// the check boxes "askEveryTimeCheck" (QL_ASK), "askImmediatelyCheck" (QL_ASKIMM) and
// "stayOnTopCheck" (QL_SOT), which act on the settings in memory at once; the spin boxes
// "sendIntervalSpin" and "groupSizeSpin"; "okButton" writes all five rows, "cancelButton"
// writes nothing. A QL_GD below 20 or a QL_BS of 0 in the file is corrected and written
// back as soon as the window opens.
class MonitorOptions : public WindowManager {
    Q_OBJECT

  public:
    MonitorOptions(SettingsStore& store, MonitorSettings& settings, QWidget* parent = nullptr);

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;

  private:
    void Save();

    SettingsStore& store_;
    MonitorSettings& settings_;
    int stayOnTopAtOpen_ = 0;
    QSpinBox* sendInterval_ = nullptr;
    QSpinBox* groupSize_ = nullptr;
    QCheckBox* askEveryTime_ = nullptr;
    QCheckBox* askImmediately_ = nullptr;
    QCheckBox* stayOnTop_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace ql
