/*
 * Starts the monitor program as a Qt application, with Qt message boxes as its message service,
 * the system clock and the monitor's help book. It then hands MonitorProgram a procedure that
 * opens an X11 desktop and runs the monitor on the dictionary it is given.
 */
#include <QApplication>
#include <memory>
#include <string>

#include "help/help_books.h"
#include "monitor/monitor_program.h"
#include "monitor/run_monitor.h"
#include "passwords/program_names.h"
#include "passwords/unavailable_desktop.h"
#include "platform/desktop/x11/x11_desktop.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/qt_message_service.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ql::kMonitorName));
    ql::QtMessageService messages;
    ql::ScopedMessageService useMessages(messages);
    ql::SystemClock clock;
    ql::UseHelpBook(ql::MonitorHelp());

    auto runMain = [&clock](ql::Dictionary& dictionary) {
        std::string problem;
        std::unique_ptr<ql::Desktop> desktop = ql::X11Desktop::Open("", &problem);
        // When the X11 display cannot be opened, the monitor still runs, on a desktop that carries
        // the reason Open wrote into problem.
        if (!desktop) {
            desktop = std::make_unique<ql::UnavailableDesktop>(QString::fromStdString(problem));
        }
        return ql::RunMonitor(dictionary, clock, *desktop);
    };
    return ql::MonitorProgram(ql::CommandLine(argc, argv), runMain, clock);
}
