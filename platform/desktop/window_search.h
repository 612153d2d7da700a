#pragma once

#include <string>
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

// The windows a reading found inside a window (ChildWindowsReading::windows), under the same
// rules as ListTopWindows except as `untitled` says.
std::vector<WindowInfo> ListChildWindows(std::vector<WindowInfo> children,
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

// The search for the window a send goes to: the first top-level window whose title matches
// `title` (a leading '~' is compared as part of the pattern) and, unless `contents` is blank,
// one of whose child windows shows a text containing `contents` (upper case, trailing blanks
// ignored). Candidates are read one after the other, top-most first, and Advance() goes as far
// as it can without waiting for another application, so that the caller's thread never waits
// on one: it calls again a moment later until the search has ended.
class TargetWindowSearch {
  public:
    enum class Outcome {
        Found,
        NoWindow,    // no window has the title, or none of them shows the contents
        NoAnswer,    // none shows the contents, and one of them did not answer when asked
        Unreadable,  // none shows the contents, and this desktop cannot read controls at all
    };
    // Children are listed as `untitled` says.
    TargetWindowSearch(Desktop& desktop, std::string_view title, std::string_view contents,
                       UntitledChildren untitled = UntitledChildren::LeftOut);
    ~TargetWindowSearch();
    TargetWindowSearch(const TargetWindowSearch&) = delete;
    TargetWindowSearch& operator=(const TargetWindowSearch&) = delete;

    // Goes on with the search; true once it has ended.
    bool Advance();
    // Once ended: the window found (0 for none) and why none was.
    WindowHandle Found() const { return found_; }
    Outcome Result() const { return outcome_; }

  private:
    Desktop& desktop_;
    std::string contents_;  // upper case, no trailing blanks; empty for any
    UntitledChildren untitled_;
    std::vector<WindowHandle> candidates_;
    size_t next_ = 0;
    ReadingId reading_ = 0;
    bool ended_ = false;
    bool noAnswer_ = false;
    bool unreadable_ = false;
    WindowHandle found_ = 0;
    Outcome outcome_ = Outcome::NoWindow;
};

// The target search run to its end, for callers that may wait: 0 when no window qualifies; the
// caller then reports the window missing rather than typing anywhere else. Only a search with a
// contents text waits, on the applications whose controls it reads.
WindowHandle FindTargetWindow(Desktop& desktop, std::string_view title, std::string_view contents,
                              UntitledChildren untitled = UntitledChildren::LeftOut);

}  // namespace ql
