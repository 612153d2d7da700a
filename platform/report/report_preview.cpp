#include "platform/report/report_preview.h"

#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/ui/help.h"

namespace ql::report {
namespace {

QPushButton* Button(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

ReportPreview::ReportPreview(std::shared_ptr<const ReportPages> pages,
                             const PreviewRequest& request, QWidget* parent)
    : QDialog(parent),
      pages_(std::move(pages)),
      request_(request),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(request.title);
    AddHelpKey(this, QStringLiteral("ReportPreview"));
    // The sheets as the printer gets them, turned the same way.
    printer_->setFullPage(true);
    printer_->setPageLayout(PageLayoutFor(pages_->PageSize()));

    view_ = new QPrintPreviewWidget(printer_.get(), this);
    view_->setObjectName(QStringLiteral("preview"));
    connect(view_, &QPrintPreviewWidget::paintRequested, this, &ReportPreview::Paint);
    connect(view_, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::ShowPageNumber);
    // The page shown changes as the pages scroll by, whatever moves them.
    if (auto* pageView = view_->findChild<QGraphicsView*>()) {
        for (QScrollBar* bar : {pageView->verticalScrollBar(), pageView->horizontalScrollBar()}) {
            connect(bar, &QScrollBar::valueChanged, this, &ReportPreview::ShowPageNumber);
        }
    }

    auto* bar = new QHBoxLayout;
    QPushButton* first = Button(QStringLiteral("|<"), QStringLiteral("first"), this);
    QPushButton* previous = Button(QStringLiteral("<"), QStringLiteral("previous"), this);
    QPushButton* next = Button(QStringLiteral(">"), QStringLiteral("next"), this);
    QPushButton* last = Button(QStringLiteral(">|"), QStringLiteral("last"), this);
    QPushButton* zoomIn = Button(QStringLiteral("Zoom &In"), QStringLiteral("zoomIn"), this);
    QPushButton* zoomOut = Button(QStringLiteral("Zoom &Out"), QStringLiteral("zoomOut"), this);
    QPushButton* whole = Button(QStringLiteral("&Whole Page"), QStringLiteral("wholePage"), this);
    QPushButton* print = Button(QStringLiteral("&Print"), QStringLiteral("print"), this);
    QPushButton* close = Button(QStringLiteral("&Close"), QStringLiteral("close"), this);
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("pageNumber"));
    for (QWidget* widget : {static_cast<QWidget*>(first), static_cast<QWidget*>(previous),
                            static_cast<QWidget*>(pageLabel_), static_cast<QWidget*>(next),
                            static_cast<QWidget*>(last), static_cast<QWidget*>(zoomIn),
                            static_cast<QWidget*>(zoomOut), static_cast<QWidget*>(whole)}) {
        bar->addWidget(widget);
    }
    bar->addStretch();
    bar->addWidget(print);
    bar->addWidget(close);
    connect(first, &QPushButton::clicked, this, [this] { view_->setCurrentPage(1); });
    connect(previous, &QPushButton::clicked, this,
            [this] { view_->setCurrentPage(view_->currentPage() - 1); });
    connect(next, &QPushButton::clicked, this,
            [this] { view_->setCurrentPage(view_->currentPage() + 1); });
    connect(last, &QPushButton::clicked, this,
            [this] { view_->setCurrentPage(view_->pageCount()); });
    connect(zoomIn, &QPushButton::clicked, view_, [this] { view_->zoomIn(); });
    connect(zoomOut, &QPushButton::clicked, view_, [this] { view_->zoomOut(); });
    connect(whole, &QPushButton::clicked, view_, &QPrintPreviewWidget::fitInView);
    connect(print, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);

    resize(760, 900);
    view_->setZoomMode(QPrintPreviewWidget::FitToWidth);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::Paint(QPrinter* printer) {
    QPainter painter(printer);
    for (int page = 0; page < pages_->Count(); ++page) {
        if (page > 0) {
            printer->newPage();
        }
        pages_->Paint(page, painter, printer->resolution());
    }
}

void ReportPreview::ShowPageNumber() {
    pageLabel_->setText(
        QStringLiteral("Page %1 of %2").arg(view_->currentPage()).arg(view_->pageCount()));
}

}  // namespace ql::report
