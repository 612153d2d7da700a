/*
 * Walks a window's widgets in form order and handles tab pages and wizard-style sheets.
 * ControlsInOrder lists every non-window descendant depth first, taking a stack's pages in index
 * order. IsShownOnForm and SelectControl climb from a widget up to its window, recognising tab
 * pages through SheetOfPage. The wizard style is a dynamic property set on the sheet together with
 * hiding its tab bar.
 */
#include "core/helpers/form_controls.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

namespace ql {

namespace {

// IsWizardStyle reads this property back, giving false when it was never set.
constexpr char kWizardStyleProperty[] = "wizardStyle";

// The tab widget whose page `page` is, or nullptr.
QTabWidget* SheetOfPage(const QWidget* page) {
    // A QTabWidget keeps its pages in an internal QStackedWidget, so a page's parent is the stack
    // and the stack's parent is the sheet.
    const QWidget* stack = page->parentWidget();
    if (qobject_cast<const QStackedWidget*>(stack) == nullptr) {
        return nullptr;
    }
    return qobject_cast<QTabWidget*>(stack->parentWidget());
}

}  // namespace

namespace {

void CollectControls(QWidget& parent, QList<QWidget*>& controls) {
    QList<QWidget*> children;
    if (auto* stack = qobject_cast<QStackedWidget*>(&parent)) {
        // A stack raises its current page to the end of its children; its own order is
        // the order of its pages.
        for (int i = 0; i < stack->count(); ++i) {
            children.append(stack->widget(i));
        }
    } else {
        children = parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    }
    for (QWidget* child : children) {
        // A child that is a window of its own is skipped together with all its descendants.
        if (child->isWindow()) {
            continue;
        }
        controls.append(child);
        CollectControls(*child, controls);
    }
}

}  // namespace

QList<QWidget*> ControlsInOrder(QWidget& window) {
    QList<QWidget*> controls;
    CollectControls(window, controls);
    return controls;
}

bool IsEntryControl(const QWidget* widget) {
    if (qobject_cast<const QLineEdit*>(widget) != nullptr) {
        // The editor inside a spin or combo box is part of its owner.
        const QWidget* owner = widget->parentWidget();
        return qobject_cast<const QAbstractSpinBox*>(owner) == nullptr &&
               qobject_cast<const QComboBox*>(owner) == nullptr;
    }
    return qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// Types are tried in this order; a spin box's text includes its prefix and suffix.
QString ControlContents(const QWidget* widget) {
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return plain->toPlainText();
    if (auto* text = qobject_cast<const QTextEdit*>(widget))
        return text->toPlainText();
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return spin->text();
    return QString();
}

bool IsShownOnForm(const QWidget* widget) {
    // The climb stops below the window, so a widget whose ancestors are all shown counts as shown
    // even when the window itself is hidden.
    for (const QWidget* w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (const QTabWidget* sheet = SheetOfPage(w)) {
            // Pages that are not selected are hidden by their sheet; only a hidden
            // tab takes its page off the form.
            if (!sheet->isTabVisible(sheet->indexOf(const_cast<QWidget*>(w)))) {
                return false;
            }
            continue;
        }
        if (w->isHidden()) {
            return false;
        }
    }
    return true;
}

void SelectControl(QWidget* widget) {
    // Makes every enclosing tab page current, from the widget outward, so nested sheets all show
    // the way to it before focus is set.
    for (QWidget* w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (QTabWidget* sheet = SheetOfPage(w)) {
            sheet->setCurrentWidget(w);
        }
    }
    widget->setFocus(Qt::OtherFocusReason);
}

// Removes every ampersand and colon anywhere in the text, so "&Name:" becomes "Name" and a colon
// inside the text is removed too.
QString CleanPrompt(QString text) {
    text.remove(QLatin1Char('&'));
    text.remove(QLatin1Char(':'));
    return text;
}

void SetWizardStyle(QTabWidget* sheet, bool on) {
    sheet->setProperty(kWizardStyleProperty, on);
    // With the tab bar hidden, the user cannot switch pages; only code, such as SelectControl,
    // changes them.
    sheet->tabBar()->setVisible(!on);
}

bool IsWizardStyle(const QTabWidget* sheet) {
    return sheet->property(kWizardStyleProperty).toBool();
}

}  // namespace ql
