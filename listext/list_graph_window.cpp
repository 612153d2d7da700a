/*
 * Draws a category bar graph and hosts it in a window with OK, Preferences and To Clipboard
 * buttons. GraphWindow's constructor only stores the categories, texts and settings file name.
 * Initialize builds the layout, loads the preferences and hands a copy of the categories to a
 * GraphCanvas, so canvas_ and the buttons exist only after it has run. GraphCanvas recomputes its
 * geometry from its size on every paint, and draws bars, upright labels, counts, percents and the
 * axis. Copying to the clipboard hides the buttons and starts a one-second timer; the timer event
 * in HandleWindowEvent brings them back.
 */
#include "listext/list_graph_window.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace ql {

namespace {

// Key codes the window takes as its own and ignores: Print Screen, Alt+Print Screen.
bool IsPrintScreen(QEvent* event) {
    // The modifiers are not checked, so Print Screen and Alt+Print Screen both match. Callers
    // return true, which swallows the key.
    return event->type() == QEvent::KeyPress &&
           static_cast<QKeyEvent*>(event)->key() == Qt::Key_Print;
}

}  // namespace

GraphCanvas::GraphCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("graphCanvas"));
    // A white Window colour filled in automatically gives the drawing the white ground that
    // paintEvent reads from the palette when it picks text colours.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMinimumSize(320, 240);
}

void GraphCanvas::SetCategories(std::vector<GraphCategory> categories) {
    categories_ = std::move(categories);
    // Starts at 1 so the bar height division never divides by zero, even when every count is 0.
    largest_ = 1;
    for (const GraphCategory& c : categories_) {
        largest_ = std::max(largest_, c.count);
    }
    update();
}

void GraphCanvas::SetPreferences(const GraphPreferences& preferences) {
    preferences_ = preferences;
    update();
}

GraphGeometry GraphCanvas::Geometry() const {
    // Computed on each call from the present size, so a resize lays the bars out again.
    return ComputeGraphGeometry(width(), height(), int(categories_.size()));
}

void GraphCanvas::paintEvent(QPaintEvent*) {
    // With no categories nothing is drawn, not even the axis.
    if (categories_.empty()) {
        return;
    }
    const GraphGeometry g = Geometry();
    const int n = int(categories_.size());
    QPainter painter(this);
    painter.setFont(preferences_.Font());
    // The chosen font colour wherever it can be read; a bar too dark or too light for it
    // takes black or white text instead, and so does the white ground.
    const QColor chosen = ColorOfValue(preferences_.fontColor);
    const QColor textColor = ReadableTextOn(palette().color(QPalette::Window), chosen);
    const QFontMetrics metrics(painter.font());
    const int lineHeight = metrics.height();

    // The captions before the first bar, right against it.
    painter.setPen(textColor);
    // Both captions take 66 pixels ending 4 pixels left of the first bar, right-aligned. Their
    // rows at axisY + 4 and axisY + 20 are the same rows the counts and percents use below.
    const QRect countCaption(g.x0 - 70, g.axisY + 4, 66, lineHeight);
    const QRect percentCaption(g.x0 - 70, g.axisY + 20, 66, lineHeight);
    painter.drawText(countCaption, Qt::AlignRight | Qt::AlignTop, QStringLiteral("Count"));
    painter.drawText(percentCaption, Qt::AlignRight | Qt::AlignTop, QStringLiteral("Percent"));

    for (int i = 1; i <= n; ++i) {
        const GraphCategory& c = categories_[size_t(i - 1)];
        const int x = g.BarX(i);
        // The largest count reaches axisY - 30, leaving 30 pixels above it. E.g. axisY 550,
        // largest 40, count 10: 10 * 520 / 40 = 130. The product is taken in 64 bits so large
        // counts do not overflow.
        const int height = int(int64_t(c.count) * (g.axisY - 30) / largest_);
        // The bar's bottom edge is at axisY + 2, where the axis line is centred.
        const QRect bar(x, g.axisY - height + 2, g.barWidth, height);
        // Colour slots repeat every eight bars.
        const QColor barColor = ColorOfValue(preferences_.colors[(i - 1) % 8]);
        painter.fillRect(bar, barColor);

        // The value stands upright on the bar, read from the bottom up, ending 10 pixels
        // above the axis. Where it runs past the top of a short bar it stands on the white
        // ground, so each part is written in the colour that reads on what is behind it.
        const QString text = BarText(c.value);
        const int w = metrics.horizontalAdvance(text);
        const int h = metrics.height();
        // The same text is drawn twice: clipped to the bar in a colour that reads on the bar, then
        // clipped to everything else in the colour that reads on the white ground.
        const std::pair<QRegion, QColor> grounds[] = {
            {QRegion(bar), ReadableTextOn(barColor, chosen)},
            {QRegion(rect()) - QRegion(bar), textColor}};
        for (const auto& [ground, color] : grounds) {
            painter.save();
            painter.setClipRegion(ground);
            // The origin centres the text's line height across the bar's width. The -90 rotation
            // then makes the text run upward from just above the axis.
            painter.translate(x + (g.barWidth - h) / 2, g.axisY - 6);
            painter.rotate(-90);
            painter.setPen(color);
            // The box is 4 pixels wider than the text so the text is not cut at its own edge.
            painter.drawText(QRect(0, 0, w + 4, h), Qt::AlignLeft | Qt::AlignVCenter, text);
            painter.restore();
        }

        painter.setPen(textColor);
        painter.drawText(QRect(x, g.axisY + 4, g.barWidth, lineHeight), Qt::AlignHCenter,
                         QString::number(c.count));
        painter.drawText(QRect(x, g.axisY + 20, g.barWidth, lineHeight), Qt::AlignHCenter,
                         PercentText(c.percent, g.WholePercents()));
    }

    QPen axis(Qt::black);
    // A 4-pixel pen centred on axisY + 2 covers the bars' bottom edges.
    axis.setWidth(4);
    painter.setPen(axis);
    // From the first bar's left edge past the last bar's right edge, e.g. n 2, bar 256, gap 64: 2
    // * 320 - 64 + 1 = 577.
    const int length = n * (g.barWidth + g.gap) - g.gap + 1;
    painter.drawLine(g.x0, g.axisY + 2, g.x0 + length, g.axisY + 2);
}

GraphWindow::GraphWindow(std::vector<GraphCategory> categories, const QString& caption,
                         const QString& filterLine, const QString& iniFileName, QWidget* parent)
    : WindowManager(QStringLiteral("ListExtGraph"), parent),
      categories_(std::move(categories)),
      caption_(caption),
      filterLine_(filterLine),
      iniFileName_(iniFileName) {}

void GraphWindow::SetPreferencesRunner(PreferencesRunner runner) {
    preferences_ = std::move(runner);
    // When a runner is set after Initialize, the button's visibility follows it here; before
    // Initialize, Initialize reads preferences_ itself.
    if (prefs_ != nullptr) {
        prefs_->setVisible(bool(preferences_));
    }
}

int GraphWindow::Initialize() {
    // The base class is initialised before any widget is made here.
    WindowManager::Initialize();
    setWindowTitle(caption_);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* lines = new QVBoxLayout;
    auto* captionLabel = new QLabel(caption_, this);
    captionLabel->setObjectName(QStringLiteral("caption"));
    QFont bold = captionLabel->font();
    bold.setBold(true);
    captionLabel->setFont(bold);
    auto* filterLabel = new QLabel(filterLine_, this);
    filterLabel->setObjectName(QStringLiteral("filterLine"));
    lines->addWidget(captionLabel);
    lines->addWidget(filterLabel);
    top->addLayout(lines, 1);

    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    prefs_ = new QPushButton(QStringLiteral("Pre&ferences"), this);
    prefs_->setObjectName(QStringLiteral("preferences"));
    prefs_->setToolTip(QStringLiteral("Change Colors and/or Font"));
    prefs_->setVisible(bool(preferences_));
    clip_ = new QPushButton(QStringLiteral("&To Clipboard"), this);
    clip_->setObjectName(QStringLiteral("toClipboard"));
    clip_->setToolTip(QStringLiteral("Copies an Window Image to the ClipBoard"));
    // With auto-default off on all three, only OK is the default button, so Enter activates OK.
    for (QPushButton* b : {ok_, prefs_, clip_}) {
        b->setAutoDefault(false);
        top->addWidget(b, 0, Qt::AlignTop);
    }
    ok_->setDefault(true);
    // Registers OK with the base class as its close button, with kRequestCompleted.
    SetCloseButton(ok_, kRequestCompleted);
    layout->addLayout(top);

    canvas_ = new GraphCanvas(this);
    canvas_->SetPreferences(GraphPreferences::Load(iniFileName_));
    // The canvas gets a copy; the window keeps its own categories.
    canvas_->SetCategories(categories_);
    layout->addWidget(canvas_, 1);
    resize(800, 600);
    return 0;
}

void GraphWindow::ReloadPreferences() {
    canvas_->SetPreferences(GraphPreferences::Load(iniFileName_));
}

void GraphWindow::ShowButtons(bool on) {
    ok_->setVisible(on);
    prefs_->setVisible(on && bool(preferences_));
    clip_->setVisible(on);
}

void GraphWindow::CopyToClipboard() {
    ShowButtons(false);
    // Repaints at once, before grab, so the image is taken with the buttons hidden.
    repaint();
    QApplication::clipboard()->setImage(grab().toImage());
    // A second copy within the second starts no new timer, so the buttons return one second after
    // the first copy.
    if (clipTimer_ == 0) {
        clipTimer_ = startTimer(1000);
    }
}

bool GraphWindow::HandleWindowEvent(QEvent* event) {
    if (IsPrintScreen(event)) {
        return true;
    }
    switch (event->type()) {
        case QEvent::Show:
            // maximised_ makes this run on the first Show only, so a later show keeps whatever
            // size the user set.
            if (!maximised_) {
                maximised_ = true;
                setWindowState(windowState() | Qt::WindowMaximized);
                ok_->setFocus();
            }
            break;
        case QEvent::Timer:
            // Only the clipboard timer is handled here; other timers go on to the base class.
            if (static_cast<QTimerEvent*>(event)->timerId() == clipTimer_) {
                killTimer(clipTimer_);
                clipTimer_ = 0;
                ShowButtons(true);
                ok_->setFocus();
                return true;
            }
            break;
        default:
            break;
    }
    return WindowManager::HandleWindowEvent(event);
}

bool GraphWindow::HandleFieldEvent(QWidget* control, QEvent* event) {
    if (IsPrintScreen(event)) {
        return true;
    }
    return WindowManager::HandleFieldEvent(control, event);
}

void GraphWindow::HandleAcceptedControl(QWidget* control) {
    if (control == prefs_ && preferences_) {
        // The closed callback may run after the window has been destroyed. QPointer then reads as
        // null, and the reload is skipped.
        QPointer<GraphWindow> self(this);
        preferences_([self] {
            if (self) {
                self->ReloadPreferences();
                self->ok_->setFocus();
            }
        });
        // The Preferences and To Clipboard buttons are handled here and never reach the base
        // class.
        return;
    }
    if (control == clip_) {
        CopyToClipboard();
        return;
    }
    WindowManager::HandleAcceptedControl(control);
}

}  // namespace ql
