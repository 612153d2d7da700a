#pragma once

#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace ql {

// Fields are stored as UTF-8 in a fixed number of bytes: a letter of another alphabet takes
// two to four of them. An entry limited here accepts only what its field keeps whole, so
// nothing typed is cut later without a word.
bool FitsStoredSize(const QString& text, int bytes);
// The longest start of the text that fits, for texts shown in such an entry.
QString LeftToStoredSize(const QString& text, int bytes);

// Typing, pasting or dropping that would make the text longer than `bytes` is refused.
void LimitToStoredSize(QLineEdit& entry, int bytes);
void LimitToStoredSize(QPlainTextEdit& entry, int bytes);

// Puts a whole text in place of an entry's text as the user's own paste would; false (the
// entry unchanged) when it does not fit a limited entry.
bool ReplaceIfFits(QLineEdit& entry, const QString& text);
bool ReplaceIfFits(QPlainTextEdit& entry, const QString& text);

// A window title as a title field of `bytes` keeps it: whole when it fits, else its longest
// start that fits with "*" after it, a pattern that still finds the window (a title cut short
// would find none).
QString TitleThatFits(const QString& title, int bytes);
// A title picked from the list of a limited title entry is kept so.
void FitPickedTitles(QComboBox& titles, int bytes);

// Puts a file name the user chose in a dialog into a limited entry. A name longer than the
// field is told ("Name Too Long") and the entry keeps its text; false then.
bool TakeChosenName(QLineEdit& entry, const QString& name);

}  // namespace ql
