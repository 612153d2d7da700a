/*
 * Log-in list of users. Initialize opens the users file through OpenUsersWithDefault, lists the
 * names sorted, and selects the user at once when there is only one. Select takes the highlighted
 * record: a user without a required password closes the window at once; otherwise
 * ConfirmUserPassword asks for the password, and confirming_ blocks a second request meanwhile.
 * session_ holds a user only after a completed confirmation, and SelectUser passes it, or nothing,
 * to done.
 */
#include "core/login/select_users.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

#include "core/login/confirm_password.h"
#include "core/login/user_password.h"
#include "core/login/users_file.h"
#include "platform/ui/browse_manager.h"
#include "platform/ui/window_resizer.h"

namespace ql {

SelectUsers::SelectUsers(RelationManager& users, QWidget* parent)
    : WindowManager(QStringLiteral("SelectUsers"), parent), users_(users) {}

SelectUsers::~SelectUsers() = default;

int SelectUsers::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    if (const CompletionLevel level = OpenUsersWithDefault(users_);
        level != CompletionLevel::Benign) {
        return int(level);
    }
    setWindowTitle(QStringLiteral("Select User"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("userList"));
    layout->addWidget(list_);
    layout->addLayout(MakeOkCancelRow(QStringLiteral("&Select"), QStringLiteral("selectButton"),
                                      select_, cancel_));

    view_ = std::make_unique<ViewManager>(users_.file().file());
    view_->AddSortOrder("U_:KEYNAME", "U_:Name");
    browse_ = new BrowseManager(*this, list_, *view_);
    browse_->AddColumn("U_:Name", QStringLiteral("Name"), {});
    // A fixed 80 dialog units; unlike the users window, this list stores no layout.
    list_->horizontalHeader()->resizeSection(0, DialogUnitsToPixels(*this, QSize(80, 0)).width());
    browse_->ReapplySortOrder(true);
    WindowResizer().Init(*this, QSize(200, 171));
    list_->setFocus();

    // A single user never has to pick himself.
    if (browse_->Model().rowCount() == 1 && browse_->Model().AtEnd()) {
        PostAccepted(select_);
    }
    return 0;
}

void SelectUsers::HandleAcceptedControl(QWidget* control) {
    // Accepting the list itself selects just as the Select button does.
    if (control == select_ || control == list_) {
        Select();
        return;
    }
    WindowManager::HandleAcceptedControl(control);
}

void SelectUsers::Select() {
    const Record* current = browse_->CurrentRecord();
    if (current == nullptr || confirming_) {
        return;
    }
    UserSession chosen(*current);
    if (PasswordNotRequired(chosen.user)) {
        session_ = std::move(chosen);
        Close(kRequestCompleted);
        return;
    }
    confirming_ = true;
    // chosen is captured by value, so the callback works on the user who was picked, even if the
    // highlight moves meanwhile.
    ConfirmUserPassword(this, chosen.user, [this, chosen](int response) {
        confirming_ = false;
        if (response == kRequestCompleted) {
            session_ = chosen;
            // An older version's hash of the upper-cased password goes at the first log-in
            // that proves the password; should the write fail, it goes at a later one.
            if (DropCaseHash(session_->user) &&
                users_.file().UpdateRecordSilently(session_->user) != CompletionLevel::Benign) {
                session_ = chosen;
            }
            Close(kRequestCompleted);
            return;
        }
        // A wrong or cancelled password leaves nobody chosen and the list open for another try.
        session_.reset();
        list_->setFocus();
    });
}

void SelectUser(QWidget* caller, RelationManager& users, LogInHandler done) {
    auto* window = new SelectUsers(users, caller);
    // The window is captured, so its Session can be read when the response arrives.
    window->Run(caller, [window, done = std::move(done)](int response) {
        done(response == WindowManager::kRequestCompleted ? window->Session() : std::nullopt);
    });
}

}  // namespace ql
