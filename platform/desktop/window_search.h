#pragma once

#include <string_view>
#include <vector>

#include "platform/desktop/desktop.h"

namespace ql {

// The longest window text the lists keep, in characters.
inline constexpr int kWindowTextLimit = 254;

// Top-level windows in the system's top-to-bottom order, each with its text (cut to
// kWindowTextLimit characters), handle and class. Windows without text and the program's own
// (Desktop::IsProgramWindow) are left out, so that no list offers them and no search finds them.
std::vector<WindowInfo> ListTopWindows(Desktop& desktop);

// What becomes of child windows without text: the main program leaves them out of its
// lists; the tray monitor lists them with the text "<>", so a confirm text "<>" can ask for a
// window that has such a child.
enum class UntitledChildren { LeftOut, ShownAsBrackets };
inline constexpr char kUntitledChildText[] = "<>";

// The windows inside `parent`, under the same rules as ListTopWindows except as `untitled`
// says.
std::vector<WindowInfo> ListChildWindows(Desktop& desktop, WindowHandle parent,
                                         UntitledChildren untitled = UntitledChildren::LeftOut);

// Whether a window text matches a title pattern, both compared in upper case:
// - without '*', pattern and text must be equal (trailing blanks ignored);
// - "*word" matches every text that contains "word" (trailing blanks of the word ignored);
// - "word*rest" matches every text that begins with "word" (what follows '*' is not compared).
// A pattern that is only "*" matches nothing: it names no window at all.
bool TitleMatches(std::string_view pattern, std::string_view text);

// The first top-level window, top-most first, whose title matches `pattern`; a leading '~' is
// dropped from the pattern. 0 when none matches.
WindowHandle FindWindowByTitle(Desktop& desktop, std::string_view pattern);

// The window a send goes to: the first top-level window whose title matches `title` (a leading
// '~' is compared as part of the pattern) and, unless `contents` is blank, one of whose child
// windows shows a text containing `contents` (upper case, trailing blanks ignored). 0 when no
// window qualifies; the caller then reports the window missing rather than typing anywhere else.
// Children are listed as `untitled` says.
WindowHandle FindTargetWindow(Desktop& desktop, std::string_view title, std::string_view contents,
                              UntitledChildren untitled = UntitledChildren::LeftOut);

}  // namespace ql
