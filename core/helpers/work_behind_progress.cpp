#include "core/helpers/work_behind_progress.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/runtime/title_bar.h"

namespace ql {
namespace {

constexpr int kSteps = 1000;
constexpr int kShowAfterMs = 500;
constexpr int kRefreshMs = 100;

}  // namespace

std::unique_ptr<QProgressDialog> MakeWorkProgress(const QString& title, const QString& text,
                                                  QWidget* parent) {
    auto window = std::make_unique<QProgressDialog>(parent);
    window->setObjectName(QStringLiteral("workProgress"));
    window->setWindowTitle(title);
    auto* label = new QLabel(text, window.get());
    label->setObjectName(QStringLiteral("workText"));
    label->setWordWrap(true);
    window->setLabel(label);
    window->setCancelButton(nullptr);
    window->setRange(0, kSteps);
    window->setAutoClose(false);
    window->setAutoReset(false);
    // The dialog places its text and bar itself: it is kept as large as they need, and as wide
    // as its title.
    window->setMinimumSize(window->sizeHint().expandedTo(QSize(TitleBarWidth(*window), 0)));
    return window;
}

void WorkBehindProgress(const QString& title, const QString& text,
                        const std::function<void(const WorkProgress&)>& work) {
    // A run without windows (the command-line synchronisation) has no window to keep alive
    // nor any to show: the work simply runs.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        work([](double) {});
        return;
    }
    std::atomic<int> steps{0};
    std::atomic<bool> ended{false};
    const std::unique_ptr<QProgressDialog> shown =
        MakeWorkProgress(title, text, QApplication::activeWindow());
    QProgressDialog& window = *shown;
    window.setWindowModality(Qt::ApplicationModal);
    window.setMinimumDuration(kShowAfterMs);
    window.setValue(0);

    QEventLoop loop;
    QTimer refresh;
    refresh.setInterval(kRefreshMs);
    QObject::connect(&refresh, &QTimer::timeout, &loop, [&] {
        window.setValue(steps.load());
        if (ended.load()) {
            loop.quit();
        }
    });
    std::thread worker([&] {
        work([&steps](double done) { steps.store(int(std::clamp(done, 0.0, 1.0) * kSteps)); });
        ended.store(true);
    });
    refresh.start();
    loop.exec();
    worker.join();
}

}  // namespace ql
