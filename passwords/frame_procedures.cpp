#include "passwords/frame_procedures.h"

#include <QPointer>

#include "core/login/browse_users.h"
#include "passwords/about.h"
#include "passwords/application.h"
#include "passwords/browse_passwords.h"
#include "passwords/main_frame.h"
#include "passwords/record_launcher.h"

namespace ql {

void ConnectFrameProcedures(Main& frame, Application& app) {
    frame.SetProcedure(FrameCommand::BrowsePasswords, [&app] { OpenBrowsePasswords(app); });
    frame.SetProcedure(FrameCommand::BrowseUsers, [&frame, &app] {
        BrowseUsers* users =
            OpenUserSetup(&frame, app.dictionary().Relate(DataFileId::Users), app.clock());
        if (users != nullptr) {
            // Users added, renamed or deleted there show on the toolbar's user buttons.
            QPointer<Main> owner(&frame);
            QObject::connect(users, &QObject::destroyed, &frame, [owner] {
                if (owner) {
                    owner->RefreshUserButtons();
                }
            });
        }
    });
    frame.SetProcedure(FrameCommand::About, [&app] {
        OpenAbout(QString::fromStdString(app.settings().version), DesktopLauncher());
    });
}

}  // namespace ql
