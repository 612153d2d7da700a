#pragma once

#include <QString>
#include <QStringList>

namespace ql {

// The report date formats offered in the Options window, each shown as a sample date and
// stored in DateFormat as its picture token ("d17" for "Windows Default").
QStringList DateFormatTexts();
// The text of a token; the token itself when it is none of the offered ones.
QString DateFormatText(const QString& token);
// The token of a text; `current` when the text is none of the offered ones.
QString DateFormatToken(const QString& text, const QString& current);

}  // namespace ql
