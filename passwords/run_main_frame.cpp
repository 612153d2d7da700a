#include "passwords/run_main_frame.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <memory>
#include <string>

#include "passwords/application.h"
#include "passwords/main_frame.h"
#include "passwords/termination_signals.h"
#include "passwords/unavailable_desktop.h"
#include "platform/desktop/x11/x11_desktop.h"
#include "platform/ui/clipboard.h"

namespace ql {

int RunMainFrame(Dictionary& dictionary, const Clock& clock,
                 const std::function<void(Main&, Application&)>& wire) {
    // The frame ends the program; a splash or a browse closing last does not.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quillock/quillock.png")));

    std::string problem;
    std::unique_ptr<Desktop> desktop = X11Desktop::Open("", &problem);
    QString sendProblem;
    if (desktop == nullptr) {
        sendProblem = QStringLiteral("the X display cannot be used (%1).")
                          .arg(QString::fromStdString(problem));
        desktop = std::make_unique<UnavailableDesktop>(sendProblem);
    }
    SystemClipboard clipboard;
    Application app(dictionary, clock, *desktop, clipboard, sendProblem);

    QPointer<Main> frame = new Main(app);
    if (wire) {
        wire(*frame, app);
    }
    // The frame and the windows it closed go before their application object does.
    return RunMainWindow(frame, [&frame] {
        return frame->Start([](int) { QCoreApplication::exit(0); }) ? QApplication::exec() : 1;
    });
}

}  // namespace ql
