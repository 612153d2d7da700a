#include "platform/desktop/window_search.h"

#include <QString>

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
    for (auto& w : windows) {
        if (!w.text.empty()) {
            w.text = Clipped(w.text, kWindowTextLimit);
            w.className = Clipped(w.className, kWindowTextLimit);
            listed.push_back(std::move(w));
        }
    }
    return listed;
}

bool ShowsContents(Desktop& desktop, WindowHandle window, const QString& contents,
                   UntitledChildren untitled) {
    for (const auto& child : ListChildWindows(desktop, window, untitled)) {
        if (Upper(child.text).contains(contents)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<WindowInfo> ListTopWindows(Desktop& desktop) {
    std::vector<WindowInfo> windows = desktop.TopLevelWindows();
    std::erase_if(windows, [&desktop](const WindowInfo& w) { return desktop.IsProgramWindow(w); });
    return WithText(std::move(windows));
}

std::vector<WindowInfo> ListChildWindows(Desktop& desktop, WindowHandle parent,
                                         UntitledChildren untitled) {
    std::vector<WindowInfo> children = desktop.ChildWindows(parent);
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

WindowHandle FindTargetWindow(Desktop& desktop, std::string_view title, std::string_view contents,
                              UntitledChildren untitled) {
    const bool anyContents = IsBlank(contents);
    const QString wanted = WithoutTrailingBlanks(Upper(contents));
    for (const auto& w : ListTopWindows(desktop)) {
        if (TitleMatches(title, w.text) &&
            (anyContents || ShowsContents(desktop, w.handle, wanted, untitled))) {
            return w.handle;
        }
    }
    return 0;
}

}  // namespace ql
