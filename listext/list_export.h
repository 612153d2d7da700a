#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

namespace ql {

// The two files a list is exported to: a delimited text file and an HTML page with one
// table. The builder takes the captions and the rows' cell values in column order and
// gives the file's bytes (UTF-8, every line ended by CR LF).
//
// Text file:
//   "# Records=0000042"          the number of data lines, seven digits or more
//   Service,Name                 the captions when asked for, never quoted
//   one line per row             values joined by the separator; a value holding the
//                                separator is put in double quotes, one holding a double
//                                quote in single quotes; quotes inside are left as they are
// HTML page: "<HTML>", "<HEAD><TITLE>t</TITLE></HEAD>", "<H1>t</H1><P>",
//   "<TABLE BORDER=2>", a row "<TR> <TD>v</TD> ... </TR>" per line (an empty cell is
//   "&nbsp"), "</TABLE>", "</HTML>". Every title, caption and value is HTML-escaped, so a
//   value from the list can never become markup in the page.
class ListExportBuilder {
  public:
    enum class Kind { Text, Html };

    // `title` is the page's title (HTML only); `separator` goes between text values.
    ListExportBuilder(Kind kind, QChar separator, const QString& title = {});

    void AddHeader(const QStringList& captions);
    void AddRow(const QStringList& values);
    int Rows() const { return rows_; }
    // The whole file.
    QByteArray Finish();

  private:
    void Line(const QString& text);
    QString TableRow(const QStringList& cells) const;

    Kind kind_;
    QChar separator_;
    QByteArray bytes_;
    int rows_ = 0;
};

// The value a cell is exported as, from the text its picture shows: leading blanks moved
// to the end, cut to 255 characters, trailing blanks dropped.
QString ExportCellValue(const QString& shown);

// A text-file value as the quoting rule writes it (see ListExportBuilder).
QString QuoteExportValue(const QString& value, QChar separator);

}  // namespace ql
