// A browse's Send as a user meets it: the program's windows are real windows on Xvfb under a
// window manager (openbox), beside the recorder windows of other applications.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "browse_fixture.h"
#include "help/help_books.h"
#include "passwords/form/update_passwords.h"
#include "passwords/main_frame.h"
#include "platform/desktop/x11/x11_desktop.h"
#include "platform/ui/help.h"
#include "platform/ui/help_window.h"
#include "support/help_page.h"

// Xlib's macros must come after the test framework's headers.
#include <X11/keysym.h>

#include "x_session.h"

namespace ql::testing {
namespace {

XServer* gServer = nullptr;

class BrowseX11 : public BrowseFixture {
  protected:
    void SetUp() override {
        BrowseFixture::SetUp();
        ASSERT_NE(gServer, nullptr);
        std::string error;
        desktop_ = X11Desktop::Open(gServer->display(), &error);
        ASSERT_NE(desktop_, nullptr) << error;
        app_ = std::make_unique<Application>(dictionary_, wallClock_, *desktop_, clipboard_);
        frame_ = new Main(*app_);
        ASSERT_TRUE(frame_->Start());
        app_->settingsStore().PutConfigNumber(cph::kBlowfish, "EncType");
        app_->settings().encType = cph::kBlowfish;
        AddUser("alice");
    }
    void TearDown() override {
        if (frame_) {
            frame_->close();
            WaitUntil([&] { return !frame_; }, 2000);
        }
        BrowseFixture::TearDown();
    }

    // Opens alice's browse with `service` highlighted, as the window the user is in.
    BrowsePasswords* BrowseInFront(const std::string& service) {
        BrowsePasswords* browse = OpenLoggedIn(1);
        if (browse == nullptr) {
            return nullptr;
        }
        Highlight(browse, service);
        browse->activateWindow();
        const auto window = static_cast<WindowHandle>(browse->winId());
        EXPECT_TRUE(WaitUntil([&] { return desktop_->IsActive(window); }, 10000));
        return browse;
    }
    // Presses the browse's Send with the record of `service` highlighted, and checks that the
    // recorder receives exactly its name, Tab, password and Return, and nobody is told anything.
    void SendAndExpect(const std::string& service, Recorder& recorder, const std::string& typed) {
        BrowsePasswords* browse = BrowseInFront(service);
        ASSERT_NE(browse, nullptr);
        Press(browse, "sendButton");
        ASSERT_TRUE(
            WaitUntil([&] { return app_->queues().Empty() && !app_->engine().Sending(); }, 20000));
        EXPECT_EQ(recorder.WaitForText(CharacterCount(typed), 15000), typed);
        std::vector<unsigned long> keys;
        for (const auto& e : recorder.events()) {
            if (e.kind == "key-press" && (e.detail == XK_Tab || e.detail == XK_Return)) {
                keys.push_back(e.detail);
            }
        }
        EXPECT_EQ(keys, (std::vector<unsigned long>{XK_Tab, XK_Return}));
        EXPECT_TRUE(messages_.Shown().empty());
        ASSERT_NE(browse->List()->CurrentRecord(), nullptr);
        EXPECT_EQ(browse->List()->CurrentRecord()->Clipped("P_:Service"), service);
    }

    SystemClock wallClock_;
    std::unique_ptr<X11Desktop> desktop_;
    QPointer<Main> frame_;
};

// The whole road of one Send: the browse's Send button queues the highlighted record, the
// frame's send engine finds the recorder window by its title and types the record's name, Tab,
// password and Return into it.
TEST_F(BrowseX11, SendTypesTheHighlightedRecordIntoItsWindow) {
    auto recorder = Recorder::Start(*gServer, "Bank Log-in");
    ASSERT_TRUE(recorder);
    auto other = Recorder::Start(*gServer, "Something Else");
    ASSERT_TRUE(other && desktop_->ActivateAndWait(other->window(), 5000));
    AddPassword({"alice", "Bank", "alice@bank.example", "S3cret!x", "", "",
                 "[Name][Tab][Password][Enter]", "Bank*"});
    SendAndExpect("Bank", *recorder, "alice@bank.example\tS3cret!x\r");
}

// A record without a window title, sent from the browse, reaches the application the user was
// in before he came to Quillock, as the browse's help page says; the browse, which had the
// focus when Send was pressed, gets none of it (its locator would take the keys and Enter would
// open the change form).
TEST_F(BrowseX11, ABlankTitleSendReachesTheApplicationThatHadTheFocusBefore) {
    EXPECT_TRUE(HelpPageSays("browse_passwords.html",
                             "Without a window title it types into the window that had the focus "
                             "before Quillock."));
    auto editor = Recorder::Start(*gServer, "Notes - Editor");
    ASSERT_TRUE(editor && desktop_->ActivateAndWait(editor->window(), 5000));
    // The frame's tick notes the editor as the window the user is in.
    ASSERT_TRUE(
        WaitUntil([&] { return app_->engine().LastForeignWindow() == editor->window(); }, 5000));
    AddPassword({"alice", "Mail", "alice@mail.example", "Pa55 w0rd", "", "",
                 "[Name][Tab][Password][Enter]", ""});
    SendAndExpect("Mail", *editor, "alice@mail.example\tPa55 w0rd\r");
    EXPECT_EQ(Showing<UpdatePasswordsWindow>(), nullptr);
}

// A new user's road with the keyboard alone: the list has the keyboard after the log-in;
// Insert opens the form, its marks lead to the fields and to OK; the Send button's mark types
// the new record into the window the user was in before; the Menu key opens the list's menu.
// No mouse event is made anywhere.
TEST_F(BrowseX11, TheKeyboardAloneAddsARecordSendsItAndOpensTheListsMenu) {
    constexpr uint8_t kAlt = 18;
    constexpr uint8_t kEscape = 27;
    constexpr uint8_t kInsert = 45;
    constexpr uint8_t kMenu = 93;
    const auto keys = [this](std::initializer_list<uint8_t> held) {
        for (const uint8_t key : held) {
            desktop_->PressKey(key);
        }
        for (auto key = std::rbegin(held); key != std::rend(held); ++key) {
            desktop_->ReleaseKey(*key);
        }
    };
    auto editor = Recorder::Start(*gServer, "Notes - Editor");
    ASSERT_TRUE(editor && desktop_->ActivateAndWait(editor->window(), 5000));
    ASSERT_TRUE(
        WaitUntil([&] { return app_->engine().LastForeignWindow() == editor->window(); }, 5000));
    BrowsePasswords* browse = OpenLoggedIn(1);
    ASSERT_NE(browse, nullptr);
    QTableView* list = browse->List()->List();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == list; }, 10000));

    keys({kInsert});
    UpdatePasswordsWindow* form = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return (form = Showing<UpdatePasswordsWindow>()) != nullptr && form->isActiveWindow();
        },
        10000));
    struct Field {
        uint8_t mark;  // 0: the field that has the focus as the form opens
        const char* entry;
        const char* text;
    };
    const Field fields[] = {{0, "serviceEntry", "Bank"},
                            {'N', "nameEntry", "alice@bank.example"},
                            {'P', "passwordEntry", "S3cret!x"},
                            {'C', "confirmPasswordEntry", "S3cret!x"}};
    for (const Field& field : fields) {
        SCOPED_TRACE(field.entry);
        auto* entry = form->findChild<QLineEdit*>(QLatin1String(field.entry));
        ASSERT_NE(entry, nullptr);
        if (field.mark != 0) {
            keys({kAlt, field.mark});
        }
        ASSERT_TRUE(WaitUntil([&] { return entry->hasFocus(); }, 5000));
        ASSERT_EQ(desktop_->TypeText(field.text).stop, TypedText::Stop::Done);
        ASSERT_TRUE(WaitUntil([&] { return entry->text() == field.text; }, 5000))
            << entry->text().toStdString();
    }
    keys({kAlt, 'O'});
    ASSERT_TRUE(WaitUntil([&] { return Showing<UpdatePasswordsWindow>() == nullptr; }, 10000));
    ASSERT_TRUE(Stored("alice", "Bank").has_value());
    ASSERT_TRUE(WaitUntil([&] { return browse->isActiveWindow(); }, 10000));
    // The list shows the new record as current once it has read it again, as the user sees.
    ASSERT_TRUE(WaitUntil([&] { return browse->List()->CurrentRecord() != nullptr; }, 10000));
    EXPECT_EQ(browse->List()->CurrentRecord()->Clipped("P_:Service"), "Bank");

    keys({kAlt, 'S'});
    ASSERT_TRUE(
        WaitUntil([&] { return !app_->queues().Empty() || app_->engine().Sending(); }, 5000))
        << "Alt+S sent nothing";
    ASSERT_TRUE(
        WaitUntil([&] { return app_->queues().Empty() && !app_->engine().Sending(); }, 20000));
    const std::string typed = "alice@bank.example\tS3cret!x\r";
    EXPECT_EQ(editor->WaitForText(CharacterCount(typed), 15000), typed);

    browse->activateWindow();
    ASSERT_TRUE(
        WaitUntil([&] { return desktop_->IsActive(WindowHandle(browse->winId())); }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == list; }, 5000));
    // The menu runs a loop of its own while it is open: it is looked at, and closed with
    // Escape, from a timer.
    bool shown = false;
    bool offersSend = false;
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            look.stop();
            shown = true;
            const QList<QAction*> items = menu->actions();
            offersSend = std::any_of(items.begin(), items.end(), [](const QAction* item) {
                return item->objectName() == QLatin1String("sendButton");
            });
            keys({kEscape});
        }
    });
    look.start();
    keys({kMenu});
    ASSERT_TRUE(
        WaitUntil([&] { return shown && QApplication::activePopupWidget() == nullptr; }, 10000))
        << "the Menu key opened no menu";
    EXPECT_TRUE(offersSend);
    for (const auto& event : editor->events()) {
        EXPECT_EQ(event.kind.find("button"), std::string::npos) << event.kind;
    }
}

// Under a window manager: a second list of the same user opens a step aside of the first, and
// Window > Tile lays the two out one above the other on the 1280-pixel-wide screen, where side
// by side they would cover each other.
TEST_F(BrowseX11, ASecondListOpensAsideAndTileLaysTheListsApart) {
    AddPassword({"alice", "Bank", "alice@bank.example", "S3cret!x"});
    std::vector<QPointer<BrowsePasswords>> lists;
    for (int i = 0; i < 2; ++i) {
        lists.push_back(OpenLoggedIn(1));
        ASSERT_TRUE(lists.back());
        ASSERT_TRUE(WaitUntil([&] { return lists.back()->isActiveWindow(); }, 10000));
    }
    const QRect area = lists[0]->screen()->availableGeometry();
    const QPoint apart = lists[1]->frameGeometry().topLeft() - lists[0]->frameGeometry().topLeft();
    EXPECT_TRUE(apart.x() > 0 && apart.y() > 0) << apart.x() << "," << apart.y();
    EXPECT_TRUE(area.contains(lists[1]->frameGeometry()));

    frame_->findChild<QAction*>(QStringLiteral("Tile"))->trigger();
    // The window manager moves the windows when it gets to it.
    EXPECT_TRUE(WaitUntil(
        [&] { return !lists[0]->frameGeometry().intersects(lists[1]->frameGeometry()); }, 5000));
    for (const auto& list : lists) {
        EXPECT_TRUE(area.contains(list->frameGeometry()));
        list->close();
    }
}

// Under a window manager: the help opened from a window that stays on top (as qlmon's main
// window may) is stacked above it.
TEST_F(BrowseX11, TheHelpOfAWindowThatStaysOnTopShowsAboveIt) {
    UseHelpBook(QuillockHelp());
    QPointer<WindowManager> onTop = new WindowManager(QStringLiteral("BrowsePasswords"));
    onTop->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    onTop->resize(900, 700);
    ASSERT_TRUE(onTop->Start());
    const auto onTopWindow = static_cast<WindowHandle>(onTop->winId());
    ASSERT_TRUE(desktop_->ActivateAndWait(onTopWindow, 10000));
    constexpr uint8_t kF1 = 112;
    desktop_->PressKey(kF1);
    desktop_->ReleaseKey(kF1);
    HelpWindow* help = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] { return (help = OpenHelpWindow()) != nullptr && help->isActiveWindow(); }, 10000));
    const auto helpWindow = static_cast<WindowHandle>(help->winId());
    // The top of the stack first.
    const auto stackedAt = [&](WindowHandle w) {
        const std::vector<WindowInfo> windows = desktop_->TopLevelWindows();
        return std::find_if(windows.begin(), windows.end(),
                            [&](const WindowInfo& i) { return i.handle == w; }) -
               windows.begin();
    };
    EXPECT_TRUE(WaitUntil([&] { return stackedAt(helpWindow) < stackedAt(onTopWindow); }, 5000))
        << "the help is stacked under the window that stays on top";
    help->close();
    onTop->close();
    UseHelpBook({});
}

// The password form's window list chosen from with the mouse, as a user does: the title picked
// in the drop list is the one the form shows and stores. Under X11 the list is filled again
// while it opens (the box has the focus again); the pick was then lost and the record stored
// without a title.
TEST_F(BrowseX11, ATitlePickedFromTheFormsWindowListIsKept) {
    auto recorder = Recorder::Start(*gServer, "Bank Log-in");
    ASSERT_TRUE(recorder);
    AddPassword({"alice", "Bank", "alice@bank.example", "S3cret!x"});
    BrowsePasswords* browse = BrowseInFront("Bank");
    ASSERT_NE(browse, nullptr);
    Press(browse, "changeButton");
    UpdatePasswordsWindow* form = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (form = Showing<UpdatePasswordsWindow>()) != nullptr; }));
    auto* sheet = form->findChild<QTabWidget*>("sheet");
    auto* title = form->findChild<QComboBox*>("windowTitleCombo");
    ASSERT_TRUE(sheet && title);
    sheet->setCurrentIndex(3);  // Settings for Send
    ASSERT_TRUE(WaitUntil([&] { return title->isVisible(); }));
    // The window manager places the form before it gives it the focus: until then the form's
    // place on the screen may not be known yet, and a click would land beside the box.
    ASSERT_TRUE(WaitUntil([&] { return form->isActiveWindow(); }, 5000));
    const auto click = [&](QWidget* on, QPoint at) {
        const QPoint global = on->mapToGlobal(at);
        desktop_->MoveMouse({global.x(), global.y()});
        desktop_->PressButton(MouseButton::Left);
        desktop_->ReleaseButton(MouseButton::Left);
    };
    QStyleOptionComboBox option;
    option.initFrom(title);
    option.editable = true;
    const QRect arrow = title->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxArrow, title);
    click(title, arrow.center());
    QAbstractItemView* list = title->view();
    ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); }, 5000));
    const int row = title->findText("Bank Log-in");
    ASSERT_GE(row, 0);
    // A moment for the list to settle where it opens, as a user's eye needs one too.
    WaitUntil([] { return false; }, 300);
    click(list->viewport(), list->visualRect(list->model()->index(row, 0)).center());
    ASSERT_TRUE(WaitUntil([&] { return !list->isVisible(); }, 5000));
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(title->currentText(), "Bank Log-in");
    Press(form, "okButton");
    ASSERT_TRUE(WaitUntil([&] { return Showing<UpdatePasswordsWindow>() == nullptr; }));
    EXPECT_EQ(Stored("alice", "Bank")->Clipped("P_:WindowTitleToLocate"), "Bank Log-in");
}

}  // namespace
}  // namespace ql::testing

// The program's windows go to an X server of the test's own, started before Qt connects to it.
int main(int argc, char** argv) {
    std::string error;
    std::unique_ptr<ql::testing::XServer> server = ql::testing::XServer::Start(true, &error);
    if (!server) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ql::testing::gServer = server.get();
    setenv("DISPLAY", server->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    ql::testing::TestApplication();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ql::testing::gServer = nullptr;
    return result;
}
