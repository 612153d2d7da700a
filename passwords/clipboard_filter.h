#pragma once

#include <QString>

namespace ql {

// The longest text the clipboard filter works on, in characters.
inline constexpr qsizetype kClipboardFilterLimit = 10000;

// "Filter Clipboard Contents": the text without its leading and trailing blanks (cut to
// kClipboardFilterLimit), ended at its first NUL, keeping only blanks and the characters from
// CHR(31) up whose upper-case form is not above 'Z' (letters, digits and the common
// punctuation), with every run of blanks reduced to one.
QString FilterClipboardContents(const QString& text);

// The password browse's "Filter Clipboard": the same filter on the text without its trailing
// blanks (cut to kClipboardFilterLimit), keeping leading blanks (a run of them becomes one)
// and dropping a NUL like any other control character instead of ending the text there.
QString FilterBrowseClipboard(const QString& text);

}  // namespace ql
