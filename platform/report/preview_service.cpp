/*
 * Chooses the process-wide preview service and implements the two services. The window service
 * hands the pages to a ReportPreview window and turns its closing response into Print or Close.
 * The scripted service records what each preview would have shown and answers at once from its
 * queue of answers. The current service is an atomic pointer; while it is null, a lazily built
 * window service is used.
 */
#include "platform/report/preview_service.h"

#include <QApplication>
#include <atomic>

#include "platform/report/report_preview.h"

namespace ql::report {
namespace {

// Null means Previews falls back to the static window service; SetPreviewService swaps it
// atomically and returns the previous one, which ScopedPreviewService puts back.
std::atomic<PreviewService*> current{nullptr};

}  // namespace

PreviewService& Previews() {
    if (PreviewService* service = current.load()) {
        return *service;
    }
    static WindowPreviewService window;
    return window;
}

PreviewService* SetPreviewService(PreviewService* service) {
    return current.exchange(service);
}

void WindowPreviewService::Preview(std::shared_ptr<const ReportPages> pages,
                                   const PreviewRequest& request,
                                   std::function<void(PreviewResult)> done) {
    auto* preview = new ReportPreview(std::move(pages), request);
    // The window answers once it has closed, and then goes.
    preview->Start([done = std::move(done)](int response) {
        // Only a completed request counts as Print; any other response, such as the window simply
        // being closed, is Close.
        done(response == WindowManager::kRequestCompleted ? PreviewResult::Print
                                                          : PreviewResult::Close);
    });
}

void ScriptedPreviewService::Preview(std::shared_ptr<const ReportPages> pages,
                                     const PreviewRequest& request,
                                     std::function<void(PreviewResult)> done) {
    Shown shown;
    shown.request = request;
    shown.pages = pages->Count();
    for (int i = 0; i < pages->Count(); ++i) {
        shown.pageTexts.push_back(pages->PageText(i));
    }
    shown.shownPages = pages;
    // With the queue empty the answer keeps its default, Close.
    if (!answers_.empty()) {
        shown.answer = answers_.front();
        answers_.pop_front();
    }
    shown_.push_back(shown);
    // Answers before Preview returns, so callers must not rely on `done` running later.
    done(shown.answer);
}

}  // namespace ql::report
