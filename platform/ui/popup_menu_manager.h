#pragma once

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <map>

class QAbstractButton;
class QAction;
class QWidget;

namespace ql {

// A popup menu of named items. Items are actions, never parsed from a menu string, so a
// label taken from a record ("a|b", "-x", "~y") is shown as written and cannot add,
// split or disable items.
class PopupMenuManager {
  public:
    explicit PopupMenuManager(QWidget* owner);
    ~PopupMenuManager();
    PopupMenuManager(const PopupMenuManager&) = delete;
    PopupMenuManager& operator=(const PopupMenuManager&) = delete;

    // Adds an item, at the top level or to a group added before; the text may carry a
    // '&' mnemonic.
    void AddItem(const QString& name, const QString& text, const QString& group = {});
    // Adds a group: a submenu whose items name it as their group.
    void AddGroup(const QString& name, const QString& text, const QString& group = {});
    // Adds an item that presses the button when chosen and is enabled while the button
    // is, named as the button's object name and labelled with its text.
    void AddButtonItem(QAbstractButton* button);
    void AddSeparator(const QString& group = {});

    void SetItemText(const QString& name, const QString& text);
    void SetItemEnabled(const QString& name, bool enabled);
    void SetItemChecked(const QString& name, bool checked);
    bool ItemEnabled(const QString& name) const;
    bool ItemChecked(const QString& name) const;

    // Shows the menu at a global position and returns the chosen item's name, or an empty
    // name when the menu was dismissed. A button item's button is pressed (posted).
    QString ShowMenu(const QPoint& globalPosition);

    QMenu* Menu() const { return menu_; }

  private:
    QAction* Item(const QString& name) const;
    QMenu* MenuOf(const QString& group) const;
    void Register(const QString& name, QAction* action);

    QPointer<QMenu> menu_;
    std::map<QString, QAction*> items_;
    std::map<QString, QMenu*> groups_;
    std::map<QAction*, QAbstractButton*> buttons_;
};

}  // namespace ql
