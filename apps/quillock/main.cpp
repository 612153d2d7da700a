#include <QApplication>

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
#include "platform/runtime/message_service.h"
#include "platform/runtime/qt_message_service.h"
#include "reports/connect_reports.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ql::kQuillockName));
    ql::QtMessageService messages;
    ql::ScopedMessageService useMessages(messages);
    ql::SystemClock clock;
    ql::UseHelpBook(ql::QuillockHelp());

    auto frame = [&clock, argc, argv](ql::Dictionary& dictionary) {
        // A synchronisation asked for on the command line runs instead of the frame.
        if (const auto synced = ql::CommandLineSync(ql::CommandLine(argc, argv), dictionary)) {
            return *synced;
        }
        return ql::RunMainFrame(dictionary, clock, [](ql::Main& frame, ql::Application& app) {
            ql::ConnectFrameProcedures(frame, app);
            ql::ConnectSynchronize(frame, app);
            ql::ConnectSealedFiles(frame, app);
            ql::ConnectExportImport(frame, app);
            ql::ConnectReports(frame, app);
        });
    };
    return ql::ProgramStartup(ql::CommandLine(argc, argv), frame, clock);
}
