#include <QApplication>
#include <optional>

#include "core/dictionary/dictionary.h"
#include "core/program_startup.h"
#include "exchange/command_line_sync.h"
#include "exchange/connect_export_import.h"
#include "exchange/sealed_file_menu.h"
#include "exchange/sync_window.h"
#include "help/help_books.h"
#include "passwords/frame_procedures.h"
#include "passwords/program_names.h"
#include "passwords/run_main_frame.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/console_message_service.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/qt_message_service.h"
#include "platform/runtime/wipe_text.h"
#include "reports/connect_reports.h"

namespace {

// A synchronisation asked for on the command line runs instead of the frame, with no display
// and no window: its messages go to standard error and nothing waits for a person. It works on
// an installation that exists: a data folder that does not is refused, and nothing is made.
int RunCommandLineSync(int argc, char** argv, const ql::CommandLine& commandLine) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillock"));
    ql::ConsoleMessageService messages;
    ql::ScopedMessageService useMessages(messages);
    ql::SystemClock clock;
    return ql::ProgramStartup(
        commandLine,
        [&commandLine, &messages](ql::Dictionary& dictionary) {
            const int status = ql::CommandLineSync(commandLine, dictionary).value_or(0);
            // A fatal error told on the way ends the run with its own status, whatever the
            // synchronisation made of the failure that followed it.
            return messages.EndRequested().value_or(status);
        },
        clock, false);
}

}  // namespace

int main(int argc, char** argv) {
    const ql::CommandLine commandLine(argc, argv);
    if (std::optional<ql::SyncRequest> request = ql::SyncRequestOf(commandLine)) {
        ql::WipeText(request->password);
        return RunCommandLineSync(argc, argv, commandLine);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ql::kQuillockName));
    ql::QtMessageService messages;
    ql::ScopedMessageService useMessages(messages);
    ql::SystemClock clock;
    ql::UseHelpBook(ql::QuillockHelp());

    auto frame = [&clock](ql::Dictionary& dictionary) {
        return ql::RunMainFrame(dictionary, clock, [](ql::Main& frame, ql::Application& app) {
            ql::ConnectFrameProcedures(frame, app);
            ql::ConnectSynchronize(frame, app);
            ql::ConnectSealedFiles(frame, app);
            ql::ConnectExportImport(frame, app);
            ql::ConnectReports(frame, app);
        });
    };
    return ql::ProgramStartup(commandLine, frame, clock);
}
