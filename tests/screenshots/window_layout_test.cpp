// Every window as a user first meets it: with nothing stored for it, it opens at its designed
// size wholly on a 1280x1024 screen; sized down to its minimum, no control is cut short and
// none lies over another; at both sizes the title bar has room for the whole title.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/runtime/ini_file_manager.h"
#include "platform/runtime/title_bar.h"
#include "platform/ui/window_manager.h"
#include "window_gallery.h"

namespace ql {
namespace {

const QRect kScreen(0, 0, 1280, 1024);

// Windows that choose a size of their own over what their layout asks for.
const std::set<QString> kOwnSize = {
    "Main",          "BrowsePasswords",  "DisplayAll",           "TextFileViewer",
    "BrowseList",    "GeneratePassword", "RecordProcessor",      "Countdown",
    "ReportPreview", "MonitorMain",      "CheckDataFilesResult", "PrintError",
    "Help",          "ImportPasswords"};

// The size the toolkit gives a window shown without one: its layout's size hint, at least
// 200 by 100 in the directions the layout stretches, at most two thirds of the screen, and
// never below the window's minimum.
QSize Designed(const QWidget& window) {
    QSize size = window.sizeHint();
    const Qt::Orientations stretch =
        window.layout() != nullptr ? window.layout()->expandingDirections() : Qt::Orientations();
    if (stretch & Qt::Horizontal) {
        size.setWidth(std::max(size.width(), 200));
    }
    if (stretch & Qt::Vertical) {
        size.setHeight(std::max(size.height(), 100));
    }
    size = size.boundedTo(kScreen.size() * 2 / 3);
    return size.expandedTo(window.minimumSize());
}

// "Window-Page" entries show a window again on another page or step: it opened at its
// designed size as the entry without the suffix.
bool OpenedAtDesign(const QString& shot) {
    return !shot.contains(QLatin1Char('-')) && !kOwnSize.contains(shot);
}

std::string Text(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// Parts of a compound control (a list's headers, a combo's editor) are laid out by it.
bool InsideCompound(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(p) != nullptr ||
            qobject_cast<const QComboBox*>(p) != nullptr ||
            qobject_cast<const QAbstractSpinBox*>(p) != nullptr) {
            return true;
        }
    }
    return false;
}

// What a control needs to show itself whole: a one-line label its whole text, a push button
// its text (not the style's customary width: a calendar's day buttons are narrower by
// design), a control given a minimum of its own that minimum, anything else its minimum size
// hint.
QSize Needed(const QWidget& w) {
    if (const auto* label = qobject_cast<const QLabel*>(&w);
        label != nullptr && !label->wordWrap()) {
        return label->sizeHint();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&w)) {
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        const QStyle* style = button->style();
        // The style's button margins, as a push button's own size hint counts them.
        const int margins = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                            2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        return QSize(button->fontMetrics().horizontalAdvance(text) + iconWidth + margins,
                     button->minimumSizeHint().height());
    }
    if (!w.minimumSize().isNull()) {
        return w.minimumSize();
    }
    return w.minimumSizeHint();
}

QString Describe(const QWidget& w) {
    const QString name = w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className())
                                                  : w.objectName();
    if (const auto* label = qobject_cast<const QLabel*>(&w)) {
        return name + " \"" + label->text().left(30) + "\"";
    }
    return name;
}

// The controls of the window that are cut short or lie over a sibling.
QStringList LayoutFaults(QWidget& window) {
    QStringList faults;
    std::vector<QWidget*> shown;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // A tab bar that runs short scrolls its tabs, by design.
        if (w->isWindow() || !w->isVisibleTo(&window) || InsideCompound(w, &window) ||
            qobject_cast<QTabBar*>(w) != nullptr) {
            continue;
        }
        shown.push_back(w);
        const QSize need = Needed(*w);
        if (need.isValid() && (w->width() < need.width() || w->height() < need.height())) {
            faults << QStringLiteral("%1 cut: %2x%3 of %4x%5")
                          .arg(Describe(*w))
                          .arg(w->width())
                          .arg(w->height())
                          .arg(need.width())
                          .arg(need.height());
        }
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            QWidget* a = shown[i];
            QWidget* b = shown[j];
            if (a->parentWidget() == b->parentWidget() && a->geometry().intersects(b->geometry())) {
                faults << Describe(*a) + " over " + Describe(*b);
            }
        }
    }
    return faults;
}

TEST(WindowLayout, EveryWindowOpensWholeOnTheScreenAndFitsAtItsMinimum) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), kScreen);
    QTemporaryDir scratch;
    // An empty position file: every window opens as on a fresh installation.
    GlobalIniManager().Initialize(scratch.filePath("POSITION.INI"));
    WindowGallery gallery;
    gallery.ShowEach(QDir(scratch.path()), [](const Shot& shot, QWidget* window) {
        SCOPED_TRACE(shot.name);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(kScreen.contains(window->frameGeometry()))
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        if (OpenedAtDesign(QString::fromLatin1(shot.name))) {
            EXPECT_EQ(Text(window->size()), Text(Designed(*window)));
        }
        EXPECT_TRUE(window->size().width() >= window->minimumSizeHint().width() &&
                    window->size().height() >= window->minimumSizeHint().height());
        EXPECT_GE(window->width(), TitleBarWidth(*window)) << "title cut";

        window->resize(window->minimumSize());
        SettleWindows();
        EXPECT_EQ(LayoutFaults(*window).join('\n').toStdString(), "")
            << "at " << Text(window->minimumSize());
        EXPECT_GE(window->width(), TitleBarWidth(*window)) << "title cut at the minimum";
    });
    // Only windows with a place of their own keep one: the splash, the About windows and the
    // Options windows open where they are put each time.
    for (const char* procedure : {"Splash", "About", "Setup"}) {
        EXPECT_EQ(GlobalIniManager().Get(procedure, "XPos", "none"), "none") << procedure;
    }
    EXPECT_NE(GlobalIniManager().Get("UpdatePasswords", "XPos", "none"), "none");
    GlobalIniManager().Shutdown();
}

}  // namespace
}  // namespace ql
