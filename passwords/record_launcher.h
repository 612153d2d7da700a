#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace ql {

// How the password windows start what a record names: its web address and its program or
// document. Tests give a launcher of their own.
class RecordLauncher {
  public:
    virtual ~RecordLauncher() = default;
    // Opens a web or mail address with the desktop's URL handler.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Starts a record's program or document without a shell and without waiting for it
    // (StartProgramFallback); when nothing could be started the user has been told.
    virtual bool StartProgram(const QString& commandLine) = 0;
};

// The desktop's URL handler and StartRecordProgram.
RecordLauncher& DesktopLauncher();

// The address "Start URL" may open for a record's P_:URL: http, https, ftp and mailto only
// ("www.example.com" reads as http). Anything else (a file, a program, another scheme) is
// never handed to the desktop: nothing is answered for it.
std::optional<QUrl> OpenableAddress(const QString& text);

// "Start URL" on a record's P_:URL, for the password browse and the tray monitor alike: an
// address OpenableAddress takes is opened; any other text is refused and the user told.
// A blank one does nothing.
void StartRecordAddress(RecordLauncher& launcher, const QString& address);

}  // namespace ql
