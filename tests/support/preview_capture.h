#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <memory>
#include <vector>

#include "platform/report/preview_service.h"
#include "platform/report/report_preview.h"
#include "support/pdf_text.h"
#include "support/showing.h"
#include "support/wait_until.h"

namespace ql::testing {

// Shows the pages in the program's own preview window, writes what that window shows into a
// PDF ("preview-<n>.pdf" in `folder`) and then presses its Print or Close, as answered (Close
// when no answer is left). What the user sees can so be laid beside what the paper gets.
class CapturingPreviewService final : public report::PreviewService {
  public:
    explicit CapturingPreviewService(QString folder) : folder_(std::move(folder)) {}

    void Answer(report::PreviewResult result) { answers_.push_back(result); }
    const std::vector<QString>& Shown() const { return shown_; }

    void Preview(std::shared_ptr<const report::ReportPages> pages,
                 const report::PreviewRequest& request,
                 std::function<void(report::PreviewResult)> done) override {
        // The window answers once it has closed; the caller goes on from there, as for a user.
        auto answered = std::make_shared<bool>(false);
        window_.Preview(std::move(pages), request,
                        [answered, done = std::move(done)](report::PreviewResult result) {
                            *answered = true;
                            done(result);
                        });
        report::ReportPreview* preview = Showing<report::ReportPreview>();
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return preview->View()->pageCount() > 0; }));
        const QString path =
            QDir(folder_).filePath(QStringLiteral("preview-%1.pdf").arg(shown_.size() + 1));
        // The preview's own printer, pointed at a file: the sheets and pages it shows.
        preview->Printer()->setOutputFormat(QPrinter::PdfFormat);
        preview->Printer()->setOutputFileName(path);
        preview->View()->print();
        shown_.push_back(path);
        report::PreviewResult answer = report::PreviewResult::Close;
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        }
        QTest::mouseClick(preview->findChild<QPushButton*>(answer == report::PreviewResult::Print
                                                               ? QStringLiteral("print")
                                                               : QStringLiteral("close")),
                          Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return *answered; }));
    }

  private:
    QString folder_;
    report::WindowPreviewService window_;
    std::deque<report::PreviewResult> answers_;
    std::vector<QString> shown_;
};

// Whether two PDFs hold the same pages: the same number, each of the same size and turned the
// same way, with the same words at the same places (within half a point).
inline void ExpectSamePages(const QString& shown, const QString& printed) {
    const std::vector<QSizeF> shownSizes = PdfPageSizes(shown);
    ASSERT_FALSE(shownSizes.empty()) << shown.toStdString();
    EXPECT_EQ(shownSizes, PdfPageSizes(printed));
    const std::vector<PdfWord> a = PdfWords(shown);
    const std::vector<PdfWord> b = PdfWords(printed);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].page, b[i].page);
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_NEAR(a[i].x, b[i].x, 0.5) << a[i].text.toStdString();
        EXPECT_NEAR(a[i].y, b[i].y, 0.5) << a[i].text.toStdString();
    }
}

// No two words of a PDF overprint each other.
inline void ExpectNothingOverprints(const QString& path) {
    const auto words = PdfWords(path);
    for (size_t i = 0; i < words.size(); ++i) {
        for (size_t j = i + 1; j < words.size(); ++j) {
            const PdfWord& a = words[i];
            const PdfWord& b = words[j];
            const double across = std::min(a.right, b.right) - std::max(a.x, b.x);
            const double down = std::min(a.bottom, b.bottom) - std::max(a.y, b.y);
            EXPECT_FALSE(a.page == b.page && across > 1.0 && down > 1.0)
                << a.text.toStdString() << " overprints " << b.text.toStdString() << " on page "
                << a.page;
        }
    }
}

// Every word of the PDF lies wholly on its page.
inline void ExpectEverythingOnThePage(const QString& path) {
    const std::vector<QSizeF> sizes = PdfPageSizes(path);
    for (const PdfWord& word : PdfWords(path)) {
        ASSERT_LE(size_t(word.page), sizes.size());
        const QSizeF page = sizes[size_t(word.page) - 1];
        EXPECT_TRUE(word.x >= 0 && word.y >= 0 && word.right <= page.width() &&
                    word.bottom <= page.height())
            << word.text.toStdString() << " on page " << word.page << " lies off the page";
    }
}

}  // namespace ql::testing
