#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

#include "platform/ui/help.h"
#include "platform/ui/help_window.h"

namespace ql::testing {

// The page the help window shows, empty when none is open. The help window is closed, so that
// the next case starts without it.
inline QString TakeHelpPageShown() {
    HelpWindow* help = OpenHelpWindow();
    if (help == nullptr || !help->isVisible()) {
        return {};
    }
    const QString page = help->CurrentPage();
    help->close();
    return page;
}

// Presses F1 in `window` as a user does, with the window active, in the control that has the
// focus; answers the page the help window then shows (closing it), empty when none opened.
inline QString HelpPageAfterF1(QWidget* window) {
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        return QStringLiteral("(the window did not become active)");
    }
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr && focus->window() == window ? focus : window, Qt::Key_F1);
    return TakeHelpPageShown();
}

}  // namespace ql::testing
