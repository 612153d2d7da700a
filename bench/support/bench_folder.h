#pragma once

#include <QApplication>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_data_folder.h"
#include "passwords/application.h"
#include "passwords/unavailable_desktop.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/runtime/scripted_message_service.h"
#include "platform/ui/clipboard.h"

namespace ql {

// A data folder (bench::BenchFiles) with the application object the windows share, over no
// display, its messages answered by a script: for benchmarks that open the program's windows in
// their own process (offscreen).
class BenchFolder {
  public:
    // A temporary folder with one user, `user`, without a password; the benchmark adds its
    // records (in one transaction, through Passwords()).
    BenchFolder(const char* user, int32_t today) : BenchFolder(std::filesystem::path(), today) {
        if (!files_.AddUser(user)) {
            std::abort();
        }
    }
    // The folder of `records` records that bench::BenchDataFolder makes and keeps (its user
    // "alice").
    BenchFolder(int records, int32_t today) : BenchFolder(DataFolder(records), today) {}
    ~BenchFolder() {
        app_.reset();
        GlobalIniManager().Shutdown();
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    Application& app() { return *app_; }
    bench::BenchFiles& files() { return files_; }
    FileManager& Passwords() { return files_.Passwords(); }
    std::filesystem::path Path(const char* name) const { return files_.Path(name); }
    ScriptedMessageService& messages() { return messages_; }
    std::string Enciphered(const std::string& plain) const { return files_.Enciphered(plain); }

  private:
    BenchFolder(const std::filesystem::path& folder, int32_t today)
        : clock_(today, 100), files_(clock_, folder) {
        GlobalIniManager().Initialize(QString::fromStdString(files_.Path("POSITION.INI").string()));
        app_ = std::make_unique<Application>(files_.dictionary(), clock_, desktop_, clipboard_);
        if (!LoadSettings(app_->settingsStore(), app_->settings())) {
            std::abort();
        }
        app_->StartSending(nullptr);
    }
    static std::filesystem::path DataFolder(int records) {
        std::filesystem::path folder = bench::BenchDataFolder(records);
        if (folder.empty()) {
            std::abort();
        }
        return folder;
    }

    ScriptedMessageService messages_;
    ScopedMessageService useMessages_{messages_};
    FakeClock clock_;
    bench::BenchFiles files_;
    UnavailableDesktop desktop_{QStringLiteral("no display in the benchmark")};
    SystemClipboard clipboard_;
    std::unique_ptr<Application> app_;
};

// The application object of a benchmark that opens windows offscreen, made on the first call
// and kept for the process; `name` is the program's name.
inline void NeedApplication(const char* name) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

}  // namespace ql
