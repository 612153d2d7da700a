#pragma once

#include <QString>

namespace ql {

// The text without its trailing blanks and line ends: the padding of a field or a title, never
// part of the value.
inline QString ClipRight(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace()) {
        --end;
    }
    text.truncate(end);
    return text;
}

}  // namespace ql
