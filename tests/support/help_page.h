#pragma once

#include <gtest/gtest.h>

#include <QFile>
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

}  // namespace ql::testing
