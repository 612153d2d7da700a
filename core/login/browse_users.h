#pragma once

#include <QString>
#include <memory>

#include "core/dictionary/relation_manager.h"
#include "platform/runtime/clock.h"
#include "platform/storage/record.h"
#include "platform/ui/view_manager.h"
#include "platform/ui/window_manager.h"

class QPushButton;
class QTableView;

namespace ql {

class BrowseManager;

// The list layout as it is kept in the settings file: the list's FORMAT
// ("80L(2)|M~Name~@s30@"). The user can change the column's width; the rest is the
// program's.
QString UsersListLayout(int widthDlu);
// The width a stored layout gives the column: 0 when the text is not a layout of this
// list (blank, damaged, or of another list).
int UsersListLayoutWidth(const QString& layout);

// The window "Users": every user of the installation ("userList", sorted by name, typing
// locates) with "addButton", "changeButton", "deleteButton" and "closeButton", which run
// RunUpdateUsers for the highlighted user and refresh the list. The column's width is
// kept in the settings file (section "BrowseUsers": "SRCF?Browse:1" the user's layout,
// "SRCFOriginal?Browse:1" the built-in layout it was made from; a changed built-in
// layout discards the user's once).
class BrowseUsers : public WindowManager {
    Q_OBJECT

  public:
    BrowseUsers(RelationManager& users, const Clock& clock, QWidget* parent = nullptr);
    ~BrowseUsers() override;

  signals:
    // A user was deleted, or renamed, here: no record of the program may go on showing or
    // storing records under `name`.
    void UserGone(const QString& name);

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;
    int Shutdown() override;

  private:
    void RestoreLayout();
    int ColumnWidthDlu() const;
    void Update(int request);
    void Highlight(const QString& name);

    RelationManager& users_;
    const Clock& clock_;
    Record buffer_;
    std::unique_ptr<ViewManager> view_;
    BrowseManager* browse_ = nullptr;
    QTableView* list_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* change_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* close_ = nullptr;
    bool updating_ = false;
};

// File -> User Setup: starts the users window as an independent window (several may be
// open). `frame` owns it, so it goes when the frame goes. Returns the window, or nullptr
// when it could not open (the reason was told).
BrowseUsers* OpenUserSetup(QWidget* frame, RelationManager& users, const Clock& clock);

}  // namespace ql
