#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTextDocument>

namespace ql::testing {

// The text a reader sees on a compiled-in help page: no tags, entities read, and every run of
// white space one blank.
inline QString HelpPageText(const QString& page) {
    QFile file(QStringLiteral(":/help/") + page);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    return document.toPlainText().simplified();
}

// Whether the help page tells the reader `sentence`. A test of a behaviour asks this for the
// sentence that describes it, so the page and the program cannot drift apart unnoticed.
inline ::testing::AssertionResult HelpPageSays(const QString& page, const QString& sentence) {
    const QString text = HelpPageText(page);
    if (text.isEmpty()) {
        return ::testing::AssertionFailure() << "no help page " << page.toStdString();
    }
    if (!text.contains(sentence.simplified())) {
        return ::testing::AssertionFailure()
               << page.toStdString() << " does not say: " << sentence.toStdString();
    }
    return ::testing::AssertionSuccess();
}

// Whether the page quotes a message as the program shows it (its first line), with "(title)"
// standing for the window title in brackets.
inline bool HelpPageQuotes(const QString& page, const QString& message) {
    QString quoted = message.section(QLatin1Char('\n'), 0, 0).simplified();
    quoted.replace(QRegularExpression(QStringLiteral("\\([^)]*\\)")), QStringLiteral("(title)"));
    return HelpPageText(page).contains(QLatin1Char('"') + quoted + QLatin1Char('"'));
}

}  // namespace ql::testing
