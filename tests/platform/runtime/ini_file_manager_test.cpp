/*
 * Tests saving and restoring window geometry through the global INI manager. SetUp points the
 * manager at a POSITION.INI in a temporary folder, and TearDown shuts it down, so each test starts
 * with an empty file. Stored values are read straight from disk with GetIni. The tests check which
 * window states are worth storing, that a rejected save keeps the old entry, and that restore
 * finds sections without regard to case. They also check that bad or missing entries leave a
 * window alone, that off-screen places are pulled back onto the screen, and what the manager does
 * after shutdown.
 */
#include "platform/runtime/ini_file_manager.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>

#include "platform/runtime/ini_file.h"
#include "support/test_application.h"

namespace ql {
namespace {

class WindowPositionTest : public ::testing::Test {
  protected:
    // Widgets can only be made once an application object exists, so one is set up for the whole
    // suite.
    static void SetUpTestSuite() { testing::TestApplication(); }
    void SetUp() override {
        // gtest builds a new fixture for each test, so dir_ and therefore the file are new each
        // time.
        path_ = dir_.filePath("POSITION.INI");
        GlobalIniManager().Initialize(path_);
    }
    void TearDown() override { GlobalIniManager().Shutdown(); }

    QString Stored(const QString& procedure, const QString& key) const {
        return GetIni(path_, procedure, key, "<none>");
    }

    QTemporaryDir dir_;
    QString path_;
};

// A position is stored only for a window that is shown, not minimized and at non-negative x and y.
// The one exception is a maximized window, which is stored even at a negative place, with
// Maximized set to 1.
TEST_F(WindowPositionTest, SaveStoresOnlyPositionsWorthKeeping) {
    struct Case {
        const char* what;
        std::function<void(QWidget&)> arrange;
        bool stored;
        const char* maximized;
    };
    const Case cases[] = {
        {"shown normally", [](QWidget& w) { w.show(); }, true, "0"},
        {"never shown", [](QWidget&) {}, false, ""},
        {"hidden after showing",
         [](QWidget& w) {
             w.show();
             w.hide();
         },
         false, ""},
        {"minimized", [](QWidget& w) { w.showMinimized(); }, false, ""},
        {"negative x",
         [](QWidget& w) {
             w.show();
             w.move(-40, 60);
         },
         false, ""},
        {"negative y",
         [](QWidget& w) {
             w.show();
             w.move(40, -1);
         },
         false, ""},
        {"maximized at a negative position",
         [](QWidget& w) {
             // Window managers often put a maximized window's frame just off the screen's
             // corner. Moving a window ends its maximized state in the toolkit, so the state
             // the window manager would report is set afterwards.
             w.show();
             w.move(-8, -8);
             w.overrideWindowState(Qt::WindowMaximized);
         },
         true, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row writes into its own section, so one row's entry cannot pass for another's.
        const QString procedure = QStringLiteral("Proc %1").arg(c.what);
        QWidget window;
        // The width given here is what a stored Width must read back.
        window.setGeometry(120, 90, 320, 240);
        c.arrange(window);
        // Guards that the arrangement really produced a maximized window left of the screen, so
        // the row tests what it says.
        if (QString(c.what) == "maximized at a negative position") {
            ASSERT_TRUE(window.isMaximized());
            ASSERT_LT(window.x(), 0);
        }
        SaveWindowPosition(procedure, window);
        if (!c.stored) {
            EXPECT_EQ(Stored(procedure, "XPos"), "<none>");
            continue;
        }
        EXPECT_EQ(Stored(procedure, "Maximized"), c.maximized);
        EXPECT_EQ(Stored(procedure, "Width"), "320");
        EXPECT_NE(Stored(procedure, "XPos"), "<none>");
    }
}

// After a good save, a save at a negative x and one while minimized are both ignored and leave the
// first XPos untouched.
TEST_F(WindowPositionTest, IgnoredSaveKeepsThePositionStoredBefore) {
    QWidget window;
    window.setGeometry(100, 110, 300, 200);
    window.show();
    SaveWindowPosition("BrowsePasswords", window);
    const QString x = Stored("BrowsePasswords", "XPos");
    ASSERT_NE(x, "<none>");
    window.move(-500, 10);
    SaveWindowPosition("BrowsePasswords", window);
    window.showMinimized();
    SaveWindowPosition("BrowsePasswords", window);
    EXPECT_EQ(Stored("BrowsePasswords", "XPos"), x);
}

TEST_F(WindowPositionTest, RestorePutsTheWindowBack) {
    {
        // The window is destroyed at the end of this block, so the restore below can only use what
        // was stored.
        QWidget window;
        window.setGeometry(150, 160, 333, 222);
        window.show();
        ASSERT_TRUE(GlobalIniManager().StoreWindowPosition("UpdatePasswords", window));
    }
    QWidget again;
    again.setGeometry(0, 0, 50, 50);
    // The lower-case name finds the "UpdatePasswords" section: procedure names are matched without
    // regard to case.
    GlobalIniManager().RestoreWindowPosition("updatepasswords", again);
    EXPECT_EQ(again.geometry(), QRect(150, 160, 333, 222));
    EXPECT_FALSE(again.windowState() & Qt::WindowMaximized);

    // Stored maximized: the normal geometry comes back and the window opens maximized.
    ASSERT_TRUE(PutIni(path_, "UpdatePasswords", "Maximized", "1"));
    QWidget maximized;
    GlobalIniManager().RestoreWindowPosition("UpdatePasswords", maximized);
    EXPECT_TRUE(maximized.windowState() & Qt::WindowMaximized);

    // Garbage or missing entries leave the window as it is.
    ASSERT_TRUE(PutIni(path_, "Broken", "XPos", "left"));
    ASSERT_TRUE(PutIni(path_, "Broken", "YPos", "10"));
    ASSERT_TRUE(PutIni(path_, "Broken", "Width", "-3"));
    ASSERT_TRUE(PutIni(path_, "Broken", "Height", "100"));
    QWidget untouched;
    untouched.setGeometry(10, 20, 30, 40);
    GlobalIniManager().RestoreWindowPosition("Broken", untouched);
    GlobalIniManager().RestoreWindowPosition("NeverStored", untouched);
    EXPECT_EQ(untouched.geometry(), QRect(10, 20, 30, 40));
}

TEST_F(WindowPositionTest, NothingStoredLeavesPlaceAndSizeToTheWindow) {
    // A window that was never stored keeps its designed size and is placed by the desktop:
    // neither its position nor its size may be pinned before it shows.
    QWidget window;
    // Qt sets WA_Moved and WA_Resized when a program moves or sizes a window itself, so false
    // shows that restore did neither.
    GlobalIniManager().RestoreWindowPosition("NeverStored", window);
    EXPECT_FALSE(window.testAttribute(Qt::WA_Moved));
    EXPECT_FALSE(window.testAttribute(Qt::WA_Resized));

    // A stored place without a size keeps the size the window chose.
    ASSERT_TRUE(PutIni(path_, "PlaceOnly", "XPos", "30"));
    ASSERT_TRUE(PutIni(path_, "PlaceOnly", "YPos", "40"));
    QWidget placed;
    placed.resize(210, 110);
    GlobalIniManager().RestoreWindowPosition("PlaceOnly", placed);
    EXPECT_EQ(placed.geometry(), QRect(30, 40, 210, 110));
}

TEST_F(WindowPositionTest, PlacesOffTheScreensArePulledBackOn) {
    // The expected rects are built from the primary screen's available area. For "half over the
    // right edge" the stored x is right - 50 with width 200, and the restored x is right - 199, so
    // the rect's right edge (x + width - 1) lands exactly on the screen's right. A rect larger
    // than the screen shrinks to the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QRect stored;
        QRect restored;
    };
    const Case cases[] = {
        {"on the screen", QRect(screen.topLeft() + QPoint(10, 20), QSize(200, 100)),
         QRect(screen.topLeft() + QPoint(10, 20), QSize(200, 100))},
        {"far right and below", QRect(screen.bottomRight() + QPoint(3000, 2000), QSize(200, 100)),
         QRect(screen.bottomRight() - QPoint(199, 99), QSize(200, 100))},
        {"half over the right edge", QRect(screen.right() - 50, screen.top() + 5, 200, 100),
         QRect(screen.right() - 199, screen.top() + 5, 200, 100)},
        {"larger than the screen", QRect(screen.topLeft(), screen.size() + QSize(500, 400)),
         screen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All four values of the one "Proc" section are rewritten for each row.
        ASSERT_TRUE(PutIni(path_, "Proc", "XPos", QString::number(c.stored.x())));
        ASSERT_TRUE(PutIni(path_, "Proc", "YPos", QString::number(c.stored.y())));
        ASSERT_TRUE(PutIni(path_, "Proc", "Width", QString::number(c.stored.width())));
        ASSERT_TRUE(PutIni(path_, "Proc", "Height", QString::number(c.stored.height())));
        QWidget window;
        GlobalIniManager().RestoreWindowPosition("Proc", window);
        EXPECT_EQ(window.geometry(), c.restored);
    }
}

TEST_F(WindowPositionTest, EntriesAndTheUninitialisedManager) {
    IniFileManager& ini = GlobalIniManager();
    // Put and Get ignore case in both section and key, and keys may hold characters such as ?, :
    // and -.
    EXPECT_TRUE(ini.Put("ListExtPreferences", "ListExtFormatString-?Browse:11", "80L(2)|M"));
    EXPECT_EQ(ini.Get("LISTEXTPREFERENCES", "listextformatstring-?browse:11"), "80L(2)|M");
    EXPECT_EQ(ini.Get("ListExtPreferences", "Missing", "dflt"), "dflt");

    // After Shutdown the manager has no file. Put and StoreWindowPosition fail, and Get returns
    // the default even for a key the file still holds.
    ini.Shutdown();
    EXPECT_FALSE(ini.Put("S", "K", "v"));
    EXPECT_EQ(ini.Get("ListExtPreferences", "ListExtFormatString-?Browse:11", "dflt"), "dflt");
    QWidget window;
    window.show();
    EXPECT_FALSE(ini.StoreWindowPosition("Main", window));
}

}  // namespace
}  // namespace ql
