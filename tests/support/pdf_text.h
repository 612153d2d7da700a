#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

namespace ql::testing {

// What a PDF holds, read back with poppler's command-line tools.

// The text of a PDF, pages separated by form feeds.
inline QString PdfText(const QString& path, bool layout = false) {
    QProcess process;
    QStringList arguments;
    if (layout) {
        arguments << QStringLiteral("-layout");
    }
    arguments << path << QStringLiteral("-");
    process.start(QStringLiteral("pdftotext"), arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The texts of each page (form feeds removed).
inline QStringList PdfPageTexts(const QString& path) {
    QStringList pages = PdfText(path).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

// One word and where it stands, in points from the page's top left corner.
struct PdfWord {
    int page = 0;  // from 1
    double x = 0;
    double y = 0;
    QString text;
    double right = 0;
    double bottom = 0;
};

inline std::vector<PdfWord> PdfWords(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    process.waitForFinished(60000);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression kPage(QStringLiteral("<page "));
    static const QRegularExpression kWord(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    int page = 0;
    qsizetype position = 0;
    const QStringList pieces = html.split(kPage);
    for (const QString& piece : pieces) {
        if (position++ == 0) {
            continue;  // before the first page
        }
        ++page;
        for (auto match = kWord.globalMatch(piece); match.hasNext();) {
            const auto found = match.next();
            QString text = found.captured(5);
            text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
            words.push_back(PdfWord{page, found.captured(1).toDouble(),
                                    found.captured(2).toDouble(), text,
                                    found.captured(3).toDouble(), found.captured(4).toDouble()});
        }
    }
    return words;
}

// The size of each page in points, as it is shown: width and height swapped for a page that
// the file turns by 90 or 270 degrees.
inline std::vector<QSizeF> PdfPageSizes(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                              QStringLiteral("-l"), QStringLiteral("99999"), path});
    process.waitForFinished(60000);
    const QString info = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression kSize(
        QStringLiteral("^Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression kRotation(QStringLiteral("^Page\\s+\\d+ rot:\\s+(\\d+)"),
                                              QRegularExpression::MultilineOption);
    std::vector<QSizeF> sizes;
    for (auto match = kSize.globalMatch(info); match.hasNext();) {
        const auto found = match.next();
        sizes.emplace_back(found.captured(1).toDouble(), found.captured(2).toDouble());
    }
    size_t page = 0;
    for (auto match = kRotation.globalMatch(info); match.hasNext() && page < sizes.size(); ++page) {
        if (match.next().captured(1).toInt() % 180 == 90) {
            sizes[page].transpose();
        }
    }
    return sizes;
}

// The first word with that text, or nullptr.
inline const PdfWord* FindWord(const std::vector<PdfWord>& words, const QString& text,
                               int page = 0) {
    for (const PdfWord& word : words) {
        if (word.text == text && (page == 0 || word.page == page)) {
            return &word;
        }
    }
    return nullptr;
}

}  // namespace ql::testing
