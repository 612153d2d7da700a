#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/cipher/cipher_manager.h"
#include "core/cipher/password_cipher.h"
#include "core/program_startup.h"
#include "passwords/browse/password_list_ext.h"
#include "passwords/send/password_decipher.h"
#include "platform/ui/browse_manager.h"

class QTableView;

namespace ql {

class Clock;
class DataFile;
class PopupMenuManager;
class Record;
class WindowManager;

// What a password list needs from the window that hosts it.
struct PasswordListSetup {
    // U_:Name of the window's user; asked at every apply, so the list follows a change of
    // user at the next Refresh.
    std::function<std::string()> currentUser;
    // Today's day number for the "Expired" tab.
    const Clock* clock = nullptr;
    // The cipher key, and the field cipher in use (EncType), asked at every decipher.
    std::string cipherKey;
    std::function<int32_t()> encType;
    // The settings file of the list's layout (the program's window-position file, found in
    // the data folder, which is the current directory).
    QString iniFileName = QString::fromLatin1(kPositionFileName);
    CipherLibrary* cipherLibrary = &SystemCipherLibrary();
    // Where the layout is kept: the entry and the section in the settings file.
    QString listName = QStringLiteral("?Browse:1");
    QString section = QStringLiteral("BrowsePasswords");
    // The columns in the order of the list's fields, and the designed widths (dialog units)
    // of the first shown ones; the password browse's by default.
    std::vector<ColumnDescription> columns = PasswordListExt::Columns();
    std::vector<int> designedWidths = {75, 74, 82, 81, 44, 45};
    // A column whose field is shown as an icon of the row, when rowIcon is given.
    std::string iconField;
    std::function<QIcon(const Record&)> rowIcon;
    // Told the filters in force ("Service=abc AND Name>=b", empty for none) each time the
    // list applies its order, so the window can show them: the list has no mark of its own
    // for a filter.
    std::function<void(const QString& filter)> filterShown;
};

// The list of a password browse: the current user's password records on five tabs, the
// nine columns the list extension can show, sorting on any column, the layout kept in the
// settings file and the highlighted record's password deciphered on request.
//
// The tray monitor's list is one too, with its own columns, an icon column and its own
// place in its settings file; it stays on the Service tab.
//
// What is kept for the next opening is the column layout (which columns show, in which order,
// their widths, captions, alignment, borders and colours); the column sort, the file order and
// the filters last only while the list is open, so it opens in its tab's order, unfiltered and
// with no column marked as the sort column.
//
// Orders: 1 URL, 2 Name, 3 Date, 4 Expired, 5 Service (the tabs 2, 3, 4, 5 and 1), 6 the
// free order (the "File Sequence" of the header menu), then two per column of the list
// extension. Every order shows the current user's records only. The order applied is, in
// this precedence: the column the user sorted on, else the free order when the user chose
// it, else the tab's order. On the "Expired" tab, whichever order applies shows only the
// records whose expiry date is set and not later than today.
//
// The list's rows keep the password fields as stored: no shown value needs them in clear,
// so no row is deciphered and no plain password is left behind in the rows or in the
// window's record buffer. CurrentPassword deciphers the highlighted record's on request.
//
// Use in the browse window, in this order:
//   construct in Initialize (the list control, its popup and the window's Passwords buffer)
//   Open()                      -> 3 when the field cipher does not start: do not open
//   SelectTab(tab)              fills the list once the user is known
//   window events 1025..1079    -> HandleListEvent
//   window resized, focus gained (518), ListOpenedEvent (1081) -> SyncColumns
//   closing                     -> SaveLayout
// Alt+F11, Alt+F12, Alt+R and Alt+M on the focused list are handled by the list.
class PasswordList final : public BrowseManager {
  public:
    // The tabs of the sheet, from 1.
    enum Tab : int { kServiceTab = 1, kUrlTab, kNameTab, kDateTab, kExpiredTab };
    // The orders registered by the list itself.
    enum Order : int {
        kUrlOrder = 1,
        kNameOrder,
        kDateOrder,
        kExpiredOrder,
        kServiceOrder,
        kFreeOrder
    };
    // The popup items the list extension may offer.
    static constexpr uint32_t kMask = 538770663u;
    // The layout's entry and section in the settings file.
    static constexpr char kListName[] = "?Browse:1";
    static constexpr char kSection[] = "BrowsePasswords";

    // Registers the five tab orders and the nine list columns; `buffer` (the window's
    // Passwords buffer) receives the highlighted record, password fields as stored.
    PasswordList(WindowManager& window, QTableView* list, PopupMenuManager& popup,
                 DataFile& passwords, Record& buffer, PasswordListSetup setup);
    ~PasswordList() override;

    // Starts the list's field cipher (3 when it does not start; nothing else is done then),
    // binds the list extension to the list with the free order and the column orders, and
    // puts back the layout saved under "?Browse:1". Answers 0 when the list is ready.
    int Open();

    // Shows the tab's order (unless a column sort or the free order takes precedence).
    void SelectTab(int tab);
    int CurrentTab() const { return tab_; }
    // Applies the order of the precedence, the current user's range and the filters again,
    // keeping the highlighted record where it still shows.
    void Refresh();

    // The window's events 1025..1079 (list and popup events of the extension); false for
    // any other event.
    bool HandleListEvent(int event);
    // Receives the name of a popup item that is the browse's own, not the extension's.
    void SetPopupItemHandler(std::function<void(const QString&)> handler) {
        popupItemHandler_ = std::move(handler);
    }
    // Reads the column widths and order back from the list.
    void SyncColumns();
    // Stores the layout under "?Browse:1" (with the sort column while the list is sorted
    // by a column). False when the settings file could not be written.
    bool SaveLayout();

    // The number of records the list shows: the current user's, within the filters of the
    // order applied; nothing when the file could not be counted.
    std::optional<int64_t> RecordCount();

    // The highlighted record's password in clear; on failure `ok` is false, no password is
    // given and `failure` holds the text to show ("Encryption failed: ...").
    DecipheredPassword CurrentPassword();

    PasswordListExt& Extension() { return ext_; }

  protected:
    bool ApplySortOrder() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The list's menu from the keyboard: for the focus cell's column (`atFocus`, the menu
    // keys) or for the selected column only (Alt+M); a chosen item of the browse is handed on.
    void ShowKeyboardMenu(bool atFocus);
    PasswordList(WindowManager& window, QTableView* list, PopupMenuManager& popup,
                 std::unique_ptr<ViewManager> views, Record& buffer, PasswordListSetup setup);
    int WantedOrder();
    // Puts the "Expired" tab's filter on `order` while that tab is chosen, on no order else.
    void PutExpiredFilter(int order);

    std::unique_ptr<ViewManager> views_;
    WindowManager& window_;
    PopupMenuManager& popup_;
    PasswordListSetup setup_;
    PasswordListExt ext_;
    // Made when the list opens: the list's own cipher, started with the window.
    std::unique_ptr<CipherPasswordDecipher> decipher_;
    std::function<void(const QString&)> popupItemHandler_;
    int tab_ = kServiceTab;
    bool opened_ = false;
};

}  // namespace ql
