#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/report/report_pages.h"

class QWidget;

namespace ql::report {

enum class PreviewResult { Close, Print };

struct PreviewRequest {
    QString title;  // the preview window's title
};

// Shows finished pages and tells whether the user asked to print them. The reports and the
// list printing all preview through the current service; tests answer it from a script.
class PreviewService {
  public:
    virtual ~PreviewService() = default;
    // Shows the pages; `done` receives the user's answer when the preview closes (a scripted
    // service may call it before Preview returns).
    virtual void Preview(std::shared_ptr<const ReportPages> pages, const PreviewRequest& request,
                         std::function<void(PreviewResult)> done) = 0;
};

// The process-wide service; a WindowPreviewService until one is set.
PreviewService& Previews();
PreviewService* SetPreviewService(PreviewService* service);

class ScopedPreviewService {
  public:
    explicit ScopedPreviewService(PreviewService& service)
        : previous_(SetPreviewService(&service)) {}
    ~ScopedPreviewService() { SetPreviewService(previous_); }
    ScopedPreviewService(const ScopedPreviewService&) = delete;
    ScopedPreviewService& operator=(const ScopedPreviewService&) = delete;

  private:
    PreviewService* previous_;
};

// Opens a ReportPreview window per call.
class WindowPreviewService final : public PreviewService {
  public:
    void Preview(std::shared_ptr<const ReportPages> pages, const PreviewRequest& request,
                 std::function<void(PreviewResult)> done) override;
};

// Answers previews from a queue (Close when it is empty) and keeps what was shown.
class ScriptedPreviewService final : public PreviewService {
  public:
    struct Shown {
        PreviewRequest request;
        int pages = 0;
        std::vector<QString> pageTexts;
        std::shared_ptr<const ReportPages> shownPages;  // what the drawing steps were
        PreviewResult answer = PreviewResult::Close;
    };
    void Answer(PreviewResult result) { answers_.push_back(result); }
    void Preview(std::shared_ptr<const ReportPages> pages, const PreviewRequest& request,
                 std::function<void(PreviewResult)> done) override;
    const std::vector<Shown>& Previews() const { return shown_; }

  private:
    std::deque<PreviewResult> answers_;
    std::vector<Shown> shown_;
};

}  // namespace ql::report
