#pragma once

#include <QString>
#include <optional>

#include "core/dictionary/dictionary.h"
#include "platform/runtime/command_line.h"

namespace ql {

enum class SyncDirection { Receive, Send };

// A synchronisation asked for on the command line.
struct SyncRequest {
    SyncDirection direction = SyncDirection::Receive;
    QString user;      // up to 128 characters
    QString password;  // up to 128 characters; never shown or logged
    QString file;      // up to 255 characters

    bool Complete() const;  // user, password and file all given
};

// The request the command line makes, or nothing when it asks for no synchronisation.
// Direction: the first letter of "Sync=" (else "SYNC="), "I" receives and "O" sends;
// without one, "/SyncIn" ("/SYNCIN", "/Syncin") receives and "/SyncOut" ("/Syncout",
// "/SYNCOUT") sends, sending winning when both are given. Any other letter (lower case
// too) asks for nothing. User: "UserName=", "Name=", "NAME=", else the 2nd positional
// argument; password: "Password=", "PASSWORD=", else the 3rd; file: "File=", else the 4th,
// else "FILE=".
std::optional<SyncRequest> SyncRequestOf(const CommandLine& commandLine);

// Runs the synchronisation the command line asks for, without the frame, and returns the
// program's exit code; nothing when it asks for none (the frame then opens as usual).
// The user is looked up by name and his password checked as the log-in does; the file is
// the one named. Exit codes: 0 done (also when there was nothing to carry over); 1 the
// log-in, the file or a record failed; 2 the parameters are incomplete. Every failure is
// told through the message service; the password never appears in a message.
std::optional<int> CommandLineSync(const CommandLine& commandLine, Dictionary& dictionary);

}  // namespace ql
