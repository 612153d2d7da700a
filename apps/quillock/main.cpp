#include <QApplication>

#include "core/dictionary/dictionary.h"
#include "core/program_startup.h"
#include "exchange/connect_export_import.h"
#include "passwords/frame_procedures.h"
#include "passwords/run_main_frame.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/qt_message_service.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillock"));
    ql::QtMessageService messages;
    ql::ScopedMessageService useMessages(messages);
    ql::SystemClock clock;

    auto frame = [&clock](ql::Dictionary& dictionary) {
        return ql::RunMainFrame(dictionary, clock, [](ql::Main& frame, ql::Application& app) {
            ql::ConnectFrameProcedures(frame, app);
            ql::ConnectExportImport(frame, app);
        });
    };
    return ql::ProgramStartup(ql::CommandLine(argc, argv), frame, clock);
}
