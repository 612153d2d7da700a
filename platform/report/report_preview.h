#pragma once

#include <QDialog>
#include <memory>

#include "platform/report/preview_service.h"
#include "platform/report/report_pages.h"

class QPrinter;
class QPrintPreviewWidget;
class QLabel;

namespace ql::report {

// The preview window: the pages as they will print, with zoom and page buttons, "&Print" and
// "&Close". Its result is Accepted when the user asked to print.
class ReportPreview final : public QDialog {
    Q_OBJECT
  public:
    ReportPreview(std::shared_ptr<const ReportPages> pages, const PreviewRequest& request,
                  QWidget* parent = nullptr);
    ~ReportPreview() override;

    QPrintPreviewWidget* View() const { return view_; }
    // The printer the pages are shown for (its sheet and orientation are the paper's).
    QPrinter* Printer() const { return printer_.get(); }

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
