/*
 * Shows a shared set of report pages in a preview window whose page shape comes from a
 * high-resolution printer set to the report's page size, with page-stepping, zoom, Print and Close
 * buttons. The preview widget asks for its pages through Paint, which draws every page onto the
 * printer it is handed. ShowPageNumber refreshes the page label whenever the preview changes or
 * its scroll bars move. Initialize runs the base window's own setup first and, only when that
 * returns 0, centres the window on a screen.
 */
#include "platform/report/report_preview.h"

#include <QApplication>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ql::report {
namespace {

// The height of a window manager's title bar when no window shows one to measure.
constexpr int kTitleBarGuess = 30;

// Builds a named bar button with auto-default off, so that it does not become the window's default
// button when it takes focus.
QPushButton* Button(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

ReportPreview::ReportPreview(std::shared_ptr<const ReportPages> pages,
                             const PreviewRequest& request, QWidget* parent)
    : WindowManager(QStringLiteral("ReportPreview"), parent),
      pages_(std::move(pages)),
      request_(request),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setWindowTitle(request.title);
    // The sheets as the printer gets them, turned the same way.
    printer_->setFullPage(true);
    printer_->setPageLayout(PageLayoutFor(pages_->PageSize()));

    view_ = new QPrintPreviewWidget(printer_.get(), this);
    view_->setObjectName(QStringLiteral("preview"));
    // paintRequested comes again each time the widget rebuilds its pages, so Paint must redraw
    // them all every time and not just once.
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
    // Preview pages are numbered from 1, so 1 is the first page and pageCount() is the last.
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
    // Print starts no printing here. It is handed to the base window to close with
    // kRequestCompleted, and Close to close with kRequestCancelled.
    SetCloseButton(print, kRequestCompleted);
    SetCloseButton(close, kRequestCancelled);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    // A stretch factor of 1 gives all spare height to the preview and none to the button bar.
    layout->addWidget(view_, 1);

    resize(760, 900);
    view_->setZoomMode(QPrintPreviewWidget::FitToWidth);
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::Initialize() {
    // A non-zero result from the base window is passed back unchanged, and the centring below is
    // skipped.
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    // Where nothing is stored the preview goes in the middle of the screen, its title bar on
    // it. Left to the toolkit it is centred over whatever window is active as it opens, often
    // the progress window just closing, and lands in the screen's corner with its title bar
    // above the screen.
    const QWidget* owner = QApplication::activeWindow();
    const QScreen* screen =
        owner != nullptr && owner->isVisible() ? owner->screen() : QGuiApplication::primaryScreen();
    // With no screen to measure, the geometry is left alone and the setup still succeeds.
    if (screen == nullptr) {
        return 0;
    }
    int titleBar = kTitleBarGuess;
    // The title bar height is measured from the first other visible top-level window whose frame
    // differs from its client area. For example, a frame top of 100 over a client top of 130 gives
    // 30.
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() &&
            window->frameGeometry() != window->geometry()) {
            titleBar = window->geometry().top() - window->frameGeometry().top();
            break;
        }
    }
    // The usable area starts one title bar lower so that the frame stays on screen. The size is at
    // least minimumSizeHint but no larger than that area; on a screen with 728 usable pixels, the
    // 900-high window becomes 698 high.
    const QRect area = screen->availableGeometry().adjusted(0, titleBar, 0, 0);
    QRect place(QPoint(), size().expandedTo(minimumSizeHint()).boundedTo(area.size()));
    place.moveCenter(area.center());
    setGeometry(place);
    return 0;
}

void ReportPreview::Paint(QPrinter* printer) {
    QPainter painter(printer);
    // newPage comes only between pages, so no blank sheet trails the last one. Drawing at the
    // printer's resolution scales the pages to it. With no pages, nothing is drawn.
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
