#include "passwords/clipboard_filter.h"

namespace ql {
namespace {

qsizetype LengthWithoutTrailingBlanks(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == QLatin1Char(' ')) {
        --n;
    }
    return n;
}

bool Kept(QChar c) {
    return c == QLatin1Char(' ') || (c.unicode() >= 31 && c.toUpper().unicode() <= 'Z');
}

// Removes what the filter does not keep and reduces runs of blanks to one, from the first
// character to the end of the text as it shrinks. With `stopAtNul` a NUL ends the text.
void Squeeze(QString& buffer, bool stopAtNul) {
    qsizetype i = 0;
    while (i < LengthWithoutTrailingBlanks(buffer)) {
        const QChar c = buffer[i];
        if (stopAtNul && c.isNull()) {
            buffer.truncate(i);
            break;
        }
        const bool doubledBlank =
            c == QLatin1Char(' ') && i + 1 < buffer.size() && buffer[i + 1] == QLatin1Char(' ');
        if (Kept(c) && !doubledBlank) {
            ++i;
        } else {
            buffer.remove(i, 1);
        }
    }
    buffer.truncate(LengthWithoutTrailingBlanks(buffer));
}

}  // namespace

QString FilterClipboardContents(const QString& text) {
    qsizetype begin = 0;
    while (begin < text.size() && text[begin] == QLatin1Char(' ')) {
        ++begin;
    }
    QString buffer = text.mid(begin);
    buffer.truncate(LengthWithoutTrailingBlanks(buffer));
    buffer.truncate(kClipboardFilterLimit);
    Squeeze(buffer, true);
    return buffer;
}

QString FilterBrowseClipboard(const QString& text) {
    QString buffer = text.left(LengthWithoutTrailingBlanks(text));
    buffer.truncate(kClipboardFilterLimit);
    Squeeze(buffer, false);
    return buffer;
}

}  // namespace ql
