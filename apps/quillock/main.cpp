#include <QApplication>

#include "core/dictionary/dictionary.h"
#include "core/program_startup.h"
#include "core/settings/settings_store.h"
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

    // Until the main frame exists, the program loads the settings as the frame's
    // initialisation does and ends.
    auto frame = [](ql::Dictionary& dictionary) {
        ql::SettingsStore store(dictionary.Access(ql::DataFileId::Configuration));
        ql::Settings settings;
        return ql::LoadSettings(store, settings) ? 0 : 1;
    };
    return ql::ProgramStartup(ql::CommandLine(argc, argv), frame, clock);
}
