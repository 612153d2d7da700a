// Renders each window to build/screenshots/<name>.png so the windows can be looked at
// without running the programs. A window is added as one entry of Shots(): a name and
// a function that builds the window with sample data and returns it.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "core/helpers/select_date.h"
#include "platform/runtime/clock.h"
#include "platform/ui/record_processor.h"
#include "platform/ui/text_file_viewer.h"

namespace ql {
namespace {

struct Shot {
    const char* name;
    // Builds and shows the window; returns the widget to render.
    std::function<QWidget*(QWidget& caller, const QDir& scratch)> make;
};

const FakeClock& SampleClock() {
    static const FakeClock clock(DayNumberFromDate({2026, 3, 14}), 4500000);
    return clock;
}

std::vector<Shot> Shots() {
    return {
        {"SelectDate",
         [](QWidget& caller, const QDir&) -> QWidget* {
             SelectDate(&caller, "Expiry Date", DayNumberFromDate({2026, 3, 14}), SampleClock(),
                        [](int32_t) {});
             return caller.findChild<SelectDateWindow*>();
         }},
        {"TextFileViewer",
         [](QWidget&, const QDir& scratch) -> QWidget* {
             QFile file(scratch.filePath("KEYCODES.TXT"));
             file.open(QIODevice::WriteOnly);
             for (int i = 1; i <= 12; ++i) {
                 file.write(QStringLiteral("F%1%2%3\n")
                                .arg(i)
                                .arg(QString(), 8 - QString::number(i).size())
                                .arg(111 + i)
                                .toLatin1());
             }
             file.close();
             auto* viewer = new TextFileViewer;
             viewer->Load(file.fileName());
             viewer->resize(360, 260);
             viewer->show();
             return viewer;
         }},
        {"RecordProcessor",
         [](QWidget& caller, const QDir&) -> QWidget* {
             auto* pass = new RecordProcessor(&caller, "Exporting Passwords");
             pass->SetText("Exporting records...");
             pass->SetTotal(400);
             pass->SetBatchSize(1);
             auto count = std::make_shared<int>(0);
             pass->Start(
                 [count] {
                     return ++*count < 400 ? RecordProcessor::Step::Continue
                                           : RecordProcessor::Step::Finished;
                 },
                 [](RecordProcessor::Outcome, int64_t) {});
             for (int i = 0; i < 170; ++i) {
                 QApplication::processEvents();
             }
             return pass;
         }},
    };
}

}  // namespace
}  // namespace ql

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
    QDir().mkpath(out.path());
    QTemporaryDir scratch;
    int failures = 0;
    for (const ql::Shot& shot : ql::Shots()) {
        QWidget caller;
        caller.resize(640, 480);
        caller.show();
        QWidget* window = shot.make(caller, QDir(scratch.path()));
        if (window == nullptr) {
            std::fprintf(stderr, "%s: no window\n", shot.name);
            ++failures;
            continue;
        }
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
        }
        const QString file = out.filePath(QString::fromLatin1(shot.name) + ".png");
        if (!window->grab().save(file)) {
            std::fprintf(stderr, "%s: cannot write %s\n", shot.name, qPrintable(file));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(file));
        if (window->parent() == nullptr) {
            delete window;
        }
    }
    return failures == 0 ? 0 : 1;
}
