/*
 * Tests LookupHotKey on a window that has an entry followed by a "..." button, and a second entry
 * with no button after it. HandleFieldEvent offers each field event to the hot key first and
 * passes on only the events it does not take. A button press the hot key makes reaches
 * HandleAcceptedControl, which counts lookups.
 */
#include "core/helpers/lookup_hot_key.h"

#include <gtest/gtest.h>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/ui/window_manager.h"

namespace ql {
namespace {

// An entry with a "..." button after it, and an entry without one.
class LookupWindow : public WindowManager {
  public:
    LookupWindow() : WindowManager("LookupWindow") {}
    QLineEdit* file = nullptr;
    QLineEdit* plain = nullptr;
    int lookups = 0;
    int f5InPlain = 0;

  protected:
    int Initialize() override {
        WindowManager::Initialize();
        auto* layout = new QHBoxLayout(this);
        file = new QLineEdit(this);
        file->setObjectName("fileEntry");
        auto* browse = new QPushButton("...", this);
        browse->setObjectName("lookupButton");
        browse->setAutoDefault(false);
        plain = new QLineEdit(this);
        plain->setObjectName("plainEntry");
        layout->addWidget(file);
        layout->addWidget(browse);
        layout->addWidget(plain);
        hotKey_.Init(*this, 116);
        return 0;
    }
    bool HandleFieldEvent(QWidget* control, QEvent* event) override {
        if (hotKey_.TakeEvent(control, event)) {
            return true;
        }
        // Counts the keys in the plain entry that the hot key passed on.
        if (control == plain && event->type() == QEvent::KeyPress) {
            ++f5InPlain;
        }
        return WindowManager::HandleFieldEvent(control, event);
    }
    void HandleAcceptedControl(QWidget* control) override {
        if (control->objectName() == "lookupButton")
            ++lookups;
        WindowManager::HandleAcceptedControl(control);
    }

  private:
    LookupHotKey hotKey_;
};

TEST(LookupHotKey, TheHotKeyPressesTheLookupButtonAfterTheEntry) {
    auto* window = new LookupWindow;
    ASSERT_TRUE(window->Start());
    QTest::keyClick(window->file, Qt::Key_F5);
    // QTRY_COMPARE polls, so a press delivered later through the event loop still counts.
    QTRY_COMPARE(window->lookups, 1);
    QTest::keyClick(window->file, Qt::Key_F4);
    QTest::keyClick(window->plain, Qt::Key_F5);
    // A short wait gives any unwanted press time to arrive before the counts are checked.
    QTest::qWait(20);
    EXPECT_EQ(window->lookups, 1);
    // F4 in the entry and F5 in the plain entry add no lookup, and the plain entry's F5 reaches
    // the window's own handling.
    EXPECT_EQ(window->f5InPlain, 1);  // the key went on as usual
    window->close();
}

}  // namespace
}  // namespace ql
