/*
 * Runs the monitor's Options window over a SettingsStore and the in-memory MonitorSettings it
 * receives by reference. Initialize builds the spin boxes and check boxes and repairs a low QL_GD
 * or a zero QL_BS in the store. It then loads the current values and wires the check boxes
 * directly to the settings. OK goes through HandleAcceptedControl to Save, which writes the five
 * rows, reads the send values back into memory and closes with kRequestCompleted. Cancel closes
 * with kRequestCancelled through the base class.
 */
#include "monitor/monitor_options.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/runtime/message_service.h"
#include "platform/ui/window_resizer.h"

namespace ql {

MonitorOptions::MonitorOptions(SettingsStore& store, MonitorSettings& settings, QWidget* parent)
    : WindowManager(QStringLiteral("Setup"), parent), store_(store), settings_(settings) {
    SetKeepsPosition(false);
}

int MonitorOptions::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    setWindowTitle(tr("Options"));
    auto* group = new QGroupBox(tr("Send to Other Applications"), this);
    auto* form = new QFormLayout;
    sendInterval_ = new QSpinBox(group);
    sendInterval_->setObjectName(QStringLiteral("sendIntervalSpin"));
    // The range accepts values below kMonitorLowestGroupDelay. Save writes what was typed, e.g. 5,
    // to QL_GD but sets the memory value to 20, and the next opening corrects the file to 20.
    sendInterval_->setRange(0, 99999);
    groupSize_ = new QSpinBox(group);
    groupSize_->setObjectName(QStringLiteral("groupSizeSpin"));
    // A 0 entered here is saved as 0, while memory gets kDefaultGroupSize.
    groupSize_->setRange(0, 255);
    form->addRow(tr("Send Interval (1/100ths of a second):"), sendInterval_);
    form->addRow(tr("Maximum Number of Characters per Send Group:"), groupSize_);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(form);
    // Each call appends a named check box to the group layout, so the order of calls is the order
    // on screen; the note label sits between the first two boxes.
    const auto check = [group, groupLayout](const char* name, const QString& text) {
        auto* box = new QCheckBox(text, group);
        box->setObjectName(QString::fromLatin1(name));
        groupLayout->addWidget(box);
        return box;
    };
    askEveryTime_ = check("askEveryTimeCheck",
                          tr("Select user every time the monitor is restored from the tray"));
    groupLayout->addWidget(
        new QLabel(tr("(Normal user/password entry requirements apply)"), group));
    askImmediately_ = check("askImmediatelyCheck", tr("Select user before minimizing on start up"));
    stayOnTop_ = check("stayOnTopCheck", tr("Stay on top when not minimized"));

    // OK is not a close button: HandleAcceptedControl compares against ok_ so that Save runs
    // before the window closes.
    ok_ = new QPushButton(tr("&OK"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    SetCloseButton(cancel, kRequestCancelled);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    // Values the monitor cannot work with are corrected in the file at once, whatever
    // the window's outcome.
    int64_t interval = store_.GetConfigNumber("QL_GD");
    // E.g. a stored QL_GD of 5 becomes 20 and is written back at once.
    if (interval < kMonitorLowestGroupDelay) {
        interval = kMonitorLowestGroupDelay;
        store_.PutConfigNumber(interval, "QL_GD");
    }
    int64_t size = store_.GetConfigNumber("QL_BS");
    // Only 0 is replaced; a negative value or one above 255 stays in the file and is only clamped
    // for display.
    if (size == 0) {
        size = kDefaultGroupSize;
        store_.PutConfigNumber(size, "QL_BS");
    }
    // A stored interval above 99999 is shown as 99999, and the file is untouched until OK.
    sendInterval_->setValue(static_cast<int>(std::min<int64_t>(interval, 99999)));
    groupSize_->setValue(static_cast<int>(std::clamp<int64_t>(size, 0, 255)));
    // The value at opening is kept so Save can tell that stay-on-top was removed.
    stayOnTopAtOpen_ = settings_.stayOnTop;
    // The boxes are set before the toggled handlers are connected, so loading them writes nothing
    // back.
    askEveryTime_->setChecked(settings_.askEveryTime != 0);
    askImmediately_->setChecked(settings_.askImmediately != 0);
    stayOnTop_->setChecked(settings_.stayOnTop != 0);
    // The check boxes are in force as soon as they change, even when the window is cancelled.
    connect(askEveryTime_, &QCheckBox::toggled, this,
            [this](bool on) { settings_.askEveryTime = on ? 1 : 0; });
    connect(askImmediately_, &QCheckBox::toggled, this,
            [this](bool on) { settings_.askImmediately = on ? 1 : 0; });
    connect(stayOnTop_, &QCheckBox::toggled, this,
            [this](bool on) { settings_.stayOnTop = on ? 1 : 0; });

    WindowResizer resizer;
    resizer.Init(*this, QSize(243, 107));
    return 0;
}

void MonitorOptions::HandleAcceptedControl(QWidget* control) {
    if (control == ok_) {
        Save();
        Close(kRequestCompleted);
    } else {
        // Every other accepted control, including Cancel, gets the base handling.
        WindowManager::HandleAcceptedControl(control);
    }
}

void MonitorOptions::Save() {
    // The three flags come from settings_, which the toggled handlers already keep current.
    store_.PutConfigNumber(settings_.stayOnTop, "QL_SOT");
    store_.PutConfigNumber(settings_.askEveryTime, "QL_ASK");
    store_.PutConfigNumber(settings_.askImmediately, "QL_ASKIMM");
    store_.PutConfigNumber(sendInterval_->value(), "QL_GD");
    store_.PutConfigNumber(groupSize_->value(), "QL_BS");
    // The delay is read back from the store, not the spin box, so the floor applies, e.g. a typed
    // 10 gives a groupDelay of 20.
    settings_.groupDelay = static_cast<int32_t>(
        std::max<int64_t>(store_.GetConfigNumber("QL_GD"), kMonitorLowestGroupDelay));
    const int64_t size = store_.GetConfigNumber("QL_BS");
    settings_.groupSize = size == 0 ? kDefaultGroupSize : static_cast<int>(size);
    // The message appears only when stay-on-top was on at opening and is now off; turning it on
    // shows nothing.
    if (settings_.stayOnTop == 0 && stayOnTopAtOpen_ != 0) {
        Messages().Show(tr("Information"),
                        tr("The removal of the \"Stay On Top\" attribute will not take effect "
                           "until your next Quillock Monitor session."),
                        MessageIcon::Information, MessageButtons::Ok);
    }
}

}  // namespace ql
