/*
 * Lists top-level and child windows with their texts clipped, matches window titles against
 * patterns in upper case, and finds the window a send goes to. TargetWindowSearch collects the
 * title matches when it is built. Each Advance() then asks the Desktop for one candidate's child
 * windows and looks for the contents text among them. A reading still under way makes Advance()
 * return false. Its id stays in reading_ for the next call, and the destructor drops it if the
 * search is abandoned. FindTargetWindow polls Advance() every 5 ms until the search ends.
 */
#include "platform/desktop/window_search.h"

#include <QString>
#include <chrono>
#include <thread>

namespace ql {
namespace {

QString Upper(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUpper();
}

QString WithoutTrailingBlanks(QString s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ') {
        --n;
    }
    s.truncate(n);
    return s;
}

bool IsBlank(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

// Cuts a UTF-8 text to at most `limit` characters without splitting one.
std::string Clipped(const std::string& text, int limit) {
    // Only lead bytes are counted; continuation bytes (10xxxxxx) are skipped. The cut falls before
    // lead byte number limit+1. With limit 2, "aéb" gives "aé".
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80 && count++ == limit) {
            return text.substr(0, i);
        }
    }
    return text;
}

std::vector<WindowInfo> WithText(std::vector<WindowInfo> windows) {
    std::vector<WindowInfo> listed;
    // Only windows with a non-empty text are kept. Both their text and their class are clipped.
    for (auto& w : windows) {
        if (!w.text.empty()) {
            w.text = Clipped(w.text, kWindowTextLimit);
            w.className = Clipped(w.className, kWindowTextLimit);
            listed.push_back(std::move(w));
        }
    }
    return listed;
}

}  // namespace

std::vector<WindowInfo> ListTopWindows(Desktop& desktop) {
    std::vector<WindowInfo> windows = desktop.TopLevelWindows();
    // The program's own windows are removed before the text filter, so no list or search ever
    // offers them.
    std::erase_if(windows, [&desktop](const WindowInfo& w) { return desktop.IsProgramWindow(w); });
    return WithText(std::move(windows));
}

std::vector<WindowInfo> ListChildWindows(std::vector<WindowInfo> children,
                                         UntitledChildren untitled) {
    // The "<>" text is filled in before WithText runs, which would otherwise drop these untitled
    // children.
    if (untitled == UntitledChildren::ShownAsBrackets) {
        for (auto& child : children) {
            if (child.text.empty()) {
                child.text = kUntitledChildText;
            }
        }
    }
    return WithText(std::move(children));
}

bool TitleMatches(std::string_view pattern, std::string_view text) {
    const QString p = Upper(pattern);
    const QString t = Upper(text);
    // This check comes before the equality test, so a pattern "*" fails even against a window
    // titled "*".
    if (WithoutTrailingBlanks(p) == u"*") {
        return false;
    }
    if (WithoutTrailingBlanks(p) == WithoutTrailingBlanks(t)) {
        return true;
    }
    const qsizetype star = p.indexOf(u'*');
    if (star < 0) {
        return false;
    }
    if (star == 0) {
        const QString word = WithoutTrailingBlanks(p.mid(1));
        return !word.isEmpty() && t.contains(word);
    }
    // The prefix keeps any blanks before '*', and the text is not trimmed. "NOTE*" matches
    // "NOTEPAD".
    return t.startsWith(p.left(star));
}

WindowHandle FindWindowByTitle(Desktop& desktop, std::string_view pattern) {
    if (pattern.starts_with('~')) {
        pattern.remove_prefix(1);
    }
    for (const auto& w : ListTopWindows(desktop)) {
        if (TitleMatches(pattern, w.text)) {
            return w.handle;
        }
    }
    return 0;
}

TargetWindowSearch::TargetWindowSearch(Desktop& desktop, std::string_view title,
                                       std::string_view contents, UntitledChildren untitled)
    : desktop_(desktop),
      contents_(IsBlank(contents) ? std::string()
                                  : WithoutTrailingBlanks(Upper(contents)).toStdString()),
      untitled_(untitled) {
    // Candidates keep ListTopWindows' order, so the top-most match is read first.
    for (const auto& w : ListTopWindows(desktop)) {
        if (TitleMatches(title, w.text)) {
            candidates_.push_back(w.handle);
        }
    }
}

TargetWindowSearch::~TargetWindowSearch() {
    // A nonzero reading_ is a request that was started but never taken.
    if (reading_ != 0) {
        desktop_.DropReading(reading_);
    }
}

bool TargetWindowSearch::Advance() {
    while (!ended_) {
        // A blank contents text ends the search at once with the first candidate. Running out of
        // candidates ends it with none.
        if (contents_.empty() || next_ == candidates_.size()) {
            ended_ = true;
            found_ = contents_.empty() && !candidates_.empty() ? candidates_.front() : 0;
            // NoAnswer outranks Unreadable, which outranks NoWindow, across all the candidates
            // that were read.
            outcome_ = found_ != 0   ? Outcome::Found
                       : noAnswer_   ? Outcome::NoAnswer
                       : unreadable_ ? Outcome::Unreadable
                                     : Outcome::NoWindow;
            break;
        }
        // A new reading starts only when none is pending. A pending one is resumed on the next
        // call.
        if (reading_ == 0) {
            reading_ = desktop_.StartReadingChildWindows(candidates_[next_]);
        }
        std::optional<ChildWindowsReading> reading = desktop_.TakeChildWindows(reading_);
        if (!reading) {
            return false;
        }
        // The taken reading is cleared so that the next candidate starts its own and the
        // destructor drops nothing.
        reading_ = 0;
        noAnswer_ = noAnswer_ || reading->outcome == ChildWindowsReading::Outcome::NoAnswer;
        unreadable_ = unreadable_ || reading->outcome == ChildWindowsReading::Outcome::Unreadable;
        const QString wanted = QString::fromStdString(contents_);
        for (const auto& child : ListChildWindows(std::move(reading->windows), untitled_)) {
            // wanted is already upper case and trimmed, so only the child's text needs
            // upper-casing.
            if (Upper(child.text).contains(wanted)) {
                ended_ = true;
                found_ = candidates_[next_];
                outcome_ = Outcome::Found;
                return true;
            }
        }
        // No child matched, so the search moves on to the next candidate.
        ++next_;
    }
    return true;
}

WindowHandle FindTargetWindow(Desktop& desktop, std::string_view title, std::string_view contents,
                              UntitledChildren untitled) {
    TargetWindowSearch search(desktop, title, contents, untitled);
    while (!search.Advance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return search.Found();
}

}  // namespace ql
