#include "passwords/frame_procedures.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <memory>
#include <vector>

#include "core/dictionary/damaged_file.h"
#include "core/login/browse_users.h"
#include "core/options/options_window.h"
#include "passwords/about.h"
#include "passwords/application.h"
#include "passwords/backup_program.h"
#include "passwords/browse_passwords.h"
#include "passwords/main_frame.h"
#include "platform/ui/help.h"

namespace ql {
namespace {

// Before the records are re-enciphered every window but the frame and the Options window
// closes, so that none of them writes a record under the old algorithm afterwards.
void CloseOtherWindows(const Main& frame, const QWidget* options) {
    std::vector<QPointer<WindowManager>> others;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<WindowManager*>(widget);
        if (window != nullptr && window != &frame && window != options && window->isVisible()) {
            others.emplace_back(window);
        }
    }
    for (const QPointer<WindowManager>& window : others) {
        if (window) {
            window->close();
        }
    }
}

void OpenOptionsWindow(Main& frame, Application& app, QPointer<OptionsWindow>& open) {
    // One Options window at a time: a second one would convert from an algorithm the
    // records are no longer under.
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    open = OpenOptions(
        {.passwords = app.dictionary().Access(DataFileId::Passwords),
         .store = app.settingsStore(),
         .settings = app.settings(),
         .cipherKey = app.CipherKey(),
         .makeBackup =
             [] { StartBackupProgram(QDir::currentPath(), {QStringLiteral("BACKUP=ENCCHG.ZIP")}); },
         .closeOtherWindows = [&frame](QWidget* options) { CloseOtherWindows(frame, options); },
         .cipherInUse = [&app] { return app.CipherInUse(); }});
    // The send engine reads the group settings from its queues, not from the settings, so
    // what OK stored reaches the next send without a restart.
    if (!open) {
        return;
    }
    QObject::connect(open, &QObject::destroyed, &frame, [&app] {
        if (app.SendingStarted()) {
            app.queues().SetGroupSettings(app.settings().groupSize, app.settings().groupDelay);
        }
    });
}

}  // namespace

void ConnectFrameProcedures(Main& frame, Application& app) {
    frame.SetProcedure(FrameCommand::BrowsePasswords, [&app] { OpenBrowsePasswords(app); });
    frame.SetProcedure(FrameCommand::BrowseUsers, [&frame, &app] {
        BrowseUsers* users =
            OpenUserSetup(&frame, app.dictionary().Relate(DataFileId::Users), app.clock());
        if (users != nullptr) {
            // The password lists of a user deleted or renamed there close at once: none of
            // them may show his records or store new ones under his name.
            QObject::connect(users, &BrowseUsers::UserGone, &frame, [&app](const QString& name) {
                for (WindowManager* window : app.OpenBrowses()) {
                    auto* browse = qobject_cast<BrowsePasswords*>(window);
                    if (browse != nullptr && QString::fromStdString(browse->UserName())
                                                     .compare(name, Qt::CaseInsensitive) == 0) {
                        browse->close();
                    }
                }
            });
            // Users added, renamed or deleted there show on the toolbar's user buttons.
            QPointer<Main> owner(&frame);
            QObject::connect(users, &QObject::destroyed, &frame, [owner] {
                if (owner) {
                    owner->RefreshUserButtons();
                }
            });
        }
    });
    auto options = std::make_shared<QPointer<OptionsWindow>>();
    frame.SetProcedure(FrameCommand::Options,
                       [&frame, &app, options] { OpenOptionsWindow(frame, app, *options); });
    frame.SetProcedure(FrameCommand::CheckDataFiles,
                       [&app] { CheckProgramFiles(app.dictionary()); });
    frame.SetProcedure(FrameCommand::HelpContents, [] { ShowHelp(); });
    frame.SetProcedure(FrameCommand::About,
                       [&app] { OpenAbout(QString::fromStdString(app.settings().version)); });
}

}  // namespace ql
