/*
 * An application-wide event filter brings the monitor's log-in windows forward. The constructor
 * installs it on qApp and the destructor removes it, so its lifetime bounds the effect.
 * eventFilter watches for the Show event of a top-level widget named SelectUsers or
 * ConfirmPassword and queues a restore, raise and activate.
 */
#include "monitor/monitor_login_windows.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace ql {

MonitorLogInWindows::MonitorLogInWindows(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

MonitorLogInWindows::~MonitorLogInWindows() {
    qApp->removeEventFilter(this);
}

bool MonitorLogInWindows::eventFilter(QObject* watched, QEvent* event) {
    // Every other event and every non-widget passes straight through.
    if (event->type() != QEvent::Show || !watched->isWidgetType()) {
        return false;
    }
    auto* window = static_cast<QWidget*>(watched);
    const QString name = window->objectName();
    if (!window->isWindow() ||
        (name != QLatin1String("SelectUsers") && name != QLatin1String("ConfirmPassword"))) {
        return false;
    }
    if (name == QLatin1String("ConfirmPassword")) {
        // The label is changed only when ConfirmPassword has a child button named okButton.
        if (auto* ok = window->findChild<QPushButton*>(QStringLiteral("okButton"))) {
            ok->setText(QStringLiteral("&OK"));
        }
    }
    // Once the show is done: a state change inside its own show event would be undone.
    QMetaObject::invokeMethod(
        this,
        [window = QPointer<QWidget>(window)] {
            // The QPointer is null if the window was destroyed before the queued call runs, and a
            // window hidden again is left alone.
            if (window && window->isVisible()) {
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                window->raise();
                window->activateWindow();
            }
        },
        Qt::QueuedConnection);
    // Always false, so the Show event still reaches the window itself.
    return false;
}

}  // namespace ql
