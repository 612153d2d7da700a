#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/dictionary/relation_manager.h"
#include "core/login/user_session.h"
#include "platform/ui/view_manager.h"
#include "platform/ui/window_manager.h"

class QPushButton;
class QTableView;

namespace ql {

class BrowseManager;

// The window "Select User": the list of users ("userList", sorted by name, typing
// locates) with "selectButton" and "cancelButton". Selecting a user asks his password
// (ConfirmPassword) unless it is "Not Required"; a wrong or cancelled password leaves
// the list open with nobody logged in. A first start adds "Default User"; when there is
// one user only, he is selected at once.
class SelectUsers : public WindowManager {
    Q_OBJECT

  public:
    explicit SelectUsers(RelationManager& users, QWidget* parent = nullptr);
    ~SelectUsers() override;

    // The chosen and confirmed user once the response is kRequestCompleted.
    const std::optional<UserSession>& Session() const { return session_; }

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;

  private:
    void Select();

    RelationManager& users_;
    std::unique_ptr<ViewManager> view_;
    BrowseManager* browse_ = nullptr;
    QTableView* list_ = nullptr;
    QPushButton* select_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool confirming_ = false;
    std::optional<UserSession> session_;
};

// Receives the logged-in user, or nothing when the log-in was cancelled.
using LogInHandler = std::function<void(std::optional<UserSession> session)>;

// Runs SelectUsers window-modal to the caller.
void SelectUser(QWidget* caller, RelationManager& users, LogInHandler done);

}  // namespace ql
