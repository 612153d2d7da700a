// Opening the password generator beside opening the Options window, as the user opens them in
// the running program: the real frame (offscreen) on a data folder of 1,000 records, the
// Options item of its menu, and the "Generate" button of the password form opened from a
// password list. Each is timed from the click to the window's first paint, and the generator
// also to the moment it is ready (it has taken the word list: the word kinds are usable), then
// closed. The generator's first opening in the program (which starts reading the word list) is
// timed apart, to paint and to ready. Prints both, their ratios and the machine's load.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "bench_data_folder.h"
#include "core/cipher/cipher_key.h"
#include "core/dictionary/dictionary.h"
#include "core/dictionary/dictionary_schemas.h"
#include "core/options/options_window.h"
#include "core/program_startup.h"
#include "event_loop.h"
#include "passwords/application.h"
#include "passwords/browse_passwords.h"
#include "passwords/form/generate_password.h"
#include "passwords/form/update_passwords.h"
#include "passwords/frame_procedures.h"
#include "passwords/main_frame.h"
#include "passwords/unavailable_desktop.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/runtime/qt_message_service.h"
#include "platform/storage/structure_registry.h"
#include "platform/ui/clipboard.h"

namespace ql::bench {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// The first paint of any widget of a window of the kind, anywhere in the program.
template <class Window>
class FirstPaintOf : public QObject {
  public:
    FirstPaintOf() { qApp->installEventFilter(this); }
    ~FirstPaintOf() override { qApp->removeEventFilter(this); }
    std::optional<Clock::time_point> painted;
    QPointer<Window> window;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted && watched->isWidgetType()) {
            if (auto* shown = qobject_cast<Window*>(static_cast<QWidget*>(watched)->window())) {
                painted = Clock::now();
                window = shown;
            }
        }
        return false;
    }
};

// The program as main() runs it, on the 1,000-record folder: the frame shown, a password
// list of the folder's user open and its form opened with Add.
class Program {
  public:
    static Program& Get() {
        static Program program;
        return program;
    }
    Main* frame() { return frame_; }
    Application& app() { return *app_; }
    UpdatePasswordsWindow* form() { return form_; }
    bool ready() const { return frame_ && form_; }

  private:
    Program() {
        const std::filesystem::path folder = BenchDataFolder(1000);
        if (folder.empty()) {
            return;
        }
        QString problem;
        EnterDataFolder(QString::fromStdString(folder.string()), problem);
        DataFileSettings files;
        files.folder = folder;
        files.cipherKey = PrepareCipherKey();
        GlobalErrorManager().Initialize();
        GlobalIniManager().Initialize(QString::fromStdString((folder / "POSITION.INI").string()));
        DictionaryInit(files, clock_);
        RegisterDataFileVersions();
        app_ = std::make_unique<Application>(DataDictionary(), clock_, desktop_, clipboard_);
        frame_ = new Main(*app_);
        ConnectFrameProcedures(*frame_, *app_);
        if (!frame_->Start()) {
            return;
        }
        app_->autoLoginUser = 1;
        QPointer<BrowsePasswords> browse = OpenBrowsePasswords(*app_);
        if (!Until([&] { return browse && browse->Session().has_value(); })) {
            return;
        }
        browse->findChild<QPushButton*>(QStringLiteral("addButton"))->click();
        Until([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* form = qobject_cast<UpdatePasswordsWindow*>(w);
                    form && form->isVisible()) {
                    form_ = form;
                }
            }
            return form_ != nullptr;
        });
    }

    SystemClock clock_;
    UnavailableDesktop desktop_{QStringLiteral("no display in the benchmark")};
    SystemClipboard clipboard_;
    std::unique_ptr<Application> app_;
    QPointer<Main> frame_;
    QPointer<UpdatePasswordsWindow> form_;
};

struct Opened {
    Milliseconds painted;
    Milliseconds ready;  // the first paint for a window that is ready once painted
};

// Clicks `open`, waits for the window's first paint and then until `ready` holds for it; closes
// it. Nothing when it never showed or never became ready.
template <class Window>
std::optional<Opened> OpenOnce(const std::function<void()>& open,
                               const std::function<bool(Window&)>& ready = {}) {
    FirstPaintOf<Window> watch;
    const auto started = Clock::now();
    open();
    if (!Until([&] { return watch.painted.has_value(); })) {
        return std::nullopt;
    }
    QPointer<Window> window = watch.window;
    if (ready && !Until([&] { return window && ready(*window); })) {
        return std::nullopt;
    }
    const Opened took{*watch.painted - started, Clock::now() - started};
    window->close();
    Until([&] { return !window || !window->isVisible(); });
    QCoreApplication::processEvents();
    return took;
}

// The generator is ready once it has taken the word list: the label that says it is being read
// has gone and the word kinds can be chosen.
bool GeneratorReady(GeneratePasswordWindow& window) {
    const auto* state = window.findChild<QWidget*>(QStringLiteral("wordListState"));
    return state == nullptr || state->isHidden();
}

void OpenOptions() {
    Program::Get().frame()->findChild<QAction*>(QStringLiteral("Options"))->trigger();
}

void OpenGenerator() {
    Program::Get().form()->findChild<QPushButton*>(QStringLiteral("generateButton"))->click();
}

void BM_GeneratorBesideOptions(benchmark::State& state) {
    Program& program = Program::Get();
    if (!program.ready()) {
        state.SkipWithError("the program did not come up");
        return;
    }
    // The first opening of the program starts reading the word list (and fills an empty
    // Words file); it is timed apart, to its first paint and to ready.
    const auto first = OpenOnce<GeneratePasswordWindow>(OpenGenerator, GeneratorReady);
    if (!first) {
        state.SkipWithError("the generator did not show or never became ready");
        return;
    }
    const std::string loadBefore = MachineLoad();
    Milliseconds generator{}, generatorReady{}, options{};
    for (auto _ : state) {
        const auto made = OpenOnce<GeneratePasswordWindow>(OpenGenerator, GeneratorReady);
        const auto set = OpenOnce<OptionsWindow>(OpenOptions);
        if (!made || !set) {
            state.SkipWithError("a window did not show");
            return;
        }
        generator += made->painted;
        generatorReady += made->ready;
        options += set->painted;
        state.SetIterationTime(made->ready.count() / 1000);
    }
    const double runs = double(state.iterations());
    state.counters["generator_ms"] = generator.count() / runs;
    state.counters["generator_ready_ms"] = generatorReady.count() / runs;
    state.counters["options_ms"] = options.count() / runs;
    state.counters["ratio"] = generator.count() / options.count();
    state.counters["ready_ratio"] = generatorReady.count() / options.count();
    state.counters["first_generator_ms"] = first->painted.count();
    state.counters["first_generator_ready_ms"] = first->ready.count();
    state.SetLabel("1,000 records; load " + loadBefore + " / " + MachineLoad());
}
BENCHMARK(BM_GeneratorBesideOptions)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ql::bench

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ql::QtMessageService messages;
    ql::ScopedMessageService useMessages(messages);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
