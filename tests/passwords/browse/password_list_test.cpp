/*
 * Tests for the password browse list. The fixture seeds a temporary data folder with eight
 * encrypted password records for two users. A ListHost window then builds a PasswordList over a
 * table view, and each test drives it through its tabs, header sorts, filters, locators, saved
 * layout, deciphering and printing. The list reads the current user, the clock and the encryption
 * type from fixture members at call time, so a test can change user_ or clock_ and then call
 * Refresh or SelectTab. UseFailingLibrary must run before OpenWindow, because ListSetup copies
 * library_ when the window is built.
 */
#include "passwords/browse/password_list.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/cipher/failing_cipher_library.h"
#include "core/cipher/password_cipher.h"
#include "core/dictionary/dictionary.h"
#include "platform/cipherlib/cipher_lib.h"
#include "platform/report/preview_service.h"
#include "platform/report/print_service.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/scripted_message_service.h"
#include "platform/ui/popup_menu_manager.h"
#include "platform/ui/window_manager.h"
#include "support/help_page.h"
#include "support/pdf_text.h"
#include "support/stored_user.h"
#include "support/test_application.h"

namespace ql {
namespace {

using Services = std::vector<std::string>;

// The day the fake clock reports; every expiry date in Entries is set relative to it, so "expired"
// means an expiry from 1 up to and including this day.
constexpr int32_t kToday = 80000;
// The same key encrypts the seeded passwords and is handed to the list, so the list can decipher
// what SetUp stored.
const std::string kCipherKey(64, '7');

// One seeded password record; changed orders the date tab and expiry decides membership of the
// expired tab.
struct Entry {
    const char* user;
    const char* service;
    const char* url;
    const char* name;
    const char* notes;
    int32_t changed;
    int32_t expiry;  // 0: never
    const char* password;
};

// Two users, each with records that expire never, in the past, today and in the future.
// Every tab orders a user's records differently, and the texts mix upper and lower case.
const std::vector<Entry>& Entries() {
    // Built once on first call and shared by SetUp and any test that reads it.
    static const std::vector<Entry> entries = {
        {"alice", "bank", "https://zeta.example", "Carol", "delta", 79000, 0, "pw-bank"},
        {"alice", "Email", "HTTPS://alpha.example", "alice1", "Bravo", 79500, kToday - 10,
         "pw-email"},
        {"alice", "forum", "https://Mid.example", "Bob", "alpha", 78000, kToday, "pw-forum"},
        {"alice", "Army", "https://beta.example", "dave", "Charlie", 79900, kToday + 10, "pw-army"},
        {"bob", "Cloud", "https://c.example", "b1", "", 79100, 0, "pw-cloud"},
        {"bob", "alpha", "https://a.example", "b2", "", 79200, kToday - 1, "pw-alpha"},
        {"bob", "Shop", "https://s.example", "b3", "", 79300, kToday, "pw-shop"},
        {"bob", "dev", "https://d.example", "b4", "", 79400, kToday + 1, "pw-dev"},
    };
    return entries;
}

// A browse window hosting the list as the password browse does: the list extension's
// events go to the list.
class ListHost : public WindowManager {
  public:
    // The buffer takes its layout from the file's schema; file and setup are kept for Initialize,
    // which builds the list.
    ListHost(DataFile& file, PasswordListSetup setup)
        : WindowManager("BrowsePasswords"), buffer(file.schema()), file_(file), setup_(setup) {}

    // The window's record buffer; tests check that it never holds a password in clear, even after
    // CurrentPassword.
    Record buffer;
    PasswordList* list = nullptr;
    QTableView* view = nullptr;
    std::unique_ptr<PopupMenuManager> popup;
    // Stays -1 until Initialize runs, then holds Open's result, so a test whose start fails can
    // still read why (3 when the cipher cannot start).
    int openLevel = -1;

  protected:
    // The popup manager is made before the list because the list takes it by reference. A nonzero
    // open level is returned as is and makes Start fail; the service tab is chosen only after a
    // successful open.
    int Initialize() override {
        WindowManager::Initialize();
        auto* layout = new QVBoxLayout(this);
        view = new QTableView(this);
        view->setObjectName("list");
        layout->addWidget(view);
        resize(900, 300);
        popup = std::make_unique<PopupMenuManager>(this);
        list = new PasswordList(*this, view, *popup, file_, buffer, setup_);
        openLevel = list->Open();
        if (openLevel != 0) {
            return openLevel;
        }
        list->SelectTab(PasswordList::kServiceTab);
        return 0;
    }
    bool HandleWindowEvent(QEvent* event) override {
        // Every window event is offered to the list first; only events the list does not handle
        // reach the base window.
        if (list != nullptr && list->HandleListEvent(int(event->type()))) {
            return true;
        }
        return WindowManager::HandleWindowEvent(event);
    }
    int Shutdown() override {
        if (list != nullptr) {
            // The layout is saved before the base shutdown, which is what puts the column layout
            // into POSITION.INI when the window closes.
            list->SaveLayout();
        }
        return WindowManager::Shutdown();
    }

  private:
    DataFile& file_;
    PasswordListSetup setup_;
};

class PasswordListTest : public ::testing::Test {
  protected:
    // The data file is opened and the users stored before any record is written; every record must
    // store with a Benign completion, or the test stops there.
    void SetUp() override {
        testing::TestApplication();
        ASSERT_TRUE(dir_.isValid());
        settings_.folder = dir_.path().toStdString();
        settings_.cipherKey = kCipherKey;
        settings_.lockWaitMs = 300;
        errors_.Initialize();
        dictionary_.Initialize(errors_, settings_, clock_);
        FileManager& passwords = dictionary_.Access(DataFileId::Passwords);
        ASSERT_EQ(passwords.Open(true).code, StorageErrorCode::None);
        for (const char* user : {"alice", "bob"}) {
            testing::StoreUser(dictionary_.Access(DataFileId::Users), user);
        }
        // One record is reused for all entries; ClearAndPrime resets it before each entry's fields
        // are set.
        Record record = passwords.NewRecord();
        for (const Entry& e : Entries()) {
            passwords.ClearAndPrime(record);
            record.SetText("P_:User", e.user);
            record.SetText("P_:Service", e.service);
            record.SetText("P_:URL", e.url);
            record.SetText("P_:Name", e.name);
            record.SetText("P_:Notes", e.notes);
            record.SetNumber("P_:LastChangeDate", e.changed);
            // Every record gets the same change time, 100, which matches the fake clock's time and
            // the time shown in column 8.
            record.SetNumber("P_:LastChangeTime", 100);
            record.SetNumber("P_:ExpiryDate", e.expiry);
            PasswordFields fields;
            // The password field is padded with spaces before the clear text is copied into its
            // start. The confirmation copy is made before encryption, so EncryptPassword sees two
            // equal inputs.
            std::fill(fields.password.begin(), fields.password.end(), ' ');
            std::copy_n(e.password, std::strlen(e.password), fields.password.begin());
            fields.confirmPassword = fields.password;
            ASSERT_TRUE(
                EncryptPassword(kCipherKey, cph::kBlowfish, fields.password, fields.confirmPassword)
                    .Succeeded());
            // What is stored is the encrypted text; the deciphering test checks that no stored row
            // contains the "pw-" clear text.
            record.SetText("P_:Password",
                           std::string(fields.password.begin(), fields.password.end()));
            record.SetText("P_:ConfirmPassword", std::string(fields.confirmPassword.begin(),
                                                             fields.confirmPassword.end()));
            ASSERT_EQ(passwords.StorePrimedRecordSilently(record), CompletionLevel::Benign);
        }
    }
    void TearDown() override {
        // The window closes first so its layout save and reads of the data file happen while the
        // dictionary is still running.
        CloseWindow();
        dictionary_.Shutdown();
    }

    // The list's cipher library with one step failing; it outlives the window.
    void UseFailingLibrary(const char* step) {
        // failing_ owns the library and library_ only points at it; the fixture keeps it alive
        // past the window, which holds the pointer.
        failing_ = std::make_unique<testing::FailingCipherLibrary>(step);
        library_ = failing_.get();
    }

    PasswordListSetup ListSetup() {
        PasswordListSetup setup;
        // The lambda reads user_ on every call, so changing user_ and refreshing shows another
        // user's records without reopening.
        setup.currentUser = [this] { return user_; };
        setup.clock = &clock_;
        setup.cipherKey = kCipherKey;
        setup.encType = [this] { return encType_; };
        // The layout file sits in the temporary data folder, so every test starts with no saved
        // layout.
        setup.iniFileName = dir_.filePath("POSITION.INI");
        setup.cipherLibrary = library_;
        return setup;
    }

    ListHost& OpenWindow() {
        // The window reads the fixture's current library_, user and key when it is built.
        window_ = new ListHost(dictionary_.Access(DataFileId::Passwords).file(), ListSetup());
        EXPECT_TRUE(window_->Start());
        // Lets the shown window handle its pending events before the test works on it.
        QCoreApplication::processEvents();
        return *window_;
    }
    void CloseWindow() {
        if (window_ != nullptr) {
            QPointer<ListHost> closing = window_.data();
            // Closing runs Shutdown, which saves the layout. The posted deferred deletions are
            // then delivered so the window is freed before the next step.
            window_->close();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            window_ = nullptr;
        }
    }

    // Only valid after OpenWindow has succeeded; window_ is dereferenced without a check.
    PasswordList& List() { return *window_->list; }

    // The services of the rows the list shows, in order; fails when a row is another user's.
    Services Shown() {
        Services services;
        const BrowseModel& model = List().Model();
        for (int row = 0; row < model.rowCount(); ++row) {
            const Record& record = model.RecordAt(row);
            EXPECT_EQ(record.Clipped("P_:User"), user_);
            services.push_back(record.Clipped("P_:Service"));
        }
        return services;
    }
    // Gives an empty string when no row is current.
    std::string Highlighted() {
        const Record* record = List().CurrentRecord();
        return record == nullptr ? std::string() : record->Clipped("P_:Service");
    }

    QTemporaryDir dir_;
    ScriptedMessageService messages_;
    // Declared after messages_ so the scope is built from an already constructed service and
    // undone before it.
    ScopedMessageService useMessages_{messages_};
    ErrorManager errors_;
    // Day kToday, time 100.
    FakeClock clock_{kToday, 100};
    DataFileSettings settings_;
    Dictionary dictionary_;
    std::string user_ = "alice";
    int32_t encType_ = cph::kBlowfish;
    std::unique_ptr<CipherLibrary> failing_;
    // The real cipher library unless UseFailingLibrary swaps in one with a failing step.
    CipherLibrary* library_ = &SystemCipherLibrary();
    QPointer<ListHost> window_;
};

// The default setup names the layout file without any folder, so it resolves against the current
// folder.
TEST(PasswordListSetupTest, LayoutsGoToThePositionFileOfTheDataFolder) {
    // A plain file name: the list's layout lands in the current (data) folder beside the
    // window positions, not in a file whose name holds a path separator of another system.
    const QString name = PasswordListSetup{}.iniFileName;
    EXPECT_EQ(name, "POSITION.INI");
    EXPECT_EQ(QFileInfo(name).fileName(), name);
}

// Worked orders for alice: by service ignoring case, Army, bank, Email, forum. By URL, alpha,
// beta, Mid, zeta gives Email, Army, forum, bank. By name, alice1, Bob, Carol, dave gives Email,
// forum, bank, Army. By change date, 78000 forum, 79000 bank, 79500 Email, 79900 Army.
TEST_F(PasswordListTest, EveryTabShowsOnlyTheCurrentUsersRecordsInItsOrder) {
    struct Case {
        int tab;
        Services alice;
        Services bob;
    };
    const Case cases[] = {
        {PasswordList::kServiceTab,
         {"Army", "bank", "Email", "forum"},
         {"alpha", "Cloud", "dev", "Shop"}},
        {PasswordList::kUrlTab,
         {"Email", "Army", "forum", "bank"},
         {"alpha", "Cloud", "dev", "Shop"}},
        {PasswordList::kNameTab,
         {"Email", "forum", "bank", "Army"},
         {"Cloud", "alpha", "Shop", "dev"}},
        {PasswordList::kDateTab,
         {"forum", "bank", "Email", "Army"},
         {"Cloud", "alpha", "Shop", "dev"}},
        // Only what expired in the past or today; never-expiring records stay off.
        {PasswordList::kExpiredTab, {"Email", "forum"}, {"alpha", "Shop"}},
    };
    OpenWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        user_ = "alice";
        List().SelectTab(c.tab);
        EXPECT_EQ(Shown(), c.alice);
        EXPECT_EQ(List().RecordCount(), int64_t(c.alice.size()));
        user_ = "bob";
        // Refresh alone must pick up the new user on the same tab.
        List().Refresh();
        EXPECT_EQ(Shown(), c.bob);
        EXPECT_EQ(List().RecordCount(), int64_t(c.bob.size()));
    }
    // A user with no records gives an empty list and a zero count, not a failure.
    user_ = "nobody";
    List().SelectTab(PasswordList::kServiceTab);
    EXPECT_EQ(Shown(), Services{});
    EXPECT_EQ(List().RecordCount(), 0);
}

// Every statement a list of 100,000 records issues must start from an index that gives the
// rows in the order asked for: a full scan or a sort of the user's records makes the first
// and the last page cost as much as the whole file.
TEST_F(PasswordListTest, EveryTabReadsItsPagesThroughAnIndexThatServesItsOrder) {
    ListHost& window = OpenWindow();
    sqlite3* db = dictionary_.Access(DataFileId::Passwords).file().database()->handle();
    std::set<std::string> statements;
    // Collects the text of every distinct SELECT on the Pwd table that the list runs while the
    // tabs are exercised.
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* seen, void* statement, void*) {
            const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            // rfind at position 0 is a prefix test: only statements that start with SELECT are
            // kept.
            if (sql.rfind("SELECT", 0) == 0 && sql.find("FROM \"Pwd\"") != std::string::npos) {
                static_cast<std::set<std::string>*>(seen)->insert(sql);
            }
            return 0;
        },
        &statements);
    for (int tab : {PasswordList::kServiceTab, PasswordList::kUrlTab, PasswordList::kNameTab,
                    PasswordList::kDateTab, PasswordList::kExpiredTab}) {
        List().SelectTab(tab);
        // Ctrl+End and Ctrl+Home fetch the last and first pages, Locate positions on a prefix, and
        // RecordCount counts, for each tab.
        QTest::keyClick(window.view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(window.view, Qt::Key_Home, Qt::ControlModifier);
        List().Locate("b");
        List().RecordCount();
    }
    // Tracing stops before the plans are taken, so the EXPLAIN statements below are not collected.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    // The first and last page, a locator's place and the count of every tab at the least.
    EXPECT_GE(statements.size(), 5u * 4u);
    for (const std::string& sql : statements) {
        SCOPED_TRACE(sql);
        sqlite3_stmt* explain = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &explain, nullptr),
            SQLITE_OK);
        std::string plan;
        while (sqlite3_step(explain) == SQLITE_ROW) {
            // Column 3 of an EXPLAIN QUERY PLAN row is its detail text.
            plan += reinterpret_cast<const char*>(sqlite3_column_text(explain, 3));
            plan += '\n';
        }
        sqlite3_finalize(explain);
        // SEARCH marks an index lookup. SCAN would mean reading a whole table or index, and TEMP
        // B-TREE a sort, which is what the test forbids.
        EXPECT_NE(plan.find("SEARCH"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("SCAN"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    }
}

TEST_F(PasswordListTest, ExpiredTabTakesTodayFromTheClockAtEveryRefresh) {
    OpenWindow();
    List().SelectTab(PasswordList::kExpiredTab);
    // Only Email (expired ten days ago) and forum (expires today) qualify on kToday.
    EXPECT_EQ(Shown(), (Services{"Email", "forum"}));
    // Moving today ten days on makes Army's expiry today, so it joins the tab on the next refresh
    // after Email and forum.
    clock_.Set(kToday + 10, 100);
    List().Refresh();
    EXPECT_EQ(Shown(), (Services{"Email", "forum", "Army"}));
}

TEST_F(PasswordListTest, ColumnSortTakesPrecedenceOverTheTabAndIgnoresCase) {
    OpenWindow();
    PasswordListExt& ext = List().Extension();
    List().SelectTab(PasswordList::kNameTab);

    // A click on the Notes header sorts on the memo without regard to case, over all the
    // user's records, whichever tab is chosen.
    ext.SetCurrentColumn(4);
    ext.SortOnColumn();
    List().HandleListEvent(ListExtClass::kResetWindow);
    EXPECT_EQ(Shown(), (Services{"forum", "Email", "Army", "bank"}));
    // Changing tab keeps the header sort in force.
    List().SelectTab(PasswordList::kDateTab);
    EXPECT_EQ(Shown(), (Services{"forum", "Email", "Army", "bank"}));
    ext.SortOnColumn();  // the same column again: descending
    List().HandleListEvent(ListExtClass::kResetWindow);
    EXPECT_EQ(Shown(), (Services{"bank", "Army", "Email", "forum"}));
    user_ = "bob";
    // The sort still shows all four of bob's records, as bob's own rows.
    List().Refresh();
    EXPECT_EQ(Shown().size(), 4u);
    user_ = "alice";

    // "File Sequence": the free order; "Key Sequence": the tab's order again.
    ext.ChooseSequence(true);
    List().HandleListEvent(ListExtClass::kResetWindow);
    EXPECT_EQ(Shown(), (Services{"Army", "bank", "Email", "forum"}));
    // Back to the tab's key order; the date tab chosen above gives forum 78000, bank 79000, Email
    // 79500, Army 79900.
    ext.ChooseSequence(false);
    List().HandleListEvent(ListExtClass::kResetWindow);
    EXPECT_EQ(Shown(), (Services{"forum", "bank", "Email", "Army"}));
}

// The "Expired" tab's filter belongs to the tab: a header sort or the file order chosen there
// orders the expired records only, and leaving the tab shows every record again.
TEST_F(PasswordListTest, ExpiredTabShowsOnlyExpiredRecordsWhateverTheOrder) {
    OpenWindow();
    PasswordListExt& ext = List().Extension();
    List().SelectTab(PasswordList::kExpiredTab);
    ext.SetCurrentColumn(4);
    // Each choice takes effect only once the reset event is handled.
    const auto apply = [&](auto choose) {
        choose();
        List().HandleListEvent(ListExtClass::kResetWindow);
    };
    struct Case {
        const char* order;
        std::function<void()> choose;
        Services shown;
    };
    const Case cases[] = {
        {"Notes ascending", [&] { ext.SortOnColumn(); }, {"forum", "Email"}},
        {"Notes descending", [&] { ext.SortOnColumn(); }, {"Email", "forum"}},
        {"file order", [&] { ext.ChooseSequence(true); }, {"Email", "forum"}},
        {"tab order", [&] { ext.ChooseSequence(false); }, {"Email", "forum"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        apply(c.choose);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(List().RecordCount(), int64_t(c.shown.size()));
    }
    // After the tab order the next click sorts ascending again, and that sort is carried into the
    // service tab.
    apply([&] { ext.SortOnColumn(); });
    ASSERT_EQ(Shown(), (Services{"forum", "Email"}));
    List().SelectTab(PasswordList::kServiceTab);
    // Off the expired tab all four records come back, still in Notes order.
    EXPECT_EQ(Shown(), (Services{"forum", "Email", "Army", "bank"}));
    user_ = "bob";
    List().SelectTab(PasswordList::kExpiredTab);
    Services bobs = Shown();
    // Bob's order is not checked, only the set. std::sort compares bytes, so "Shop" comes before
    // "alpha".
    std::sort(bobs.begin(), bobs.end());
    EXPECT_EQ(bobs, (Services{"Shop", "alpha"}));
    EXPECT_TRUE(testing::HelpPageSays("browse_passwords.html",
                                      "Expired shows only the records whose expiry date has "
                                      "come, also when you sort it on a column."));
}

TEST_F(PasswordListTest, LocatorsIgnoreCase) {
    ListHost& window = OpenWindow();
    List().SelectTab(PasswordList::kServiceTab);
    // Typed into the view, "EM" finds "Email" although the stored text is mixed case.
    QTest::keyClicks(window.view, "EM");
    EXPECT_EQ(Highlighted(), "Email");
    List().SelectTab(PasswordList::kUrlTab);
    QTest::keyClicks(window.view, "https://m");
    EXPECT_EQ(Highlighted(), "forum");
    List().SelectTab(PasswordList::kNameTab);
    // "CA" finds the name "Carol", which belongs to the bank record.
    EXPECT_TRUE(List().Locate("CA"));
    EXPECT_EQ(Highlighted(), "bank");
}

TEST_F(PasswordListTest, ShowsSixColumnsWithTheirPicturesAndHidesThree) {
    // The nine descriptions pack to the table the extension reads.
    EXPECT_EQ(PackColumnDescriptions(PasswordListExt::Columns()).size(), 520);
    ListHost& window = OpenWindow();
    QStringList shown;
    for (const ListColumn& column : List().Extension().ShownColumns()) {
        shown << column.header;
    }
    EXPECT_EQ(shown, (QStringList{"Service", "URL/Document", "Name", "Notes", "Expiry Date",
                                  "Last Change Date"}));
    // The view's sections count from 0, so 6, 7 and 8 are the three columns after the six shown.
    for (int hidden : {6, 7, 8}) {
        EXPECT_TRUE(window.view->horizontalHeader()->isSectionHidden(hidden)) << hidden;
    }
    ASSERT_EQ(Shown(), (Services{"Army", "bank", "Email", "forum"}));
    const BrowseModel& model = List().Model();
    // Row 1 is bank, which never expires, so its expiry cell is empty instead of showing the
    // formatted zero.
    EXPECT_EQ(model.data(model.index(1, 4)).toString(), "");  // never expires
    // Row 0 is Army; its expiry date and the change time in hidden column 8 must match the list's
    // own picture formatting.
    EXPECT_EQ(model.data(model.index(0, 4)).toString().toStdString(),
              *Format(double(kToday + 10), "@d17"));
    EXPECT_EQ(model.data(model.index(0, 8)).toString().toStdString(), *Format(100.0, "@t3"));
}

TEST_F(PasswordListTest, PasswordIsDecipheredOnlyOnRequest) {
    ListHost& window = OpenWindow();
    // Rows count from 0: Army, bank, Email, so row 2 is Email.
    ASSERT_TRUE(List().SelectRow(2));
    ASSERT_EQ(Highlighted(), "Email");
    // Neither the rows nor the window's buffer hold a password in clear.
    for (int row = 0; row < List().Model().rowCount(); ++row) {
        EXPECT_EQ(List().Model().RecordAt(row).Text("P_:Password").find("pw-"), std::string::npos);
    }
    EXPECT_EQ(window.buffer.Text("P_:Password").find("pw-"), std::string::npos);

    // Deciphers the current row's password on request and gives it to the caller; the buffer still
    // holds only the encrypted text afterwards.
    const DecipheredPassword password = List().CurrentPassword();
    EXPECT_TRUE(password.ok) << password.failure;
    EXPECT_EQ(password.password.str(), "pw-email");
    EXPECT_EQ(window.buffer.Text("P_:Password").find("pw-"), std::string::npos);
}

TEST_F(PasswordListTest, FailedDecipherGivesTheFailureNeverAValue) {
    // Only the decipher step fails, so the list opens and a row can be selected.
    UseFailingLibrary("DecryptBuf");
    OpenWindow();
    ASSERT_TRUE(List().SelectRow(0));
    const DecipheredPassword password = List().CurrentPassword();
    EXPECT_FALSE(password.ok);
    EXPECT_TRUE(password.password.empty());
    // The failure text begins with the failing step's name after a fixed prefix.
    EXPECT_EQ(password.failure.rfind("Encryption failed: _CPH_DecryptBuf", 0), 0u)
        << password.failure;
}

TEST_F(PasswordListTest, ListDoesNotOpenWhenItsCipherCannotStart) {
    // With the library's start step failing, Open gives 3, Initialize passes it on and Start
    // returns false.
    UseFailingLibrary("InitLib");
    auto* window = new ListHost(dictionary_.Access(DataFileId::Passwords).file(), ListSetup());
    EXPECT_FALSE(window->Start());
    EXPECT_EQ(window->openLevel, 3);
    // Delivers pending deferred deletions before the fixture tears down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PasswordListTest, LayoutIsKeptUnderTheBrowsesEntry) {
    OpenWindow();
    PasswordListExt& ext = List().Extension();
    ext.SetCurrentColumn(4);
    // Hiding Notes and then closing writes the changed layout to the position file.
    ext.HideColumn();
    CloseWindow();

    QFile ini(dir_.filePath("POSITION.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    // The section is named after the window name given to WindowManager in the ListHost
    // constructor.
    EXPECT_TRUE(text.contains("[BrowsePasswords]"));
    EXPECT_TRUE(text.contains("?Browse:1"));

    ListHost& window = OpenWindow();
    // Reopening reads the saved layout back: one of the six columns stays hidden.
    EXPECT_EQ(List().Extension().ShownColumns().size(), 5u);
    EXPECT_TRUE(testing::HelpPageSays(
        "list_menu.html",
        "The column layout is kept for the window in its settings file (POSITION.INI, or "
        "QLMON.INI for the Quillock Monitor) and is there again the next time: which columns are "
        "shown and in which order, their widths, headings, alignment, border lines, mouse "
        "resizing and colours."));
    // Alt+F12 on the list puts the designed layout back.
    window.view->setFocus();
    QTest::keyClick(window.view, Qt::Key_F12, Qt::AltModifier);
    EXPECT_EQ(List().Extension().ShownColumns().size(), 6u);
}

TEST_F(PasswordListTest, PrintAllGivesTheFilteredRowsInTheListsColumnsAndOrder) {
    QTemporaryDir out;
    report::PdfPrintService printer(out.path());
    report::ScopedPrintService usePrinter(printer);
    report::ScriptedPreviewService previews;
    report::ScopedPreviewService usePreviews(previews);
    // The scripted preview answers Print, so the job goes on to the PDF printer instead of
    // stopping at the preview.
    previews.Answer(report::PreviewResult::Print);

    ListHost& window = OpenWindow();
    window.setWindowTitle("Passwords of alice");
    PasswordListExt& ext = List().Extension();
    // Notes hidden, Name moved in front of URL, "bank" filtered out.
    ext.SetCurrentColumn(4);
    ext.HideColumn();
    ext.SetCurrentColumn(3);
    ext.HandleEvent(ListExtClass::kMoveLeft);
    ASSERT_EQ(Shown(), (Services{"Army", "bank", "Email", "forum"}));
    // Row 1 is bank; a not-equal filter on column 1 (Service) takes the current row's value,
    // giving Service<>bank.
    ASSERT_TRUE(List().SelectRow(1));
    ext.SetCurrentColumn(1);
    ext.HandleEvent(ListExtClass::kFilterNotEqual);
    ASSERT_EQ(Shown(), (Services{"Army", "Email", "forum"}));

    ext.SetCurrentColumn(1);
    // The menu is prepared so the print item's enabled state is up to date before the print event
    // is sent.
    ext.PrepareMenu();
    ASSERT_TRUE(window.popup->ItemEnabled("PVW"));
    ext.HandleEvent(ListExtClass::kPrintView);
    ASSERT_EQ(previews.Previews().size(), 1u);
    ASSERT_EQ(printer.Jobs().size(), 1u);
    const QString pdf = printer.Jobs()[0].path;
    const QString text = testing::PdfText(pdf);
    EXPECT_TRUE(text.contains("Passwords of alice"));
    // The count in the report is taken after the filter: three of alice's four records.
    EXPECT_TRUE(text.contains("3 Records")) << text.toStdString();
    EXPECT_TRUE(text.contains("Order:"));
    EXPECT_TRUE(text.contains("Filter:"));
    EXPECT_TRUE(text.contains("Service<>bank")) << text.toStdString();
    for (const char* service : {"Army", "Email", "forum"}) {
        EXPECT_TRUE(text.contains(service)) << service;
    }
    // Not the filtered record, not the other user's, not the hidden column.
    for (const char* absent : {"zeta.example", "Carol", "Cloud", "b1", "Notes", "Charlie"}) {
        EXPECT_FALSE(text.contains(absent)) << absent;
    }
    // The captions stand in the list's order, left to right.
    const std::vector<testing::PdfWord> words = testing::PdfWords(pdf);
    // Each caption must sit to the right of the previous one, which proves the printed columns
    // follow the list's moved order.
    double previous = -1;
    for (const char* caption : {"Service", "Name", "URL/Document", "Expiry", "Last"}) {
        const testing::PdfWord* word = testing::FindWord(words, caption);
        ASSERT_NE(word, nullptr) << caption;
        EXPECT_GT(word->x, previous) << caption;
        previous = word->x;
    }
}

}  // namespace
}  // namespace ql
