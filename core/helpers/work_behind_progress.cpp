#include "core/helpers/work_behind_progress.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>

namespace ql {
namespace {

constexpr int kSteps = 1000;
constexpr int kShowAfterMs = 500;
constexpr int kRefreshMs = 100;

}  // namespace

void WorkBehindProgress(const QString& title, const QString& text,
                        const std::function<void(const WorkProgress&)>& work) {
    std::atomic<int> steps{0};
    std::atomic<bool> ended{false};
    QProgressDialog window(text, QString(), 0, kSteps, QApplication::activeWindow());
    window.setObjectName(QStringLiteral("workProgress"));
    window.setWindowTitle(title);
    window.setWindowModality(Qt::ApplicationModal);
    window.setMinimumDuration(kShowAfterMs);
    window.setAutoClose(false);
    window.setAutoReset(false);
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
