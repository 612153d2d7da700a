#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dictionary/dictionary.h"
#include "core/settings/settings_store.h"
#include "passwords/form/word_source.h"
#include "passwords/send/due_time.h"
#include "passwords/send/password_decipher.h"
#include "passwords/send/send_engine.h"
#include "passwords/send/send_queues.h"
#include "passwords/watched_passwords.h"
#include "platform/desktop/desktop.h"
#include "platform/runtime/clock.h"
#include "platform/ui/clipboard.h"

class QObject;

namespace ql {

class WindowManager;

// What the windows of quillock share while the program runs: the data dictionary, the clock,
// the desktop and the clipboard, the settings, the send queues and engine, the list of open
// password browses and the frame's globals. One object per program, made before the frame and
// handed to every window the frame starts. GUI thread only.
class Application {
  public:
    // `sendProblem`, when not empty, says why nothing can be typed into other windows here (no
    // display); sends are then refused with that reason.
    Application(Dictionary& dictionary, const Clock& clock, Desktop& desktop, Clipboard& clipboard,
                QString sendProblem = {}, CipherLibrary& cipherLibrary = SystemCipherLibrary());
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    Dictionary& dictionary() { return dictionary_; }
    const Clock& clock() const { return clock_; }
    Desktop& desktop() { return desktop_; }
    Clipboard& clipboard() { return clipboard_; }
    const QString& SendProblem() const { return sendProblem_; }
    // The CipherKey every window's field cipher is keyed with.
    const std::string& CipherKey() const { return cipherKey_; }
    // The cipher library the program's field ciphers run on.
    CipherLibrary& cipherLibrary() { return cipherLibrary_; }

    SettingsStore& settingsStore() { return settingsStore_; }
    Settings& settings() { return settings_; }
    // The password generator's word list, read once for the whole program.
    WordSource& words() { return words_; }

    // The field cipher the password records are under now: EncType read from the file, where
    // another program (a second quillock) may have changed it since the settings were loaded.
    // Such a change is taken up here: settings().encType follows it, and every window that
    // asked to be told (WhenCipherChanges) reads its records again once the current event is
    // done. Asked before every decipher and encipher, and inside the write transaction of every
    // save, where no other program can change it until the record is written.
    int32_t CipherInUse();
    // `reread` runs on `window` after every change of the cipher taken up, while it lives.
    void WhenCipherChanges(QObject* window, std::function<void()> reread);

    // Makes the send queues and the engine from the loaded settings; the queues post their
    // events to `frame`. Called once, by the frame, after LoadSettings. False when the field
    // cipher the watched records are deciphered with did not start.
    bool StartSending(QObject* frame);
    bool SendingStarted() const { return queues_ != nullptr; }
    SendQueues& queues() { return *queues_; }
    SendEngine& engine() { return *engine_; }

    // InactivityDeadline: the moment after which the inactivity countdown starts; 0 while the
    // inactivity shutdown is off.
    ClockInstant inactivityDeadline = 0;
    // Every window calls this on each event the user may have caused: the deadline moves to
    // QL_IT minutes from now.
    void RestartInactivityTimer();

    // The user number a toolbar user button chose (1 to 3), 0 for none; read and reset by the
    // password browse.
    int autoLoginUser = 0;
    // The first 90 characters of the clipboard after a clipboard filter, shown in the password
    // windows' clipboard box.
    QString clipboardDisplayText;

    // The password browses that are open, in the order they opened.
    void AddOpenBrowse(WindowManager* browse);
    void RemoveOpenBrowse(WindowManager* browse);
    std::vector<WindowManager*> OpenBrowses() const;

  private:
    Dictionary& dictionary_;
    const Clock& clock_;
    Desktop& desktop_;
    Clipboard& clipboard_;
    QString sendProblem_;
    CipherLibrary& cipherLibrary_;
    std::string cipherKey_;
    SettingsStore settingsStore_;
    Settings settings_;
    WordSource words_;
    WatchedPasswords watched_;
    std::unique_ptr<CipherPasswordDecipher> decipher_;
    std::unique_ptr<SendQueues> queues_;
    std::unique_ptr<SendEngine> engine_;
    std::vector<QPointer<WindowManager>> browses_;
    struct CipherWatcher {
        QPointer<QObject> window;
        std::function<void()> reread;
    };
    std::vector<CipherWatcher> cipherWatchers_;
};

}  // namespace ql
