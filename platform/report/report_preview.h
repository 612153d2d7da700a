#pragma once

#include <memory>

#include "platform/report/preview_service.h"
#include "platform/report/report_pages.h"
#include "platform/ui/window_manager.h"

class QPrinter;
class QPrintPreviewWidget;
class QLabel;

namespace ql::report {

// The preview window ("ReportPreview"): the pages as they will print, with zoom and page
// buttons, "&Print" and "&Close". It answers kRequestCompleted when the user asked to print.
// Like every window it opens where it was last left (its place is kept in the window-position
// file); the first time in the middle of its screen.
class ReportPreview final : public WindowManager {
    Q_OBJECT
  public:
    ReportPreview(std::shared_ptr<const ReportPages> pages, const PreviewRequest& request,
                  QWidget* parent = nullptr);
    ~ReportPreview() override;

    QPrintPreviewWidget* View() const { return view_; }
    // The printer the pages are shown for (its sheet and orientation are the paper's).
    QPrinter* Printer() const { return printer_.get(); }

  protected:
    int Initialize() override;

  private:
    void Paint(QPrinter* printer);
    void ShowPageNumber();

    std::shared_ptr<const ReportPages> pages_;
    PreviewRequest request_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* view_ = nullptr;
    QLabel* pageLabel_ = nullptr;
};

}  // namespace ql::report
