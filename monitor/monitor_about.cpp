/*
 * Builds the monitor's About window. The constructor makes it a top-level window that does not
 * keep its position. Initialize lays out the logo, name, version, description and an OK button,
 * but only after the base initialisation returns 0. OpenMonitorAbout creates one without a parent
 * and starts it.
 */
#include "monitor/monitor_about.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings/settings_store.h"
#include "monitor/monitor_icons.h"
#include "platform/ui/window_resizer.h"

namespace ql {

MonitorAbout::MonitorAbout(QWidget* parent) : WindowManager(QStringLiteral("About"), parent) {
    setWindowFlags(Qt::Window);
    SetKeepsPosition(false);
}

int MonitorAbout::Initialize() {
    // A nonzero level from the base is passed straight back and nothing is built.
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    setWindowTitle(tr("About"));
    auto* layout = new QHBoxLayout(this);
    auto* logo = new QLabel(this);
    // The logo is the idle non-red tray icon (askEveryTime false, so "QL_ICO"), drawn at 48 by 48.
    logo->setPixmap(TrayIcon(IdleTrayIconName(false)).pixmap(48, 48));
    logo->setAlignment(Qt::AlignTop);
    layout->addWidget(logo);
    auto* right = new QVBoxLayout;
    auto* name = new QLabel(tr("<b>Quillock Monitor</b>"), this);
    name->setObjectName(QStringLiteral("nameLabel"));
    right->addWidget(name);
    // kProgramVersion is read as Latin-1 and follows the translated "Version ".
    right->addWidget(new QLabel(tr("Version ") + QString::fromLatin1(kProgramVersion), this));
    auto* info = new QLabel(tr("Waits in the tray and types a watched record's log-in into its "
                               "window as soon as that window opens."),
                            this);
    info->setWordWrap(true);
    right->addWidget(info);
    right->addStretch(1);
    auto* ok = new QPushButton(tr("&OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    right->addLayout(row);
    layout->addLayout(right, 1);
    // Pressing OK closes the window with kRequestCompleted.
    SetCloseButton(ok, kRequestCompleted);
    WindowResizer resizer;
    // The resizer is set up only after every widget is in the layout.
    resizer.Init(*this, QSize(201, 103));
    return 0;
}

MonitorAbout* OpenMonitorAbout() {
    auto* window = new MonitorAbout;
    // Start decides the result: nullptr when it reports failure, otherwise the new window.
    return window->Start() ? window : nullptr;
}

}  // namespace ql
