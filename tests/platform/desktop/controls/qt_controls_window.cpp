// A Qt window with the controls a log-in window has, for the tests that read other windows'
// controls through the accessibility service and that type into it. Prints "ready" once shown
// and "text <hex>" each time the line edit's text changes (hex of its UTF-8). Not --title: Qt
// takes that one itself. --lag-ms makes a window that lags behind: each time it has handled
// the events it holds, it sleeps that long before it reads more.
//
//   qt_controls_window --titled T [--label L] [--text V] [--button B] [--password P]
//                      [--buttons N]   (N more buttons "Button 1" .. "Button N")
//                      [--lag-ms N]
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString title = QStringLiteral("Controls"), label, text, button, password;
    int buttons = 0, lagMs = 0;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString& value = args[i + 1];
        if (args[i] == u"--titled") {
            title = value;
        } else if (args[i] == u"--label") {
            label = value;
        } else if (args[i] == u"--text") {
            text = value;
        } else if (args[i] == u"--button") {
            button = value;
        } else if (args[i] == u"--password") {
            password = value;
        } else if (args[i] == u"--buttons") {
            buttons = value.toInt();
        } else if (args[i] == u"--lag-ms") {
            lagMs = value.toInt();
        }
    }
    QWidget window;
    window.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(text);
    if (!label.isEmpty()) {
        auto* prompt = new QLabel(label);
        prompt->setBuddy(edit);
        layout->addWidget(prompt);
    }
    layout->addWidget(edit);
    QObject::connect(edit, &QLineEdit::textChanged, [](const QString& now) {
        std::printf("text %s\n", now.toUtf8().toHex().constData());
        std::fflush(stdout);
    });
    if (!password.isEmpty()) {
        auto* secret = new QLineEdit(password);
        secret->setEchoMode(QLineEdit::Password);
        layout->addWidget(secret);
    }
    if (!button.isEmpty()) {
        layout->addWidget(new QPushButton(button));
    }
    for (int i = 1; i <= buttons; ++i) {
        layout->addWidget(new QPushButton(QStringLiteral("Button %1").arg(i)));
    }
    window.show();
    edit->setFocus();
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    QTimer lag;
    if (lagMs > 0) {
        // A zero timer runs once the events at hand have been handled.
        QObject::connect(&lag, &QTimer::timeout, [lagMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(lagMs));
        });
        lag.start(0);
    }
    return app.exec();
}
