/*
 * Each test drives the popup menu by arming a zero-delay timer before ShowMenu. Once the menu's
 * own loop runs, the timer picks an item by its visible text and presses Return, or closes the
 * menu when no item has that text. ShowMenu answers the chosen item's name, or an empty string
 * when the menu closed without a choice. The tests check that labels containing '|', '-' and '~'
 * are shown literally and that enabled and checked states read back. A button item takes its name
 * from the button, follows the button's enabled state and clicks the button when chosen.
 */
#include "platform/ui/popup_menu_manager.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace ql {
namespace {

// Chooses an item of the open popup once the menu's own loop runs.
void ChooseWhenShown(const QString& text) {
    // The timer only fires after ShowMenu has entered the menu's modal loop, so by then the menu
    // is the active popup; looking it up at once would find nothing.
    QTimer::singleShot(0, [text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // Closing without activating an item ends ShowMenu with no choice, which is why the second
        // ShowMenu below expects an empty name.
        menu->close();
    });
}

TEST(PopupMenuManager, RecordTextInALabelIsShownAsWritten) {
    QWidget owner;
    owner.show();
    PopupMenuManager popup(&owner);
    popup.AddItem("copyName", "Copy a|b");
    popup.AddSeparator();
    popup.AddItem("other", "-~Other");
    // The item is chosen by this exact new label, so a label that treated '|', '-' or '~' as
    // markers would not match and the choice would fail.
    popup.SetItemText("copyName", "Copy |-x~|y");
    // Two items plus the separator make three actions.
    EXPECT_EQ(popup.Menu()->actions().size(), 3);
    ChooseWhenShown("Copy |-x~|y");
    EXPECT_EQ(popup.ShowMenu(owner.mapToGlobal(QPoint(5, 5))), "copyName");

    popup.SetItemEnabled("other", false);
    popup.SetItemChecked("other", true);
    EXPECT_FALSE(popup.ItemEnabled("other"));
    EXPECT_TRUE(popup.ItemChecked("other"));
    // No item carries this text, so the helper closes the menu unchosen.
    ChooseWhenShown("nothing here");
    EXPECT_EQ(popup.ShowMenu(owner.mapToGlobal(QPoint(5, 5))), "");
    // Changing an item that was never added throws std::logic_error rather than being ignored.
    EXPECT_THROW(popup.SetItemText("missing", "x"), std::logic_error);
}

TEST(PopupMenuManager, ButtonItemsFollowAndPressTheirButton) {
    QWidget owner;
    auto* send = new QPushButton("Send", &owner);
    send->setObjectName("sendButton");
    owner.show();
    int presses = 0;
    QObject::connect(send, &QPushButton::clicked, [&] { ++presses; });
    PopupMenuManager popup(&owner);
    popup.AddGroup("sortGroup", "Sort");
    popup.AddItem("sortUp", "Ascending", "sortGroup");
    // The item's name is the button's object name, as the later ItemEnabled("sendButton") and the
    // returned name show.
    popup.AddButtonItem(send);

    send->setEnabled(false);
    // The menu is closed at once; opening it is enough to make the item pick up the button's
    // disabled state.
    QTimer::singleShot(0, [] { QApplication::activePopupWidget()->close(); });
    popup.ShowMenu(owner.mapToGlobal(QPoint(5, 5)));
    EXPECT_FALSE(popup.ItemEnabled("sendButton"));

    send->setEnabled(true);
    ChooseWhenShown("Send");
    EXPECT_EQ(popup.ShowMenu(owner.mapToGlobal(QPoint(5, 5))), "sendButton");
    // Pending events are processed before counting, so a press that reaches the button after
    // ShowMenu returns is still counted.
    QApplication::processEvents();
    EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace ql
