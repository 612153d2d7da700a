#pragma once

#include <QList>
#include <QString>

class QWidget;
class QTabWidget;

namespace ql {

// How the window helpers see a form's controls.

// Every widget of the window in creation order, depth first (the order the controls
// were laid out, each prompt before the entry it labels).
QList<QWidget*> ControlsInOrder(QWidget& window);

// Entries, text boxes, combo and spin boxes: the controls whose contents a user types.
bool IsEntryControl(const QWidget* widget);

// The text a control holds, for the "is it empty" checks.
QString ControlContents(const QWidget* widget);

// Whether the control is part of the visible form: neither it nor a container around it
// is hidden and it does not sit on a hidden tab. A control on a tab that merely is not
// the selected one still counts.
bool IsShownOnForm(const QWidget* widget);

// Brings the control into view (selecting the tabs around it) and gives it the focus.
void SelectControl(QWidget* widget);

// A prompt's text without its mnemonic marks and colons: "&Name:" -> "Name".
QString CleanPrompt(QString text);

// A sheet in wizard style shows no tab row; its pages are changed by the program.
void SetWizardStyle(QTabWidget* sheet, bool on);
bool IsWizardStyle(const QTabWidget* sheet);

}  // namespace ql
