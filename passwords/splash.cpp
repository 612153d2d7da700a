#include "passwords/splash.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace ql {

Splash::Splash(QWidget* parent) : WindowManager(QStringLiteral("Splash"), parent) {
    // Above the others: the frame opens at the same time, at its first start centred on the
    // screen as the splash is, and a window manager raises it over the splash as it takes the
    // focus.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    SetKeepsPosition(false);
}

int Splash::Initialize() {
    WindowManager::Initialize();
    // Not the frame's "Quillock", so that the frame is the one window found by that title.
    setWindowTitle(QStringLiteral("Quillock Loading"));
    setStyleSheet(QStringLiteral("ql--Splash { background: #1f4e8c; } QLabel { color: white; }"));
    auto* row = new QHBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setPixmap(QPixmap(QStringLiteral(":/quillock/quillock.png")));
    row->addWidget(logo);
    auto* lines = new QVBoxLayout;
    auto* name = new QLabel(QStringLiteral("Quillock"), this);
    name->setObjectName(QStringLiteral("Name"));
    QFont big = name->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    name->setFont(big);
    lines->addWidget(name);
    // The designed lines "Loading..." and "Please Wait": the frame is loaded by the time the
    // splash shows, so they start blank.
    for (const char* objectName : {"Loading", "PleaseWait"}) {
        auto* line = new QLabel(this);
        line->setObjectName(QString::fromLatin1(objectName));
        lines->addWidget(line);
    }
    row->addLayout(lines, 1);
    setFixedSize(286, 126);
    if (const QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    timer_ = startTimer(kLifetime * 10);
    return 0;
}

bool Splash::HandleWindowEvent(QEvent* event) {
    if (event->type() == QEvent::Timer && static_cast<QTimerEvent*>(event)->timerId() == timer_) {
        close();
        return true;
    }
    return false;
}

bool Splash::HandleFieldEvent(QWidget*, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        close();
        return true;
    }
    return false;
}

void Splash::mousePressEvent(QMouseEvent*) {
    close();
}

void Splash::changeEvent(QEvent* event) {
    WindowManager::changeEvent(event);
    // Switching to another program puts the splash away (the frame taking the focus from it
    // as it opens does not).
    if (event->type() == QEvent::ActivationChange && wasActive_ && !isActiveWindow() &&
        QApplication::activeWindow() == nullptr) {
        close();
    }
    wasActive_ = isActiveWindow();
}

}  // namespace ql
