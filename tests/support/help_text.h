#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace ql::testing {

// What a help page says, as plain text on one line (tags dropped, blanks simplified), as the
// program has it compiled in (the test links ql_help); empty when there is no such page.
inline QString HelpPageText(const char* page) {
    QFile file(QStringLiteral(":/help/") + QLatin1String(page));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text.simplified();
}

// Whether the page quotes a message as the program shows it, with "(title)" standing for the
// window title in brackets.
inline bool HelpPageQuotes(const char* page, const QString& message) {
    QString quoted = message.section(QLatin1Char('\n'), 0, 0).simplified();
    quoted.replace(QRegularExpression(QStringLiteral("\\([^)]*\\)")), QStringLiteral("(title)"));
    return HelpPageText(page).contains(QLatin1Char('"') + quoted + QLatin1Char('"'));
}

}  // namespace ql::testing
