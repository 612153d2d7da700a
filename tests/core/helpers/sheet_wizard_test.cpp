/*
 * Drives SheetWizard over a five-tab QTabWidget. TakeAccepted with the Next or Back button moves
 * to the next or previous visible tab and switches which of Next and OK is shown and default.
 * TakeAccepted with the sheet itself undoes a tab chosen some other way. TestWizard overrides
 * ValidateTab so that tab 1 can refuse to let the sheet advance, showing a message through the
 * message service. WizardForm shows its window before Init, so the visibility read by State
 * reflects what Init and each step set.
 */
#include "core/helpers/sheet_wizard.h"

#include <gtest/gtest.h>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "core/helpers/form_controls.h"
#include "platform/runtime/scripted_message_service.h"

namespace ql {
namespace {

// A wizard whose tab 1 can be made to refuse with a message, as a form's check does.
class TestWizard : public SheetWizard {
  public:
    // Off by default, so only the refusal test sees tab 1 refuse.
    bool refuseSecondTab = false;
    int ValidateTab() override {
        if (refuseSecondTab && CurrentTab() == 1) {
            Messages().Show("Missing Information", "Enter a name first", MessageIcon::Exclamation,
                            MessageButtons::Ok);
            // A non-zero result refuses the step; the message is shown here, by the check itself.
            return 1;
        }
        return 0;
    }
};

// Five tabs and the four buttons; OK and Next share a place.
struct WizardForm {
    QWidget window;
    QTabWidget* sheet = new QTabWidget;
    QPushButton* back = new QPushButton("&Back");
    QPushButton* next = new QPushButton("&Next");
    QPushButton* ok = new QPushButton("&Finish");
    QPushButton* cancel = new QPushButton("Cancel");
    TestWizard wizard;

    explicit WizardForm(bool hideThirdTab, bool validateOnNext = false) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(sheet);
        for (int i = 1; i <= 5; ++i) {
            sheet->addTab(new QWidget, QString("Step %1").arg(i));
        }
        auto* buttons = new QHBoxLayout;
        for (QPushButton* b : {back, next, ok, cancel})
            buttons->addWidget(b);
        layout->addLayout(buttons);
        if (hideThirdTab)
            sheet->setTabVisible(2, false);
        window.show();
        // Init comes last, after the tabs are added, the third one possibly hidden, and the window
        // shown.
        wizard.Init(sheet, back, next, true, validateOnNext, true, true, ok);
    }

    // Back enabled, Next shown/enabled/default, OK shown/default, tab shown.
    std::string State() const {
        // Builds one compact line per step. '-' marks a disabled Back or a hidden button, and '*'
        // marks a default button. For example, 'tab 4 back - ok*' is the last tab with Next hidden
        // and OK default.
        return std::string("tab ") + std::to_string(sheet->currentIndex()) +
               (back->isEnabled() ? " back" : " -") +
               (next->isVisible() ? (next->isEnabled() ? " next" : " next(off)") : " -") +
               (next->isDefault() ? "*" : "") + (ok->isVisible() ? " ok" : " -") +
               (ok->isDefault() ? "*" : "");
    }
};

TEST(SheetWizard, StepsOverAHiddenTabWithTheButtonsOfEachStep) {
    WizardForm form(true);
    EXPECT_TRUE(IsWizardStyle(form.sheet));
    EXPECT_FALSE(form.sheet->tabBar()->isVisible());
    std::vector<std::string> states{form.State()};
    for (int i = 0; i < 4; ++i) {
        form.wizard.TakeAccepted(form.next);
        states.push_back(form.State());
    }
    for (int i = 0; i < 4; ++i) {
        form.wizard.TakeAccepted(form.back);
        states.push_back(form.State());
    }
    // Tab 2 is hidden, so Next goes 0, 1, 3, 4, and a fourth Next stays on 4; on the last tab Next
    // gives way to OK as default. Back retraces 3, 1, 0. At tab 0 Back is disabled and a further
    // Back changes nothing.
    EXPECT_EQ(states, (std::vector<std::string>{
                          "tab 0 - next* -", "tab 1 back next* -", "tab 3 back next* -",
                          "tab 4 back - ok*", "tab 4 back - ok*", "tab 3 back next* -",
                          "tab 1 back next* -", "tab 0 - next* -", "tab 0 - next* -"}));
}

TEST(SheetWizard, ChoosingATabOtherwiseKeepsTheCurrentOne) {
    WizardForm form(false);
    form.wizard.TakeAccepted(form.next);
    form.sheet->setCurrentIndex(4);
    // Passing the sheet reports a tab change made without the buttons. The wizard returns to tab
    // 1, and Next stays the active button.
    form.wizard.TakeAccepted(form.sheet);
    EXPECT_EQ(form.sheet->currentIndex(), 1);
    EXPECT_EQ(form.wizard.ActiveButton(), form.next);
}

TEST(SheetWizard, ARefusedTabShowsItsMessageOnce) {
    WizardForm form(false, true);
    form.wizard.refuseSecondTab = true;
    ScriptedMessageService messages;
    ScopedMessageService scope(messages);
    // validateOnNext is set, so the second Next runs ValidateTab on tab 1, which refuses. The tab
    // stays, the scripted service records exactly one message, and Next ends disabled. The first
    // Next passes because the check only refuses on tab 1.
    form.wizard.TakeAccepted(form.next);
    ASSERT_EQ(form.wizard.CurrentTab(), 1);
    form.wizard.TakeAccepted(form.next);
    EXPECT_EQ(form.wizard.CurrentTab(), 1);
    EXPECT_EQ(messages.Shown().size(), 1u);
    EXPECT_FALSE(form.next->isEnabled());
}

TEST(SheetWizard, WithoutWizardModeOnlyOkShows) {
    QWidget window;
    auto* sheet = new QTabWidget(&window);
    sheet->addTab(new QWidget, "One");
    sheet->addTab(new QWidget, "Two");
    auto* back = new QPushButton("&Back", &window);
    auto* next = new QPushButton("&Next", &window);
    auto* ok = new QPushButton("OK", &window);
    window.show();
    SheetWizard wizard;
    // With the first flag false the wizard is inactive. Back and Next are hidden, the tab row
    // stays visible, and OK is the active button.
    wizard.Init(sheet, back, next, false, false, false, false, ok);
    EXPECT_FALSE(wizard.Active());
    EXPECT_TRUE(ok->isVisible());
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(next->isVisible());
    EXPECT_TRUE(sheet->tabBar()->isVisible());
    EXPECT_EQ(wizard.ActiveButton(), ok);
}

}  // namespace
}  // namespace ql
