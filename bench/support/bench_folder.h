#pragma once

#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/cipher/password_cipher.h"
#include "core/dictionary/dictionary.h"
#include "core/login/user_password.h"
#include "core/settings/settings_store.h"
#include "passwords/application.h"
#include "passwords/unavailable_desktop.h"
#include "platform/cipherlib/cipher_lib.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/runtime/scripted_message_service.h"
#include "platform/ui/clipboard.h"

namespace ql {

// A data folder for a benchmark: its dictionary, the application object over no display with
// the field cipher Blowfish, and one user without a password. The benchmark adds its records
// (in one transaction, through Passwords()).
class BenchFolder {
  public:
    BenchFolder(const char* user, int32_t today) : clock_(today, 100) {
        if (!dir_.isValid()) {
            std::abort();
        }
        settings_.folder = dir_.path().toStdString();
        settings_.cipherKey = std::string(64, '7');
        settings_.syncFile = settings_.folder / "quillock.syn";
        settings_.seefFile = settings_.folder / "SEEF";
        errors_.Initialize();
        dictionary_.Initialize(errors_, settings_, clock_);
        GlobalIniManager().Initialize(
            QString::fromStdString((settings_.folder / "POSITION.INI").string()));
        app_ = std::make_unique<Application>(dictionary_, clock_, desktop_, clipboard_);
        if (!LoadSettings(app_->settingsStore(), app_->settings())) {
            std::abort();
        }
        // The installation's cipher, as stored and as loaded.
        app_->settingsStore().PutConfigNumber(cph::kBlowfish, "EncType");
        app_->settings().encType = cph::kBlowfish;
        app_->StartSending(nullptr);
        FileManager& users = dictionary_.Access(DataFileId::Users);
        Record record = users.NewRecord();
        users.ClearAndPrime(record);
        record.SetText("U_:Name", user);
        SetNoPassword(record);
        if (users.EnsureFileOpen() != CompletionLevel::Benign ||
            users.StorePrimedRecordSilently(record) != CompletionLevel::Benign ||
            Passwords().EnsureFileOpen() != CompletionLevel::Benign) {
            std::abort();
        }
    }
    ~BenchFolder() {
        app_.reset();
        GlobalIniManager().Shutdown();
        dictionary_.Shutdown();
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    Application& app() { return *app_; }
    FileManager& Passwords() { return dictionary_.Access(DataFileId::Passwords); }
    std::filesystem::path Path(const char* name) const { return settings_.folder / name; }
    ScriptedMessageService& messages() { return messages_; }

    // `plain` as the record stores it in P_:Password and P_:ConfirmPassword.
    std::string Enciphered(const std::string& plain) {
        PasswordFields fields;
        std::string padded = plain;
        padded.resize(kCipherFieldSize, ' ');
        std::copy(padded.begin(), padded.end(), fields.password.begin());
        fields.confirmPassword = fields.password;
        if (!EncryptPassword(app_->CipherKey(), cph::kBlowfish, fields.password,
                             fields.confirmPassword)
                 .Succeeded()) {
            std::abort();
        }
        return std::string(fields.password.begin(), fields.password.end());
    }

  private:
    QTemporaryDir dir_;
    ScriptedMessageService messages_;
    ScopedMessageService useMessages_{messages_};
    ErrorManager errors_;
    FakeClock clock_;
    DataFileSettings settings_;
    Dictionary dictionary_;
    UnavailableDesktop desktop_{QStringLiteral("no display in the benchmark")};
    SystemClipboard clipboard_;
    std::unique_ptr<Application> app_;
};

}  // namespace ql
