/*
 * Builds the bytes of a list export in memory, one line at a time, as either a delimited text file
 * or a single-table HTML page. The constructor writes the opening lines, AddHeader and AddRow add
 * one line each, and Finish closes the page or writes the row count into the text file's first
 * line. Finish should run once, after the last row. The free functions make cell values fit one
 * text field and quote them.
 */
#include "listext/list_export.h"

namespace ql {

namespace {

// A cell value keeps at most this many characters once its leading blanks are skipped.
constexpr int kMaxCell = 255;
constexpr char kRecordsPrefix[] = "# Records=";
constexpr char kEndOfLine[] = "\r\n";
// Written as is, without escaping; TableRow uses it only for an empty cell.
const QString kEmptyCell = QStringLiteral("&nbsp");

QString ClipRightBlanks(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ') {
        --end;
    }
    text.truncate(end);
    return text;
}

// A value that spans lines would split its record over several lines of the text file,
// and the count in the first line would no longer be the number of data lines.
QString OnOneLine(QString value) {
    // CR LF is replaced before the single characters, so a Windows line break gives one blank
    // rather than two.
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

}  // namespace

QString ExportCellValue(const QString& shown) {
    // "  abc  " gives start 2, mid(2, 255) gives "abc  ", and the clip leaves "abc".
    qsizetype start = 0;
    while (start < shown.size() && shown[start] == u' ') {
        ++start;
    }
    return ClipRightBlanks(shown.mid(start, kMaxCell));
}

QString QuoteExportValue(const QString& value, QChar separator) {
    // The double-quote test comes first, so a value holding both a quote and the separator is
    // wrapped in single quotes: `a,"b"` with ',' becomes `'a,"b"'`.
    if (value.contains(u'"')) {
        return u'\'' + value + u'\'';
    }
    if (value.contains(separator)) {
        return u'"' + value + u'"';
    }
    return value;
}

ListExportBuilder::ListExportBuilder(Kind kind, QChar separator, const QString& title)
    : kind_(kind), separator_(separator) {
    // "0000000" reserves seven bytes right after the prefix; Finish overwrites them in place.
    if (kind_ == Kind::Text) {
        // The count is put in place when the file is finished.
        Line(QLatin1String(kRecordsPrefix) + QStringLiteral("0000000"));
        return;
    }
    // The title loses its trailing blanks before it is escaped; the clipped text serves as both
    // the page title and the H1 heading.
    const QString clipped = ClipRightBlanks(title).toHtmlEscaped();
    Line(QStringLiteral("<HTML>"));
    Line(QStringLiteral("<HEAD><TITLE>") + clipped + QStringLiteral("</TITLE></HEAD>"));
    Line(QStringLiteral("<H1>") + clipped + QStringLiteral("</H1><P>"));
    Line(QStringLiteral("<TABLE BORDER=2>"));
}

void ListExportBuilder::Line(const QString& text) {
    // Each line is appended as UTF-8 and ended with CR LF, whatever the kind.
    bytes_ += text.toUtf8();
    bytes_ += kEndOfLine;
}

QString ListExportBuilder::TableRow(const QStringList& cells) const {
    QString row = QStringLiteral("<TR> ");
    for (const QString& cell : cells) {
        row += QStringLiteral("<TD>") + (cell.isEmpty() ? kEmptyCell : cell.toHtmlEscaped()) +
               QStringLiteral("</TD> ");
    }
    return row + QStringLiteral("</TR>");
}

// Captions lose trailing blanks but, unlike row values, are neither quoted nor kept to one line in
// the text file, and they do not count as rows.
void ListExportBuilder::AddHeader(const QStringList& captions) {
    QStringList clipped;
    for (const QString& caption : captions) {
        clipped << ClipRightBlanks(caption);
    }
    Line(kind_ == Kind::Text ? clipped.join(separator_) : TableRow(clipped));
}

void ListExportBuilder::AddRow(const QStringList& values) {
    // Counted for both kinds, but only the text file writes the count into its output.
    ++rows_;
    if (kind_ == Kind::Html) {
        Line(TableRow(values));
        return;
    }
    QString line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) {
            line += separator_;
        }
        // Line breaks inside a value are turned to blanks before quoting, so each row stays one
        // line and the record count matches the data lines.
        line += QuoteExportValue(OnOneLine(values[i]), separator_);
    }
    Line(line);
}

QByteArray ListExportBuilder::Finish() {
    if (kind_ == Kind::Html) {
        Line(QStringLiteral("</TABLE>"));
        Line(QStringLiteral("</HTML>"));
        return bytes_;
    }
    // Seven digits with leading zeros; a count that needs more keeps all its digits.
    const QByteArray digits = QByteArray::number(rows_).rightJustified(7, '0');
    // The prefix's length without its terminating zero, i.e. 10, where the placeholder digits
    // begin.
    const qsizetype at = qsizetype(sizeof(kRecordsPrefix) - 1);
    bytes_.replace(at, 7, digits);
    return bytes_;
}

}  // namespace ql
