/*
 * LoggingWindow is a small WindowManager that builds an entry, a Go button and an OK button that
 * closes with kRequestCompleted. Its handlers append what they see to log and then defer to the
 * base class. The tests follow a window through Start, its event hooks and handlers, closing, and
 * the response passed to the starter's callback. Other tests cover the update procedures that open
 * forms modal to their window, and the error manager's current procedure name. Further tests cover
 * the place and size stored per window name in the INI file, the cascade step between windows of
 * one kind, and the minimum size.
 */
#include "platform/ui/window_manager.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/runtime/error_manager.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/ui/cascade_step.h"
#include "platform/ui/ui_events.h"
#include "platform/ui/window_event_hooks.h"

namespace ql {
namespace {

// A small window procedure that logs what its handlers see.
class LoggingWindow : public WindowManager {
  public:
    // A nonzero initLevel makes Initialize fail with that level; a nonzero initResponse is set as
    // the response before it does.
    explicit LoggingWindow(const QString& name, int initLevel = 0, int initResponse = 0)
        : WindowManager(name), initLevel_(initLevel), initResponse_(initResponse) {}

    // Entries such as "accepted goButton", "key entry" or "window 1081", in the order the handlers
    // ran.
    QStringList log;
    std::function<void(QWidget*)> onAccepted;
    // When true, every close request is refused, whether it comes from Escape or close().
    bool refuseClose = false;

  protected:
    int Initialize() override {
        // The base initialization runs first, and its failure is passed on before any control is
        // built.
        if (const int level = WindowManager::Initialize(); level != 0) {
            return level;
        }
        auto* layout = new QVBoxLayout(this);
        auto* entry = new QLineEdit(this);
        entry->setObjectName("entry");
        auto* button = new QPushButton("Go", this);
        button->setObjectName("goButton");
        // Neither button is auto-default, so taking focus does not make either the dialog default
        // that Enter would press.
        button->setAutoDefault(false);
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("okButton");
        ok->setAutoDefault(false);
        layout->addWidget(entry);
        layout->addWidget(button);
        layout->addWidget(ok);
        SetCloseButton(ok, kRequestCompleted);
        if (initResponse_ != 0) {
            SetResponse(initResponse_);
        }
        // A nonzero level makes Start answer false and the window never shows, as the first test
        // checks.
        return initLevel_;
    }
    bool HandleWindowEvent(QEvent* event) override {
        // Only user events are logged, by number, so a posted ListOpenedEvent appears as "window
        // 1081".
        if (event->type() >= kFirstWindowUserEvent) {
            log << QString("window %1").arg(int(event->type()));
        }
        // Ignoring the close event keeps the window open; returning true stops the base handler
        // from closing it anyway.
        if (event->type() == QEvent::Close && refuseClose) {
            event->ignore();
            return true;
        }
        return WindowManager::HandleWindowEvent(event);
    }
    bool HandleFieldEvent(QWidget* control, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            log << "key " + control->objectName();
        }
        return WindowManager::HandleFieldEvent(control, event);
    }
    void HandleAcceptedControl(QWidget* control) override {
        log << "accepted " + control->objectName();
        if (onAccepted) {
            onAccepted(control);
        }
        WindowManager::HandleAcceptedControl(control);
    }

  private:
    int initLevel_;
    int initResponse_;
};

// Finds a child by object name; a missing child fails the test but still returns null.
template <typename T = QWidget>
T* Child(QWidget* window, const char* name) {
    T* child = window->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

TEST(WindowManager, FailedInitializeNeverShowsAndAnswersItsResponse) {
    struct Case {
        int response;
        int expected;
    };
    // With no response set, a failed window answers kRequestCancelled; with response 1 set in
    // Initialize, it answers 1.
    for (const Case c : {Case{0, WindowManager::kRequestCancelled}, Case{1, 1}}) {
        // QPointer turns null when the window deletes itself, which the test waits for.
        QPointer<LoggingWindow> window = new LoggingWindow("Failing", 3, c.response);
        int answer = -1;
        bool shown = false;
        // Hooks see every window's events, so this one records only this window's Show.
        const int hook = AddWindowEventHook([&](WindowManager& w, QEvent::Type type) {
            if (&w == window && type == QEvent::Show)
                shown = true;
        });
        EXPECT_FALSE(window->Start([&](int r) { answer = r; }));
        EXPECT_FALSE(window->isVisible());
        // The window deletes itself after the failed Start; QTRY_VERIFY processes events until it
        // has.
        QTRY_VERIFY(window.isNull());
        EXPECT_EQ(answer, c.expected);
        EXPECT_FALSE(shown);
        // The hook captures this iteration's locals by reference, so it must go before they do.
        RemoveWindowEventHook(hook);
    }
}

TEST(WindowManager, FormReturnsResponseToCallerWhileAnotherWindowStaysUsable) {
    auto* browse = new LoggingWindow("Browse");
    auto* other = new LoggingWindow("Other");
    int formResponse = 0;
    int formRequest = 0;
    // Procedure 1 receives the request code and answers the form window to open.
    browse->SetUpdateProcedure(1, [&](int request) {
        formRequest = request;
        return new LoggingWindow("UpdateThing");
    });
    browse->onAccepted = [&](QWidget* control) {
        if (control->objectName() == "goButton") {
            browse->RunUpdateProcedure(1, WindowManager::kInsertRecord,
                                       [&](int response) { formResponse = response; });
        }
    };
    ASSERT_TRUE(browse->Start());
    ASSERT_TRUE(other->Start());

    QTest::mouseClick(Child<QPushButton>(browse, "goButton"), Qt::LeftButton);
    // The form is a child of browse, opened window-modal, so it blocks browse but not other.
    auto* form = browse->findChild<LoggingWindow*>("UpdateThing");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowModality(), Qt::WindowModal);
    EXPECT_EQ(form->Request(), WindowManager::kInsertRecord);
    EXPECT_EQ(formRequest, WindowManager::kInsertRecord);

    // The independent window still takes its controls while the form is open.
    QTest::mouseClick(Child<QPushButton>(other, "goButton"), Qt::LeftButton);
    EXPECT_TRUE(other->log.contains("accepted goButton"));
    // The form is still open, so no response has reached the callback yet.
    EXPECT_EQ(formResponse, 0);

    QTest::mouseClick(Child<QPushButton>(form, "okButton"), Qt::LeftButton);
    // OK closes the form with kRequestCompleted, and that response reaches the callback once
    // events run.
    QTRY_COMPARE(formResponse, int(WindowManager::kRequestCompleted));
    EXPECT_TRUE(browse->isVisible());
    browse->close();
    other->close();
}

TEST(WindowManager, UnknownUpdateProcedureAnswersCancelled) {
    auto* window = new LoggingWindow("Lonely");
    ASSERT_TRUE(window->Start());
    int response = 0;
    // No procedure 7 was registered, so the callback is answered kRequestCancelled.
    window->RunUpdateProcedure(7, WindowManager::kChangeRecord, [&](int r) { response = r; });
    QTRY_COMPARE(response, int(WindowManager::kRequestCancelled));
    window->close();
}

TEST(WindowManager, HooksRunFirstForWindowFieldAndAcceptedEvents) {
    auto* window = new LoggingWindow("Hooked");
    // The hook records the same four kinds of event as the window's handlers, so the log shows
    // which ran first.
    const int hook = AddWindowEventHook([&](WindowManager& w, QEvent::Type type) {
        if (&w != window)
            return;
        if (type == ControlAcceptedEvent)
            window->log << "hook accepted";
        if (type == QEvent::KeyPress)
            window->log << "hook key";
        if (type == QEvent::Wheel)
            window->log << "hook wheel";
        if (type == ListOpenedEvent)
            window->log << "hook 1081";
    });
    ASSERT_TRUE(window->Start());
    // Drops whatever Start logged so only the events below are compared.
    window->log.clear();

    QTest::mouseClick(Child<QPushButton>(window, "goButton"), Qt::LeftButton);
    // F5 means nothing to an entry, so the key travels on to the window: it is still
    // one field event, of the entry.
    QTest::keyClick(Child<QLineEdit>(window, "entry"), Qt::Key_F5);
    // Scrolling is the user at work too (the inactivity hook hangs on these).
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the entry, the wheel event counts as a field event of the entry and reaches the
    // hook.
    QApplication::sendEvent(Child<QLineEdit>(window, "entry"), &wheel);
    PostUserEvent(window, ListOpenedEvent);
    // PostUserEvent queues the event, so the test waits for the window handler to log it.
    QTRY_VERIFY(window->log.contains("window 1081"));
    // Each hook entry comes just before its handler's entry; the wheel event reaches the hook
    // only, because HandleFieldEvent logs key presses alone.
    EXPECT_EQ(window->log, (QStringList{"hook accepted", "accepted goButton", "hook key",
                                        "key entry", "hook wheel", "hook 1081", "window 1081"}));
    RemoveWindowEventHook(hook);
    window->close();
}

TEST(WindowManager, EscapeAndCloseGoThroughTheCloseEvent) {
    QPointer<LoggingWindow> window = new LoggingWindow("Stubborn");
    int response = 0;
    ASSERT_TRUE(window->Start([&](int r) { response = r; }));
    window->refuseClose = true;
    // Both Escape and close() raise a close event, and refuseClose ignores both.
    QTest::keyClick(window, Qt::Key_Escape);
    window->close();
    EXPECT_TRUE(window->isVisible());

    window->refuseClose = false;
    // Once accepted, the close hides the window and deletes it; with no response ever set, the
    // callback gets kRequestCancelled.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    QTRY_VERIFY(window.isNull());
    EXPECT_EQ(response, int(WindowManager::kRequestCancelled));
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

// A started window is named to the error manager as the current procedure, and closing it puts
// back the previous name. Closing also stores its size under its name, and the next window of that
// name opens at that size.
TEST(WindowManager, NamesItselfToTheErrorManagerAndKeepsItsPosition) {
    QTemporaryDir dir;
    // A fresh INI file in the temporary directory means no place is stored yet for any window.
    GlobalIniManager().Initialize(dir.filePath("POSITION.INI"));
    const QString before = GlobalErrorManager().CurrentProcedure();

    auto* window = new LoggingWindow("PlacedWindow");
    ASSERT_TRUE(window->Start());
    EXPECT_EQ(GlobalErrorManager().CurrentProcedure(), "PlacedWindow");
    window->move(120, 90);
    window->resize(400, 300);
    window->close();
    EXPECT_EQ(GlobalErrorManager().CurrentProcedure(), before);
    EXPECT_EQ(GlobalIniManager().Get("PlacedWindow", "Width"), "400");

    auto* again = new LoggingWindow("PlacedWindow");
    ASSERT_TRUE(again->Start());
    EXPECT_EQ(again->size(), QSize(400, 300));
    again->close();
    GlobalIniManager().Shutdown();
}

// With SetKeepsPosition(false) the stored 300,200 is not used at start, and closing leaves XPos as
// it was and writes no Width.
TEST(WindowManager, WindowsWithoutAPlaceOfTheirOwnNeitherStoreNorRestoreOne) {
    QTemporaryDir dir;
    GlobalIniManager().Initialize(dir.filePath("POSITION.INI"));
    ASSERT_TRUE(GlobalIniManager().Put("Unplaced", "XPos", "300"));
    ASSERT_TRUE(GlobalIniManager().Put("Unplaced", "YPos", "200"));

    auto* window = new LoggingWindow("Unplaced");
    window->SetKeepsPosition(false);
    ASSERT_TRUE(window->Start());
    EXPECT_NE(window->pos(), QPoint(300, 200));
    window->move(120, 90);
    window->resize(400, 300);
    window->close();
    EXPECT_EQ(GlobalIniManager().Get("Unplaced", "XPos"), "300");
    // "none" is the default Get answers when no Width was written.
    EXPECT_EQ(GlobalIniManager().Get("Unplaced", "Width", "none"), "none");
    GlobalIniManager().Shutdown();
}

TEST(WindowManager, AWindowWithoutAStoredPlaceOpensBelowTheWindowItWasStartedFrom) {
    QTemporaryDir dir;
    GlobalIniManager().Initialize(dir.filePath("POSITION.INI"));
    QWidget frame;
    frame.setGeometry(100, 50, 500, 120);
    frame.show();
    // The frame is made the active window, which is the window Start places the new one below.
    QApplication::setActiveWindow(&frame);
    ASSERT_EQ(QApplication::activeWindow(), &frame);

    auto* window = new LoggingWindow("Unstored");
    ASSERT_TRUE(window->Start());
    // The new window's frame starts below the frame's bottom edge, at the frame's x.
    EXPECT_GT(window->frameGeometry().top(), frame.frameGeometry().bottom());
    EXPECT_EQ(window->x(), frame.x());
    window->close();

    // A stored place wins.
    ASSERT_TRUE(GlobalIniManager().Put("Stored", "XPos", "300"));
    ASSERT_TRUE(GlobalIniManager().Put("Stored", "YPos", "20"));
    auto* stored = new LoggingWindow("Stored");
    ASSERT_TRUE(stored->Start());
    EXPECT_EQ(stored->geometry().topLeft(), QPoint(300, 20));
    stored->close();
    GlobalIniManager().Shutdown();
}

// Windows of one kind share one stored place; each one opened while others of its kind are
// open goes a cascade's step aside from them, and back to the top left of the screen rather
// than past its edge.
TEST(WindowManager, AWindowOfAKindAlreadyOpenOpensAStepAsideAndWholeOnTheScreen) {
    QTemporaryDir dir;
    GlobalIniManager().Initialize(dir.filePath("POSITION.INI"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int step = kCascadeStep;
    struct Case {
        const char* what;
        QPoint stored;
    };
    // The second case stores a place 260 by 160 pixels from the bottom right, so a 250 by 150
    // window plus its frame has little room, and stepping down and right would cross the edge.
    const Case cases[] = {{"in the open", QPoint(100, 80)},
                          {"at the bottom right", area.bottomRight() - QPoint(260, 160)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(GlobalIniManager().Put("Kind", "XPos", QString::number(c.stored.x())));
        ASSERT_TRUE(GlobalIniManager().Put("Kind", "YPos", QString::number(c.stored.y())));
        ASSERT_TRUE(GlobalIniManager().Put("Kind", "Width", "250"));
        ASSERT_TRUE(GlobalIniManager().Put("Kind", "Height", "150"));
        std::vector<QPointer<LoggingWindow>> windows;
        for (int i = 0; i < 3; ++i) {
            auto* window = new LoggingWindow("Kind");
            // Keeping its position lets each window use the place shared under "Kind" while the
            // others stay open.
            window->SetKeepsPosition(true);
            ASSERT_TRUE(window->Start());
            windows.push_back(window);
        }
        // Only the first window opens exactly at the stored place.
        EXPECT_EQ(windows[0]->geometry().topLeft(), c.stored);
        for (size_t i = 0; i < windows.size(); ++i) {
            EXPECT_TRUE(area.contains(windows[i]->frameGeometry())) << i;
            for (size_t j = 0; j < i; ++j) {
                const QPoint apart = windows[i]->pos() - windows[j]->pos();
                // Each later window differs from every earlier one by at least one step, so none
                // opens on top of another.
                EXPECT_GE(apart.manhattanLength(), step) << i << " over " << j;
            }
        }
        // In the left half there is room, so the second window is exactly one step right and one
        // step down; near the bottom right only the on-screen and apart checks apply.
        if (c.stored.x() < area.width() / 2) {
            EXPECT_EQ(windows[1]->geometry().topLeft(), c.stored + QPoint(step, step));
        }
        for (const auto& window : windows) {
            // Not keeping its position, the closing window stores nothing, so it leaves the next
            // case's Put values as written.
            window->SetKeepsPosition(false);
            window->close();
        }
    }
    GlobalIniManager().Shutdown();
}

TEST(WindowManager, MinimumSizeNeverBelowWhatTheLayoutNeeds) {
    auto* window = new LoggingWindow("Small");
    ASSERT_TRUE(window->Start());
    // A designed minimum smaller than the controls need gives way to the layout's...
    window->setMinimumSize(10, 10);
    auto* label = new QLabel(QString(60, QLatin1Char('W')), window);
    window->layout()->addWidget(label);
    // The minimum follows the layout only once it recomputes, so the test waits for the label's
    // hint width to be reached.
    QTRY_VERIFY(window->minimumWidth() >= label->sizeHint().width());
    // Shrunk to its minimum, the window still gives the label its full hint width.
    window->resize(window->minimumSize());
    QApplication::processEvents();
    EXPECT_GE(label->width(), label->sizeHint().width());
    // ...and a larger designed minimum stands.
    const QSize large = window->minimumSize() + QSize(50, 50);
    window->setMinimumSize(large);
    // Invalidating makes the layout recompute; the larger designed minimum then stays unchanged.
    window->layout()->invalidate();
    QApplication::processEvents();
    EXPECT_EQ(window->minimumSize(), large);
    window->close();
}

}  // namespace
}  // namespace ql
