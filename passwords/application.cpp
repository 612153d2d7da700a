/*
 * Holds what quillock's windows share. The constructor opens the configuration, word and password
 * files from the dictionary and prepares the cipher key. StartSending later builds a decipherer,
 * the send queues and the engine, each on the one before. CipherInUse notices a changed stored
 * cipher and queues a reread on the registered windows still alive. Open browses sit behind
 * guarded pointers, so a deleted window drops out of OpenBrowses by itself.
 */
#include "passwords/application.h"

#include <QtGlobal>
#include <algorithm>

#include "core/cipher/cipher_key.h"
#include "passwords/program_names.h"
#include "platform/ui/window_manager.h"

// Resources of a static library are linked only when something refers to them.
static void InitQuillockResources() {
    Q_INIT_RESOURCE(quillock);
}

namespace ql {

Application::Application(Dictionary& dictionary, const Clock& clock, Desktop& desktop,
                         Clipboard& clipboard, QString sendProblem, CipherLibrary& cipherLibrary)
    : dictionary_(dictionary),
      clock_(clock),
      desktop_(desktop),
      clipboard_(clipboard),
      sendProblem_(std::move(sendProblem)),
      cipherLibrary_(cipherLibrary),
      cipherKey_(PrepareCipherKey()),
      settingsStore_(dictionary.Access(DataFileId::Configuration)),
      words_(dictionary.Access(DataFileId::Words)),
      watched_(dictionary.Access(DataFileId::Passwords)) {
    InitQuillockResources();
    desktop_.SetProgramClasses(ProgramClasses());
}

Application::~Application() = default;

bool Application::StartSending(QObject* frame) {
    SendConfig config;
    config.groupSize = settings_.groupSize;
    config.groupPause = settings_.groupDelay;
    config.monitoring = settings_.monitorAtStart != 0;
    // The decipherer must exist before the queues, which keep a reference to it; the queues and
    // engine are made even when it did not start, so SendingStarted is true either way.
    decipher_ = std::make_unique<CipherPasswordDecipher>(
        cipherKey_, [this] { return CipherInUse(); }, cipherLibrary_);
    queues_ = std::make_unique<SendQueues>(clock_, config, *decipher_, watched_, frame);
    engine_ = std::make_unique<SendEngine>(*queues_, desktop_, clock_);
    return decipher_->Started();
}

int32_t Application::CipherInUse() {
    // A read that failed (told by the store) is no change.
    const int stored = StoredCipherType(settingsStore_).value_or(settings_.encType);
    if (stored != settings_.encType) {
        settings_.encType = stored;
        // Watchers whose window has been deleted are dropped first, so nothing is posted to a dead
        // object.
        std::erase_if(cipherWatchers_, [](const CipherWatcher& w) { return !w.window; });
        for (const CipherWatcher& watcher : cipherWatchers_) {
            // Queued, so each reread runs after the current event finishes rather than inside this
            // call.
            QMetaObject::invokeMethod(watcher.window, watcher.reread, Qt::QueuedConnection);
        }
    }
    return stored;
}

void Application::WhenCipherChanges(QObject* window, std::function<void()> reread) {
    cipherWatchers_.push_back({window, std::move(reread)});
}

void Application::RestartInactivityTimer() {
    // A setting of 0 turns the deadline off; with 5 minutes the deadline is Now plus 30000 clock
    // units.
    inactivityDeadline =
        settings_.inactivityMinutes > 0
            ? Now(clock_) + static_cast<ClockInstant>(settings_.inactivityMinutes) * 6000
            : 0;
}

void Application::AddOpenBrowse(WindowManager* browse) {
    browses_.emplace_back(browse);
}

void Application::RemoveOpenBrowse(WindowManager* browse) {
    std::erase_if(browses_, [browse](const QPointer<WindowManager>& b) { return b == browse; });
}

std::vector<WindowManager*> Application::OpenBrowses() const {
    std::vector<WindowManager*> open;
    for (const QPointer<WindowManager>& b : browses_) {
        if (b) {
            open.push_back(b);
        }
    }
    return open;
}

}  // namespace ql
