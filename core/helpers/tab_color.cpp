/*
 * Colors the tab rows of every sheet in a window and, if asked, the controls placed directly on
 * tab pages. Init records the colors, the sheets and those controls, and Refresh applies them: a
 * style sheet for tab backgrounds and weight, a text color for each tab, and a palette for each
 * page control depending on whether its page is current. The colors follow the current tab at the
 * moment Refresh runs, so it has to run again after the tab changes. Init calls Kill first so that
 * repeated calls do not add sheets twice.
 */
#include "core/helpers/tab_color.h"

#include <QFont>
#include <QPalette>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <optional>

#include "core/helpers/form_controls.h"
#include "platform/ui/window_color.h"

namespace ql {

void TabColorClass::Init(QWidget& window, int32_t selectedTabColor, int32_t selectedTextColor,
                         bool boldSelected, bool includeChildren, bool noWizard,
                         int32_t unselectedTextColor, int32_t unselectedTabColor) {
    Kill();
    window_ = &window;
    // A color that comes out invalid is left unapplied by TabRowStyle and ColorChild.
    selectedTab_ = ColorFromValue(selectedTabColor);
    selectedText_ = ColorFromValue(selectedTextColor);
    unselectedTab_ = ColorFromValue(unselectedTabColor);
    unselectedText_ = ColorFromValue(unselectedTextColor);
    boldSelected_ = boldSelected;
    includeChildren_ = includeChildren;
    noWizard_ = noWizard;

    for (QWidget* control : ControlsInOrder(window)) {
        if (auto* sheet = qobject_cast<QTabWidget*>(control)) {
            sheets_.push_back(sheet);
            continue;
        }
        if (!includeChildren_) {
            continue;
        }
        // A control directly on a tab page: page -> stack -> sheet.
        QWidget* page = control->parentWidget();
        QWidget* stack = page != nullptr ? page->parentWidget() : nullptr;
        auto* sheet = stack != nullptr ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (sheet != nullptr && qobject_cast<QStackedWidget*>(stack) != nullptr) {
            children_.push_back({control, page, sheet});
        }
    }
}

QString TabColorClass::TabRowStyle() const {
    // A state with neither a valid fill nor a weight adds no rule at all, so no empty rule is
    // written.
    auto rule = [](const char* state, const QColor& fill, std::optional<int> weight) {
        QString body;
        if (fill.isValid()) {
            body += QStringLiteral("background: %1; ").arg(fill.name());
        }
        if (weight) {
            body += QStringLiteral("font-weight: %1; ").arg(*weight);
        }
        return body.isEmpty() ? QString()
                              : QStringLiteral("QTabBar::tab:%1 { %2}\n").arg(state, body);
    };
    const std::optional<int> selectedWeight =
        boldSelected_ ? std::optional<int>(QFont::Bold) : std::nullopt;
    // When the selected tab is bold, the other tabs are set to normal weight explicitly, so only
    // the selected one shows bold.
    const std::optional<int> otherWeight =
        boldSelected_ ? std::optional<int>(QFont::Normal) : std::nullopt;
    return rule("selected", selectedTab_, selectedWeight) +
           rule("!selected", unselectedTab_, otherWeight);
}

void TabColorClass::Refresh() {
    if (sheets_.empty()) {
        // Returns at once when Init found no sheet, which also covers the state after Kill.
        return;
    }
    const QString style = TabRowStyle();
    for (QTabWidget* sheet : sheets_) {
        // With noWizard set, sheets in wizard style keep their current look.
        if (noWizard_ && IsWizardStyle(sheet)) {
            continue;
        }
        QTabBar* bar = sheet->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            // Each tab's text color follows the current index at the time Refresh runs.
            const QColor& text = i == sheet->currentIndex() ? selectedText_ : unselectedText_;
            bar->setTabTextColor(i, text);
        }
        bar->setStyleSheet(style);
        bar->update();
    }
    for (const Child& child : children_) {
        if (noWizard_ && IsWizardStyle(child.sheet)) {
            continue;
        }
        // A page control takes the selected colors when its page is the sheet's current page.
        ColorChild(child, child.sheet->currentWidget() == child.page);
    }
    window_->update();
}

void TabColorClass::ColorChild(const Child& child, bool selected) {
    const QColor& fill = selected ? selectedTab_ : unselectedTab_;
    const QColor& text = selected ? selectedText_ : unselectedText_;
    QPalette palette = child.control->palette();
    if (fill.isValid()) {
        palette.setColor(QPalette::Window, fill);
        // Auto fill is turned on so that the Window color is actually painted behind the control.
        child.control->setAutoFillBackground(true);
    }
    if (text.isValid()) {
        palette.setColor(QPalette::WindowText, text);
        // Setting both WindowText and ButtonText lets labels and buttons alike show the text
        // color.
        palette.setColor(QPalette::ButtonText, text);
    }
    child.control->setPalette(palette);
}

void TabColorClass::Kill() {
    sheets_.clear();
    children_.clear();
}

}  // namespace ql
