#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace ql {

// How the password windows start what a record names: its web address and its program or
// document. Tests give a launcher of their own.
class RecordLauncher {
  public:
    // Told, on the GUI thread, why the program that was to open an address gave up.
    using OpenFailed = std::function<void(const QString& reason)>;

    virtual ~RecordLauncher() = default;
    // Opens a web or mail address or a local document with the desktop's opener. False when
    // nothing could be started to open it; when what was started gives up a moment later,
    // `failed` (may be empty) hears the reason.
    virtual bool OpenUrl(const QUrl& url, OpenFailed failed) = 0;
    // Starts a record's program or document without a shell and without waiting for it
    // (StartProgramFallback); when nothing could be started the user has been told.
    virtual bool StartProgram(const QString& commandLine) = 0;
};

// The desktop's URL handler and StartRecordProgram.
RecordLauncher& DesktopLauncher();

// The address "Start URL" may open for a record's P_:URL: an http, https, ftp or mailto
// address ("www.example.com" reads as http), or an existing local document named by its full
// path, "~/" or a "file:" URL. Anything else (a bare name, a program, a folder, another
// scheme) is never handed to the desktop: nothing is answered for it.
std::optional<QUrl> OpenableAddress(const QString& text);

// Why OpenableAddress refuses `text`, as the message the user is shown; the text is named.
QString AddressRefusal(const QString& text);

// "Start URL": opens the address with the launcher, or tells the user what was refused and
// why, and also when nothing on the computer could open it (at once, or when the opener gives
// up). False when nothing was started.
bool StartAddress(RecordLauncher& launcher, const QString& text);

}  // namespace ql
