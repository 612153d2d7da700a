#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cipher/password_cipher.h"
#include "passwords/send/secret_string.h"

namespace ql {

// The longest P_:DoNotRepeatSeconds a watched record waits between sends: one day, as the
// form offers. Stored values beyond it are read as it.
inline constexpr int32_t kMostRepeatSeconds = 86400;

// What the send engine needs of one Passwords record.
struct SendRecord {
    std::string service;  // P_:Service, also the title of its messages
    std::string name;     // P_:Name
    // P_:Password as the user sees it, when the caller has deciphered it...
    SecretString password;
    // ...or the two enciphered fields as stored, which the queue deciphers when it takes the
    // record. When set, `password` is ignored.
    std::optional<PasswordFields> storedPassword;
    std::string url;                 // P_:URL
    std::string notes;               // P_:Notes
    std::string moreNotes;           // P_:MoreNotes
    std::string windowTitle;         // P_:WindowTitleToLocate; blank = the window with the focus
    std::string windowContents;      // P_:WindowContents; blank = no check
    std::string paste;               // P_:Paste, the send script
    int32_t secondsToWait = 0;       // P_:SecondsToWait
    int32_t doNotRepeatSeconds = 0;  // P_:DoNotRepeatSeconds; 0 = send once
    bool directSend = false;         // P_:DirectSend
    bool monitor = false;            // P_:Monitor
    std::string user;                // P_:User
};

// The settings the send engine reads.
struct SendConfig {
    int32_t groupSize = 1;    // QL_BS: the most characters typed in one group
    int32_t groupPause = 0;   // QL_GD: hundredths waited after each group and each command
    bool monitoring = false;  // QL_MA: watched records are sent
};

// Where the queue reads a user's watched records (P_:Monitor = 1) from, in the order of the
// key P_:KeyMonitor (user, monitor flag, service). The frame reads them from the Passwords
// file; their password comes enciphered (storedPassword).
class WatchedRecordSource {
  public:
    virtual ~WatchedRecordSource() = default;
    virtual std::vector<SendRecord> WatchedRecords(std::string_view user) = 0;
};

}  // namespace ql
