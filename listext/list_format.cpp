/*
 * Converts a list's column layouts to FORMAT text and back. BuildFormat appends each column's
 * parts in one fixed order and always writes its field number. ParseListFormat hands the text to
 * FormatScanner, which keeps one read position and reads column groups until the text ends. The
 * first problem it meets is kept together with that position, and the whole parse then gives
 * nothing. Columns read without a field number are numbered from a running counter.
 */
#include "listext/list_format.h"

namespace ql {

namespace {

// -1 becomes an empty slot, which the scanner reads back by leaving that colour untouched.
QString ColourText(int32_t colour) {
    return colour == -1 ? QString() : QString::number(colour);
}

bool IsJustification(QChar c) {
    return c == u'L' || c == u'R' || c == u'C' || c == u'D';
}

class FormatScanner {
  public:
    explicit FormatScanner(const QString& text) : text_(text) {}

    // Reads group after group. Each ReadColumn stops at the digit that starts the next width, so
    // no separator between columns is needed.
    std::optional<std::vector<ColumnLayout>> Scan(QString* error) {
        std::vector<ColumnLayout> columns;
        int nextField = 1;
        while (pos_ < text_.size()) {
            ColumnLayout column;
            bool explicitField = false;
            if (!ReadColumn(column, explicitField)) {
                if (error != nullptr) {
                    *error = QStringLiteral("not a list format at character %1: %2")
                                 .arg(pos_ + 1)
                                 .arg(problem_);
                }
                return std::nullopt;
            }
            if (!explicitField) {
                column.qnos = nextField;
            }
            // The counter skips the fields a column carries besides its own. A column at field 1
            // with "*" sends the next one to 6, and one at an explicit #3# with "I" sends it to 5.
            nextField = column.qnos + 1 + (column.colors ? 4 : 0) + (column.iconx ? 1 : 0);
            columns.push_back(column);
        }
        if (columns.empty()) {
            if (error != nullptr) {
                *error = QStringLiteral("an empty list format");
            }
            return std::nullopt;
        }
        return columns;
    }

  private:
    bool Fail(const QString& problem) {
        problem_ = problem;
        return false;
    }

    bool AtDigit() const { return pos_ < text_.size() && text_[pos_].isDigit(); }

    // Builds the value in 64 bits and fails as soon as it passes 2147483647, so "-2147483648" is
    // rejected too. A lone "-" fails as a missing number.
    bool ReadNumber(int& value) {
        bool negative = false;
        if (pos_ < text_.size() && text_[pos_] == u'-') {
            negative = true;
            ++pos_;
        }
        if (!AtDigit()) {
            return Fail(QStringLiteral("a number is missing"));
        }
        qint64 number = 0;
        while (AtDigit()) {
            number = number * 10 + text_[pos_].digitValue();
            if (number > 0x7fffffff) {
                return Fail(QStringLiteral("a number is too large"));
            }
            ++pos_;
        }
        value = int(negative ? -number : number);
        return true;
    }

    bool Expect(QChar c) {
        if (pos_ >= text_.size() || text_[pos_] != c) {
            return Fail(QStringLiteral("'%1' is missing").arg(c));
        }
        ++pos_;
        return true;
    }

    // The offset is optional. Without "(" the field keeps its value and nothing is read.
    bool ReadOffset(int& offset) {
        if (pos_ < text_.size() && text_[pos_] == u'(') {
            ++pos_;
            return ReadNumber(offset) && Expect(u')');
        }
        return true;
    }

    // Reads up to the single "~" that closes the header; the caller has already read the opening
    // one. "~~" stands for one tilde, so "a~~b~" yields "a~b".
    bool ReadHeader(QString& header) {
        for (;;) {
            if (pos_ >= text_.size()) {
                return Fail(QStringLiteral("a header is not closed"));
            }
            const QChar c = text_[pos_++];
            if (c != u'~') {
                header.append(c);
            } else if (pos_ < text_.size() && text_[pos_] == u'~') {
                header.append(c);
                ++pos_;
            } else {
                return true;
            }
        }
    }

    // Called after "E". Each of the four slots may be empty, which keeps its value, so "(5,,7,)"
    // sets only nfg and sfg.
    bool ReadColours(ColumnLayout& column) {
        if (!Expect(u'(')) {
            return false;
        }
        int32_t* values[] = {&column.nfg, &column.nbg, &column.sfg, &column.sbg};
        for (int i = 0; i < 4; ++i) {
            if (i > 0 && !Expect(u',')) {
                return false;
            }
            const QChar c = pos_ < text_.size() ? text_[pos_] : QChar();
            if (c != u',' && c != u')') {
                int value = 0;
                if (!ReadNumber(value)) {
                    return false;
                }
                *values[i] = value;
            }
        }
        return Expect(u')');
    }

    // The first justification before the header is the data one, and any after the header is the
    // header one; a second one before the header fails. Digits end the group except where a branch
    // reads them itself (offsets, pictures, field numbers, colours), so "10L~A~L@S5@20R..." splits
    // just before "20".
    bool ReadColumn(ColumnLayout& column, bool& explicitField) {
        if (!AtDigit()) {
            return Fail(QStringLiteral("a column does not start with its width"));
        }
        if (!ReadNumber(column.widthDlu)) {
            return false;
        }
        bool headerSeen = false;
        bool dataJustSeen = false;
        while (pos_ < text_.size() && !AtDigit()) {
            const QChar c = text_[pos_++];
            if (IsJustification(c)) {
                if (!headerSeen && !dataJustSeen) {
                    column.fjust = c;
                    dataJustSeen = true;
                    if (!ReadOffset(column.foffset)) {
                        return false;
                    }
                } else if (headerSeen) {
                    column.hjust = c;
                    if (!ReadOffset(column.hoffset)) {
                        return false;
                    }
                } else {
                    return Fail(QStringLiteral("a second data justification"));
                }
            } else if (c == u'*') {
                column.colors = true;
            } else if (c == u'I') {
                column.iconx = true;
            } else if (c == u'F') {
                column.fixed = true;
            } else if (c == u'_') {
                column.uline = true;
            } else if (c == u'M') {
                column.resize = true;
            } else if (c == u'|') {
                column.border = true;
            } else if (c == u'~') {
                if (headerSeen) {
                    return Fail(QStringLiteral("a second header"));
                }
                headerSeen = true;
                if (!ReadHeader(column.header)) {
                    return false;
                }
            } else if (c == u'@') {
                // Keeps the opening "@" with the picture but not the closing one, which
                // BuildFormat adds back.
                const qsizetype end = text_.indexOf(u'@', pos_);
                if (end < 0) {
                    return Fail(QStringLiteral("a picture is not closed"));
                }
                column.picture = u'@' + text_.mid(pos_, end - pos_);
                pos_ = end + 1;
            } else if (c == u'#') {
                if (!ReadNumber(column.qnos) || !Expect(u'#')) {
                    return false;
                }
                if (column.qnos < 1) {
                    return Fail(QStringLiteral("a field number below 1"));
                }
                explicitField = true;
            } else if (c == u'E') {
                if (!ReadColours(column)) {
                    return false;
                }
            } else {
                // Steps back so that the reported position is that of the unexpected character.
                --pos_;
                return Fail(QStringLiteral("unexpected '%1'").arg(c));
            }
        }
        return true;
    }

    // Held by reference. The scanner lives only within ParseListFormat's single expression, while
    // the caller's text is alive.
    const QString& text_;
    qsizetype pos_ = 0;
    QString problem_;
};

}  // namespace

// Trailing spaces of a header are dropped and each "~" in it is doubled. A column of width 512,
// data justification L with offset 1, resize and border, header "Service ", header justification
// L(1), picture "s30" and field 1 gives "512L(1)M|~Service~L(1)@s30@#1#".
QString BuildFormat(const std::vector<ColumnLayout>& columns) {
    QString format;
    for (const ColumnLayout& c : columns) {
        format += QString::number(c.widthDlu);
        format += c.fjust;
        if (c.foffset != 0) {
            format += u'(' + QString::number(c.foffset) + u')';
        }
        if (c.colors) {
            format += u'*';
        }
        if (c.iconx) {
            format += u'I';
        }
        if (c.fixed) {
            format += u'F';
        }
        if (c.uline) {
            format += u'_';
        }
        if (c.resize) {
            format += u'M';
        }
        if (c.border) {
            format += u'|';
        }
        QString header = c.header;
        while (header.endsWith(u' ')) {
            header.chop(1);
        }
        format += u'~' + header.replace(QStringLiteral("~"), QStringLiteral("~~")) + u'~';
        format += c.hjust;
        if (c.hoffset != 0) {
            format += u'(' + QString::number(c.hoffset) + u')';
        }
        // A picture is trimmed and given a leading "@" when it lacks one.
        QString picture = c.picture.trimmed();
        if (picture.isEmpty()) {
            picture = QStringLiteral("@S20");
        } else if (!picture.startsWith(u'@')) {
            picture.prepend(u'@');
        }
        format += picture + u'@';
        format += u'#' + QString::number(c.qnos) + u'#';
        // The colour part appears only when some colour is not -1. With only nbg set to 5, it
        // reads "E(,5,,)".
        if (c.nfg != -1 || c.nbg != -1 || c.sfg != -1 || c.sbg != -1) {
            format += QStringLiteral("E(%1,%2,%3,%4)")
                          .arg(ColourText(c.nfg), ColourText(c.nbg), ColourText(c.sfg),
                               ColourText(c.sbg));
        }
    }
    return format;
}

std::optional<std::vector<ColumnLayout>> ParseListFormat(const QString& format, QString* error) {
    return FormatScanner(format).Scan(error);
}

}  // namespace ql
