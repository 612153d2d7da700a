#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/dictionary/dictionary.h"
#include "core/settings/settings_store.h"

namespace ql::testing {

// What tests write into a data folder, as quillock leaves it.

// One settings row; the Configuration file is made when the folder has none yet.
inline void PutSetting(Dictionary& dictionary, const char* key, const char* value) {
    FileManager& config = dictionary.Access(DataFileId::Configuration);
    ASSERT_EQ(config.Open(true).code, StorageErrorCode::None);
    SettingsStore(config).PutConfigValue(value, key);
}

// A Passwords record as the monitor watches or sends it; the password is stored as given.
struct PasswordRecordFields {
    std::string user = "alice";
    std::string service{};
    std::string name = "me";
    std::string password{};
    std::string windowTitle{};
    std::string windowContents{};
    std::string paste = "[NAME]";
    bool monitor = false;
    int repeatSeconds = 0;
    std::optional<int> secondsToWait{};  // the file's default when not given
};

inline void AddPasswordRecord(Dictionary& dictionary, const PasswordRecordFields& fields) {
    FileManager& passwords = dictionary.Access(DataFileId::Passwords);
    ASSERT_EQ(passwords.EnsureFileOpen(), CompletionLevel::Benign);
    Record r = passwords.NewRecord();
    passwords.ClearAndPrime(r);
    r.SetText("P_:User", fields.user);
    r.SetText("P_:Service", fields.service);
    r.SetText("P_:Name", fields.name);
    r.SetText("P_:Password", fields.password);
    r.SetText("P_:WindowTitleToLocate", fields.windowTitle);
    r.SetText("P_:WindowContents", fields.windowContents);
    r.SetText("P_:Paste", fields.paste);
    r.SetNumber("P_:Monitor", fields.monitor ? 1 : 0);
    r.SetNumber("P_:DoNotRepeatSeconds", fields.repeatSeconds);
    if (fields.secondsToWait) {
        r.SetNumber("P_:SecondsToWait", *fields.secondsToWait);
    }
    ASSERT_EQ(passwords.StorePrimedRecordSilently(r), CompletionLevel::Benign);
}

}  // namespace ql::testing
