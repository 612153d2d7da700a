// The password browse from the keyboard alone: the focus after the log-in, Tab out of the list,
// a mark on every button and the list's menu from the menu keys.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTableView>
#include <QTimer>

#include "browse_fixture.h"

namespace ql::testing {
namespace {

// Adds to the browse fixture an opened two-record list and a helper that makes a window active,
// which the focus checks need.
class BrowseKeys : public BrowseFixture {
  protected:
    // Alice's list of two records, "Bank" and "Mail", as the active window.
    BrowsePasswords* OpenWithTwoRecords() {
        StartApplication();
        AddUser("alice");
        AddPassword({"alice", "Bank", "jsmith", "b4nk"});
        AddPassword({"alice", "Mail", "me@example.com", "s3cret pass"});
        // Button 1 logs alice in without a password prompt. A failed open gives null, which the
        // tests assert on.
        BrowsePasswords* browse = OpenLoggedIn(1);
        if (browse != nullptr) {
            Activate(browse);
        }
        return browse;
    }
    // Makes the window the active one, as the user's click or the window manager would.
    static void Activate(QWidget* window) {
        window->activateWindow();
        // activateWindow only requests activation, so the wait gives the platform time to grant
        // it; the focus checks depend on the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
};

// The items of a menu and of its submenus by name, with their texts.
std::map<QString, QString> MenuItems(const QMenu& menu) {
    std::map<QString, QString> items;
    // Submenus are flattened into one map, and unnamed actions such as separators are skipped.
    // merge leaves an existing key untouched, so a name already collected keeps its text when a
    // submenu brings it again.
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            items.merge(MenuItems(*action->menu()));
        } else if (!action->objectName().isEmpty()) {
            items[action->objectName()] = action->text();
        }
    }
    return items;
}

// Presses `press` and returns the items of the popup it shows, closing it unchosen.
std::map<QString, QString> MenuOpenedBy(const std::function<void()>& press) {
    std::map<QString, QString> items;
    bool shown = false;
    // The zero-delay timer is queued before the press so it fires at the next event processing.
    // That may be inside a loop the popup runs or in the processEvents below. It reads whatever
    // popup is active then and closes it unchosen.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = true;
            items = MenuItems(*menu);
            menu->close();
        }
    });
    press();
    QApplication::processEvents();
    EXPECT_TRUE(shown) << "no menu";
    return items;
}

// The model column headed `header`.
int ModelColumn(PasswordList& list, const char* header) {
    const auto& columns = list.Model().Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].header.trimmed() == QLatin1String(header)) {
            return int(i);
        }
    }
    // Records the miss without aborting and returns column 0, so the caller still has a valid
    // index.
    ADD_FAILURE() << "no column " << header;
    return 0;
}

// Each case starts from another active window, so the check shows the browse itself takes
// activation and puts the focus in the list once its session exists, however the log-in went.
TEST_F(BrowseKeys, AfterTheLogInTheFocusIsInTheList) {
    StartApplication();
    AddUser("alice", "apple");
    AddUser("bob");
    AddUser("carol");
    AddPassword({"alice", "Mail", "me@example.com", "s3cret pass"});
    AddPassword({"bob", "Bank", "bob", "b4nk"});
    QWidget frame;
    frame.show();
    struct Case {
        const char* what;
        int button;  // the toolbar's user button; 0 Select User
        std::function<void()> answer;
    };
    // With users added as alice, bob, carol: button 2 is bob (no password), button 3 is carol (no
    // records, hence the empty list), and button 1 is alice, whose password "apple" is asked.
    const Case cases[] = {
        {"no password asked", 2, [] {}},
        {"an empty list", 3, [] {}},
        {"the password asked", 1,
         [] {
             ConfirmPassword* ask = nullptr;
             ASSERT_TRUE(WaitUntil([&] { return (ask = Showing<ConfirmPassword>()) != nullptr; }));
             ask->findChild<QLineEdit*>("confirmPassword")->setText("apple");
             ask->findChild<QPushButton*>("okButton")->click();
         }},
        {"chosen in Select User", 0, [] { ChooseUser("bob"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Activating the plain frame takes activation away from the previous case's browse.
        Activate(&frame);
        QPointer<BrowsePasswords> browse = Open(c.button);
        c.answer();
        ASSERT_TRUE(WaitUntil([&] { return browse && browse->Session().has_value(); }));
        EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == browse.data(); }));
        EXPECT_EQ(QApplication::focusWidget(), browse->List()->List());
        browse->close();
        // Waiting for deletion keeps a closing browse from answering the next case's activation
        // check.
        ASSERT_TRUE(WaitUntil([&] { return !browse; }));
    }
}

// Each Tab combination must move the focus off the list to another control of the same window,
// leaving the highlighted record and the tab sheet as they were.
TEST_F(BrowseKeys, TabShiftTabAndCtrlTabLeaveTheListForTheNeighbouringControls) {
    BrowsePasswords* browse = OpenWithTwoRecords();
    ASSERT_NE(browse, nullptr);
    QTableView* list = browse->List()->List();
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Shift+Tab arrives as Key_Backtab, so the shifted cases send Backtab with Shift held.
    const Case cases[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Highlight and focus are set again in every case because the previous key took the focus
        // away.
        Highlight(browse, "Mail");
        list->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), list);
        const int tab = browse->findChild<QTabWidget*>("sheet")->currentIndex();
        QTest::keyClick(list, c.key, c.modifiers);
        QWidget* now = QApplication::focusWidget();
        EXPECT_NE(now, list);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->window(), browse);
        // Nothing else moved: the same record, the same tab.
        EXPECT_EQ(browse->List()->CurrentRecord()->Clipped("P_:Service"), "Mail");
        EXPECT_EQ(browse->findChild<QTabWidget*>("sheet")->currentIndex(), tab);
    }
}

// For every button visible in the window, QKeySequence::mnemonic must find an &-marked letter in
// its text.
TEST_F(BrowseKeys, EveryButtonHasAKeyboardMark) {
    StartApplication();
    AddUser("alice");
    BrowsePasswords* browse = OpenLoggedIn(1);
    ASSERT_NE(browse, nullptr);
    for (const QPushButton* button : browse->findChildren<QPushButton*>()) {
        if (button->isVisibleTo(browse)) {
            EXPECT_FALSE(QKeySequence::mnemonic(button->text()).isEmpty())
                << button->objectName().toStdString();
        }
    }
}

// Both the Menu key and Shift+F10 must open the list's context menu. Its sort item names the
// current cell's column, and its add-filter item ends with that column's value in the current row.
TEST_F(BrowseKeys, MenuKeysOpenTheListsMenuForTheCurrentRowAndTheFocusColumn) {
    BrowsePasswords* browse = OpenWithTwoRecords();
    ASSERT_NE(browse, nullptr);
    PasswordList* list = browse->List();
    QTableView* view = list->List();
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* focusColumn;  // nullptr: the focus cell where the highlight put it
        const char* column;       // the column the menu is for
        const char* value;        // its value in the current row
    };
    const Case cases[] = {
        {"Menu key", Qt::Key_Menu, Qt::NoModifier, "Name", "Name", "me@example.com"},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, "Name", "Name", "me@example.com"},
        {"the highlight's cell", Qt::Key_Menu, Qt::NoModifier, nullptr, "Service", "Mail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Highlight(browse, "Mail");
        const int row = view->currentIndex().row();
        if (c.focusColumn != nullptr) {
            view->setCurrentIndex(view->model()->index(row, ModelColumn(*list, c.focusColumn)));
        }
        view->setFocus();
        const auto items = MenuOpenedBy([&] { QTest::keyClick(view, c.key, c.modifiers); });
        ASSERT_TRUE(items.count("SRT") && items.count("ADDF1") && items.count("sendButton"));
        EXPECT_TRUE(items.at("SRT").startsWith(QStringLiteral("Sort on ") + c.column))
            << items.at("SRT").toStdString();
        EXPECT_TRUE(items.at("ADDF1").endsWith(QStringLiteral("=") + c.value + ")"))
            << items.at("ADDF1").toStdString();
    }
}

}  // namespace
}  // namespace ql::testing
