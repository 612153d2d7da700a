/*
 * Builds the users window: a list of user names sorted by name, with Add, Change, Delete and Close
 * buttons that hand the highlighted user to RunUpdateUsers. Initialize opens the users file
 * through OpenUsersWithDefault, lays out the controls, binds a BrowseManager to a ViewManager over
 * that file with buffer_ as its record, and restores the column's width; Shutdown writes the width
 * back. Update lets one request run at a time through updating_. When a request completes, it
 * refreshes the list, highlights the result, and emits UserGone when a delete or rename leaves the
 * old name behind.
 */
#include "core/login/browse_users.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

#include "core/login/update_users.h"
#include "core/login/users_file.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/ui/browse_manager.h"
#include "platform/ui/window_resizer.h"

namespace ql {
namespace {

// The column's width in dialog units when no usable layout is stored, and the fallback when the
// width cannot be measured.
constexpr int kBuiltInWidthDlu = 80;
const char* const kLayoutKey = "SRCF?Browse:1";
const char* const kBuiltInLayoutKey = "SRCFOriginal?Browse:1";

}  // namespace

// Only the width varies: 80 gives "80L(2)|M~Name~@s30@", which UsersListLayoutWidth reads back as
// 80.
QString UsersListLayout(int widthDlu) {
    return QString::number(widthDlu) + QStringLiteral("L(2)|M~Name~@s30@");
}

int UsersListLayoutWidth(const QString& layout) {
    // Static, so the pattern is compiled once. Anchored at both ends, so the whole trimmed text
    // must be this list's layout; at most five digits, so the width always fits an int.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{1,5})L\\(2\\)\\|M~Name~@s30@$"));
    const QRegularExpressionMatch match = pattern.match(layout.trimmed());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// buffer_ starts as a new record of the users file; the BrowseManager gets it, and Update hands it
// on as the highlighted user.
BrowseUsers::BrowseUsers(RelationManager& users, const Clock& clock, QWidget* parent)
    : WindowManager(QStringLiteral("BrowseUsers"), parent),
      users_(users),
      clock_(clock),
      buffer_(users.file().NewRecord()) {}

BrowseUsers::~BrowseUsers() = default;

int BrowseUsers::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    // Any level other than Benign from opening the users file becomes the window's level, so the
    // window does not go on to build its controls.
    if (const CompletionLevel level = OpenUsersWithDefault(users_);
        level != CompletionLevel::Benign) {
        return int(level);
    }
    setWindowTitle(QStringLiteral("Users"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("userList"));
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    // Each button is parented to the window and added to the row in call order, so Close lands
    // right of the stretch.
    const auto button = [this, buttons](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    add_ = button("&Add", "addButton");
    change_ = button("&Change", "changeButton");
    delete_ = button("&Delete", "deleteButton");
    buttons->addStretch();
    close_ = button("Cl&ose", "closeButton");
    layout->addLayout(buttons);
    SetCloseButton(close_, kRequestCancelled);

    view_ = std::make_unique<ViewManager>(users_.file().file());
    view_->AddSortOrder("U_:KEYNAME", "U_:Name");
    browse_ = new BrowseManager(*this, list_, *view_, &buffer_);
    browse_->AddColumn("U_:Name", QStringLiteral("Name"), "@s30");
    browse_->SetUpdateButtons(add_, change_, delete_);
    // An interactive section that does not stretch keeps the width the user drags, which Shutdown
    // stores; a stretched section would follow the window instead.
    list_->horizontalHeader()->setStretchLastSection(false);
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    RestoreLayout();
    browse_->ReapplySortOrder(true);
    WindowResizer().Init(*this, QSize(213, 126));
    list_->setFocus();
    return 0;
}

// Example: with the built-in key holding "80L(2)|M~Name~@s30@" and the user's key
// "120L(2)|M~Name~@s30@", the column gets 120. A missing or different built-in key is rewritten
// and the column gets 80; an unreadable or zero user width also gives 80.
void BrowseUsers::RestoreLayout() {
    IniFileManager& ini = GlobalIniManager();
    const QString section = ProcedureName();
    const QString builtIn = UsersListLayout(kBuiltInWidthDlu);
    int width = kBuiltInWidthDlu;
    if (ini.Get(section, QString::fromLatin1(kBuiltInLayoutKey)) != builtIn) {
        // The program's own layout changed since the user's was saved: that one no
        // longer fits and is left alone.
        ini.Put(section, QString::fromLatin1(kBuiltInLayoutKey), builtIn);
    } else if (const int stored =
                   UsersListLayoutWidth(ini.Get(section, QString::fromLatin1(kLayoutKey)));
               stored > 0) {
        width = stored;
    }
    list_->horizontalHeader()->resizeSection(0,
                                             DialogUnitsToPixels(*this, QSize(width, 0)).width());
}

// Rounds to the nearest dialog unit. If 100 units are 150 pixels and the section is 121 pixels,
// (12100 + 75) / 150 gives 81. A zero scale gives the built-in width instead of dividing by zero.
int BrowseUsers::ColumnWidthDlu() const {
    const int pixels = list_->horizontalHeader()->sectionSize(0);
    const int perHundred = DialogUnitsToPixels(*this, QSize(100, 0)).width();
    return perHundred > 0 ? (pixels * 100 + perHundred / 2) / perHundred : kBuiltInWidthDlu;
}

void BrowseUsers::HandleAcceptedControl(QWidget* control) {
    if (control == add_) {
        Update(kInsertRecord);
    } else if (control == change_) {
        Update(kChangeRecord);
    } else if (control == delete_) {
        Update(kDeleteRecord);
    } else {
        WindowManager::HandleAcceptedControl(control);
    }
}

void BrowseUsers::Update(int request) {
    // updating_ refuses a second request while one is running. Change and Delete need a
    // highlighted record; Insert does not.
    if (updating_ || (request != kInsertRecord && browse_->CurrentRecord() == nullptr)) {
        return;
    }
    updating_ = true;
    // The name as it was before the request, kept to detect a rename once the request ends.
    const QString before = QString::fromStdString(buffer_.Clipped("U_:Name"));
    RunUpdateUsers(
        this, request, buffer_, users_, clock_,
        [this, request, before](int response, const Record& user) {
            updating_ = false;
            browse_->ResetFromView(true);
            const QString name = QString::fromStdString(user.Clipped("U_:Name"));
            // After a completed insert or change, the row with exactly the stored name is
            // selected.
            if (response == kRequestCompleted && request != kDeleteRecord) {
                Highlight(name);
            }
            // Example: renaming "Ann" to "ann" emits nothing, because case is ignored; "Ann" to
            // "Anne" emits UserGone("Ann"). A completed delete always emits it.
            if (response == kRequestCompleted && request != kInsertRecord &&
                (request == kDeleteRecord || name.compare(before, Qt::CaseInsensitive) != 0)) {
                emit UserGone(before);
            }
            list_->setFocus();
        });
}

// Scans the model's rows in order and selects the first exact, case-sensitive match; with no match
// the selection stays as it was.
void BrowseUsers::Highlight(const QString& name) {
    const BrowseModel& model = browse_->Model();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (QString::fromStdString(model.RecordAt(row).Clipped("U_:Name")) == name) {
            browse_->SelectRow(row);
            return;
        }
    }
}

int BrowseUsers::Shutdown() {
    // list_ is still null when Initialize stopped before building the controls; then no width is
    // written.
    if (list_ != nullptr) {
        GlobalIniManager().Put(ProcedureName(), QString::fromLatin1(kLayoutKey),
                               UsersListLayout(ColumnWidthDlu()));
    }
    return WindowManager::Shutdown();
}

BrowseUsers* OpenUserSetup(QWidget* frame, RelationManager& users, const Clock& clock) {
    auto* window = new BrowseUsers(users, clock, frame);
    // Qt::Window makes it a separate top-level window even though the frame is its parent.
    window->setWindowFlag(Qt::Window);
    return window->Start() ? window : nullptr;
}

}  // namespace ql
