/*
 * Builds a popup menu from named actions kept in items_, with submenus in groups_ looked up by
 * group name; the empty name means the top menu. Button items also map their action to the button
 * in buttons_. ShowMenu uses that map to copy each button's enabled state before showing and to
 * post the button's press when its item is chosen. Unknown names, and a name registered twice,
 * throw std::logic_error.
 */
#include "platform/ui/popup_menu_manager.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <stdexcept>

#include "platform/ui/window_manager.h"

namespace ql {

PopupMenuManager::PopupMenuManager(QWidget* owner) : menu_(new QMenu(owner)) {
    menu_->setObjectName(QStringLiteral("popupMenu"));
}

PopupMenuManager::~PopupMenuManager() {
    // menu_ is a QPointer: if the owner has already deleted the menu, the pointer is null and the
    // delete does nothing.
    delete menu_.data();
}

QMenu* PopupMenuManager::MenuOf(const QString& group) const {
    if (group.isEmpty()) {
        return menu_;
    }
    const auto it = groups_.find(group);
    if (it == groups_.end()) {
        throw std::logic_error("no popup group named " + group.toStdString());
    }
    return it->second;
}

void PopupMenuManager::Register(const QString& name, QAction* action) {
    // Names are unique across items and groups alike, since a group registers its submenu's action
    // here too.
    if (items_.count(name) != 0) {
        throw std::logic_error("popup item added twice: " + name.toStdString());
    }
    action->setObjectName(name);
    items_[name] = action;
}

void PopupMenuManager::AddItem(const QString& name, const QString& text, const QString& group) {
    QMenu* menu = MenuOf(group);
    QAction* action = new QAction(text, menu);
    menu->addAction(action);
    Register(name, action);
}

void PopupMenuManager::AddGroup(const QString& name, const QString& text, const QString& group) {
    QMenu* parent = MenuOf(group);
    QMenu* submenu = parent->addMenu(text);
    submenu->setObjectName(name);
    Register(name, submenu->menuAction());
    groups_[name] = submenu;
}

void PopupMenuManager::AddButtonItem(QAbstractButton* button) {
    AddItem(button->objectName(), button->text());
    // AddItem has just registered the action under the button's object name, so this lookup finds
    // it.
    buttons_[items_[button->objectName()]] = button;
}

void PopupMenuManager::AddSeparator(const QString& group) {
    MenuOf(group)->addSeparator();
}

QAction* PopupMenuManager::Item(const QString& name) const {
    const auto it = items_.find(name);
    if (it == items_.end()) {
        throw std::logic_error("no popup item named " + name.toStdString());
    }
    return it->second;
}

void PopupMenuManager::SetItemText(const QString& name, const QString& text) {
    Item(name)->setText(text);
}

void PopupMenuManager::SetItemEnabled(const QString& name, bool enabled) {
    Item(name)->setEnabled(enabled);
}

void PopupMenuManager::SetItemChecked(const QString& name, bool checked) {
    QAction* action = Item(name);
    // An action that is not checkable ignores setChecked, so it is made checkable first.
    action->setCheckable(true);
    action->setChecked(checked);
}

bool PopupMenuManager::ItemEnabled(const QString& name) const {
    return Item(name)->isEnabled();
}

bool PopupMenuManager::ItemChecked(const QString& name) const {
    return Item(name)->isChecked();
}

QString PopupMenuManager::ShowMenu(const QPoint& globalPosition) {
    for (const auto& [action, button] : buttons_) {
        // The buttons' states may have changed since the menu was last shown.
        action->setEnabled(button->isEnabled());
    }
    QAction* chosen = menu_->exec(globalPosition);
    if (chosen == nullptr) {
        return QString();
    }
    const auto button = buttons_.find(chosen);
    if (button != buttons_.end()) {
        WindowManager::PostAccepted(button->second);
    }
    return chosen->objectName();
}

}  // namespace ql
