#include "passwords/browse/password_list.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QTableView>
#include <algorithm>
#include <vector>

#include "listext/list_format.h"
#include "platform/runtime/clock.h"
#include "platform/storage/data_file.h"
#include "platform/storage/record.h"
#include "platform/ui/key_code.h"
#include "platform/ui/popup_menu_manager.h"
#include "platform/ui/window_manager.h"

namespace ql {

namespace {

const char kExpiredFilter[] = "Expired";

constexpr int kAltM = 1101;

// The alert keys of the list: Alt+F11, Alt+F12, Alt+R, Alt+M.
bool IsListKey(int keyCode) {
    return keyCode == 1146 || keyCode == 1147 || keyCode == 1106 || keyCode == kAltM;
}

// The keys that open a context menu from the keyboard: the Menu key and Shift+F10.
bool IsMenuKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
           (event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

}  // namespace

PasswordList::PasswordList(WindowManager& window, QTableView* list, PopupMenuManager& popup,
                           DataFile& passwords, Record& buffer, PasswordListSetup setup)
    : PasswordList(window, list, popup, std::make_unique<ViewManager>(passwords), buffer,
                   std::move(setup)) {}

PasswordList::PasswordList(WindowManager& window, QTableView* list, PopupMenuManager& popup,
                           std::unique_ptr<ViewManager> views, Record& buffer,
                           PasswordListSetup setup)
    : BrowseManager(window, list, *views, &buffer),
      views_(std::move(views)),
      window_(window),
      popup_(popup),
      setup_(std::move(setup)),
      ext_(setup_.columns) {
    views_->AddSortOrder("P_:KEYURL", "P_:URL");
    // The URL key tells case apart, and a locator that ignores case can only find its
    // place in an order that ignores case too.
    views_->SetOrder(kUrlOrder);
    views_->StoreOrderFilterText("UPPER(P_:URL),UPPER(P_:Name)");
    views_->AddSortOrder("P_:KEYNAME", "P_:Name");
    views_->AddSortOrder("P_:KEYDATECHANGED", "P_:LastChangeDate");
    views_->AddSortOrder("P_:KEYEXPIRYDATE", "P_:ExpiryDate");
    views_->AddSortOrder("P_:KEYSERVICE", "P_:Service");
    views_->SetOrder(kServiceOrder);
    views_->SetRange("P_:KEYSERVICE",
                     [this] { return std::vector<FieldValue>{ClipRight(setup_.currentUser())}; });
    for (const ColumnDescription& c : setup_.columns) {
        AddColumn(c.field.toStdString(), c.header, c.picture.toStdString());
    }
    if (setup_.rowIcon) {
        Model().SetIconColumn(setup_.iconField, setup_.rowIcon);
    }
}

PasswordList::~PasswordList() = default;

int PasswordList::Open() {
    decipher_ = std::make_unique<CipherPasswordDecipher>(setup_.cipherKey, setup_.encType,
                                                         *setup_.cipherLibrary);
    if (!decipher_->Started()) {
        return 3;
    }

    ext_.separator = u',';
    ext_.browseHeader = true;
    ext_.shellExecute = true;
    ext_.minFontSize = 6;
    ext_.clock = setup_.clock;
    ext_.Init(window_, *this, popup_, setup_.iniFileName, ListExtClass::kUnderline, false, kMask);
    // The list is designed narrower than the columns are described, but never narrower than a
    // column's caption, nor than its widest date or time, in the font the list shows them in.
    std::vector<ColumnLayout> designed(ext_.ShownColumns().begin(), ext_.ShownColumns().end());
    for (size_t i = 0; i < designed.size(); ++i) {
        if (i < setup_.designedWidths.size()) {
            designed[i].widthDlu = setup_.designedWidths[i];
        }
        designed[i].widthDlu = std::max({designed[i].widthDlu, ext_.List().CaptionDlu(int(i) + 1),
                                         ext_.List().WidestValueDlu(int(i) + 1)});
    }
    ext_.SetDesignedFormat(BuildFormat(designed));

    views_->AddSortOrder("P_:KEYSERVICE", "P_:Service");  // the free order
    ext_.AddSortOrders(true);
    ext_.RestoreLayout(setup_.listName, setup_.section);
    // The column sort is not taken up again: the list opens in its tab's order. The user
    // cannot underline a column of this list (the mask leaves the item out), so an underline
    // a saved layout still carries (one an earlier version saved) is a stale sort mark.
    static_assert((kMask & 0x20000u) == 0);
    for (int column = 1; column <= ext_.List().ColumnCount(); ++column) {
        if (ext_.List().Column(column).uline) {
            ext_.SetSortColumn(column);
            ext_.RemoveSortMark();
        }
    }
    ext_.SetSortColumn(0);
    opened_ = true;
    return 0;
}

void PasswordList::SelectTab(int tab) {
    tab_ = std::clamp(tab, int(kServiceTab), int(kExpiredTab));
    Refresh();
}

void PasswordList::Refresh() {
    ReapplySortOrder(true);
}

int PasswordList::WantedOrder() {
    if (opened_ && ext_.ViewOrderRequested()) {
        if (const int order = ext_.ColumnSortState(); order != 0) {
            return order;
        }
    }
    if (opened_ && ext_.FileOrderRequested()) {
        return kFreeOrder;
    }
    return tab_ == kServiceTab ? kServiceOrder : tab_ - 1;
}

void PasswordList::PutExpiredFilter(int order) {
    // The tab's filter goes with the tab, not with its key: a column sort or the file order
    // chosen on the "Expired" tab still shows only what has expired, and no other tab shows
    // it. Today is taken at every apply, so a list kept open past midnight moves the records
    // that expired overnight onto the tab.
    views_->SetFilterEverywhere(kExpiredFilter, Filter());
    if (tab_ != kExpiredTab) {
        return;
    }
    views_->SetOrder(order);
    views_->SetFilter(kExpiredFilter,
                      Filter::All({Filter::Term("P_:ExpiryDate", FilterOp::Greater, int64_t(0)),
                                   Filter::Term("P_:ExpiryDate", FilterOp::LessEqual,
                                                int64_t(setup_.clock->Today()))}));
}

bool PasswordList::ApplySortOrder() {
    const bool columnSort = opened_ && ext_.ViewOrderRequested();
    const int order = WantedOrder();
    PutExpiredFilter(order);
    views_->SetOrder(order);
    if (opened_ && setup_.filterShown) {
        setup_.filterShown(ext_.FilterText());
    }
    if (!columnSort) {
        return BrowseManager::ApplySortOrder();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool applied = BrowseManager::ApplySortOrder();
    QApplication::restoreOverrideCursor();
    return applied;
}

bool PasswordList::HandleListEvent(int event) {
    if (event < ListExtClass::kHeaderPress || event > ListExtClass::kToggleFilterEqual) {
        return false;
    }
    switch (event) {
        case ListExtClass::kRightUp:
            if (ext_.HeaderPopup()) {
                // "Key Sequence" or "File Sequence" may have ended the column sort.
                Refresh();
            } else if (const QString chosen = ext_.ShowPopup(QCursor::pos());
                       !chosen.isEmpty() && popupItemHandler_) {
                popupItemHandler_(chosen);
            }
            return true;
        case ListExtClass::kButtonUp:
            ext_.SetFileOrderRequested(false);
            ext_.EndColumnDrag(true);
            return true;
        case ListExtClass::kResetWindow:
            Refresh();
            return true;
        default:
            ext_.HandleEvent(event);
            return true;
    }
}

void PasswordList::ShowKeyboardMenu(bool atFocus) {
    const QString chosen = atFocus ? ext_.PopupAtFocus() : ext_.PopupAtColumn();
    if (!chosen.isEmpty() && popupItemHandler_) {
        popupItemHandler_(chosen);
    }
}

bool PasswordList::eventFilter(QObject* watched, QEvent* event) {
    const bool key = event->type() == QEvent::KeyPress;
    const bool override = event->type() == QEvent::ShortcutOverride;
    if (opened_ && watched == List() && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        ShowKeyboardMenu(true);
        return true;
    }
    if (opened_ && watched == List() && (key || override)) {
        const auto* press = static_cast<QKeyEvent*>(event);
        if (IsMenuKey(*press)) {
            if (override) {
                event->accept();
            } else {
                ShowKeyboardMenu(true);
            }
            return true;
        }
        const int code = KeyCodeFromEvent(*press);
        if (code == kAltM && key) {
            ShowKeyboardMenu(false);
            return true;
        }
        if (IsListKey(code)) {
            // The list's keys win over the window's mnemonics while the list has the focus.
            if (override) {
                event->accept();
            } else {
                ext_.HandleKey(code);
            }
            return true;
        }
    }
    return BrowseManager::eventFilter(watched, event);
}

void PasswordList::SyncColumns() {
    if (opened_) {
        ext_.SyncColumnsFromList(true);
    }
}

bool PasswordList::SaveLayout() {
    if (!opened_) {
        return true;
    }
    if (!ext_.ViewOrderRequested()) {
        ext_.SetSortColumn(0);
    }
    return ext_.SaveLayout(ext_.SortColumn(), ext_.SortDirection(), setup_.listName,
                           setup_.section);
}

std::optional<int64_t> PasswordList::RecordCount() {
    int64_t count = 0;
    if (!views_->view().Count(count)) {
        return std::nullopt;
    }
    return count;
}

DecipheredPassword PasswordList::CurrentPassword() {
    DecipheredPassword result;
    const Record* current = CurrentRecord();
    if (current == nullptr || !decipher_) {
        return result;
    }
    PasswordFields stored;
    const std::string password = current->Text("P_:Password");
    const std::string confirm = current->Text("P_:ConfirmPassword");
    std::copy_n(password.begin(), std::min(password.size(), stored.password.size()),
                stored.password.begin());
    std::copy_n(confirm.begin(), std::min(confirm.size(), stored.confirmPassword.size()),
                stored.confirmPassword.begin());
    result = decipher_->Decipher(stored);
    if (!result.ok) {
        result.failure = decipher_->Cipher().FailureMessage();
    }
    return result;
}

}  // namespace ql
