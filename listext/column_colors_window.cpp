/*
 * Shows a column's four colours as drop lists of the named colours and reports every change at
 * once, passing all four values to the apply callback. colors_ holds the current values;
 * ShowColors copies them into the lists, and choosing from a list or pressing Reset updates
 * colors_ before calling apply. Initialize must run before the event handlers, because it creates
 * the lists they compare against.
 */
#include "listext/column_colors_window.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "listext/color_names.h"

namespace ql {

namespace {

// Object names of the drop lists, in the order of Colors.
const char* const kListNames[] = {"normalText", "normalBackground", "selectedText",
                                  "selectedBackground"};

}  // namespace

ColumnColorsWindow::ColumnColorsWindow(const QString& description, const Colors& colors,
                                       const QFont& font, const QPoint& position,
                                       std::function<void(const Colors&)> apply, QWidget* parent)
    : WindowManager(QStringLiteral("EditColumnColors"), parent),
      description_(description),
      colors_(colors),
      font_(font),
      position_(position),
      apply_(std::move(apply)) {}

int ColumnColorsWindow::Initialize() {
    WindowManager::Initialize();
    setFont(font_);
    setWindowTitle(QStringLiteral("Colors for Column: ") + description_.trimmed());
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Normal"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Selected"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Background"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Text"), this), 2, 0);
    // Every list holds the whole table in table order, None included, so a list's items line up
    // with NamedColors().
    for (size_t i = 0; i < lists_.size(); ++i) {
        auto* list = new QComboBox(this);
        list->setObjectName(QLatin1String(kListNames[i]));
        for (const NamedColor& color : NamedColors()) {
            list->addItem(QLatin1String(color.name));
        }
        lists_[i] = list;
    }
    // Placed by row rather than by index: backgrounds on row 1 and text on row 2, so index 1 (nbg)
    // and 3 (sbg) go on row 1 and index 0 (nfg) and 2 (sfg) on row 2.
    grid->addWidget(lists_[1], 1, 1);
    grid->addWidget(lists_[3], 1, 2);
    grid->addWidget(lists_[0], 2, 1);
    grid->addWidget(lists_[2], 2, 2);
    auto* reset = new QPushButton(QStringLiteral("&Reset"), this);
    reset->setObjectName(QStringLiteral("reset"));
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    SetCloseButton(ok, kRequestCompleted);
    grid->addWidget(reset, 3, 1);
    grid->addWidget(ok, 3, 2);
    ShowColors();
    move(position_);
    return 0;
}

void ColumnColorsWindow::ShowColors() {
    for (size_t i = 0; i < lists_.size(); ++i) {
        const QString name = NameOfColor(colors_[i]);
        // A colour that has no name leaves its list unset.
        lists_[i]->setCurrentIndex(name.isEmpty() ? -1 : lists_[i]->findText(name));
    }
}

bool ColumnColorsWindow::HandleFieldEvent(QWidget* control, QEvent* event) {
    // Tabbing into a drop list opens it at its current colour.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Only focus arriving by Tab or Shift+Tab opens the list; a click or other focus change
        // leaves it closed. The event goes on to the base handler in every case.
        const bool entered = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        for (QComboBox* list : lists_) {
            if (list == control && entered) {
                list->showPopup();
            }
        }
    }
    return WindowManager::HandleFieldEvent(control, event);
}

void ColumnColorsWindow::HandleAcceptedControl(QWidget* control) {
    for (size_t i = 0; i < lists_.size(); ++i) {
        // A list with no selection (index -1) is not applied and falls through to the base
        // handler.
        if (control == lists_[i] && lists_[i]->currentIndex() >= 0) {
            colors_[i] = ColorFromName(lists_[i]->currentText());
            apply_(colors_);
            return;
        }
    }
    if (control->objectName() == QLatin1String("reset")) {
        // Reset sets all four to -1, shown as None, redisplays them and reports them; the window
        // stays open.
        colors_.fill(-1);
        ShowColors();
        apply_(colors_);
        return;
    }
    WindowManager::HandleAcceptedControl(control);
}

}  // namespace ql
