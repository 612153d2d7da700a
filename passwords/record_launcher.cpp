#include "passwords/record_launcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QObject>

#include "passwords/desktop_opener.h"
#include "passwords/form/start_program.h"
#include "platform/runtime/message_service.h"

namespace ql {
namespace {

class SystemLauncher final : public RecordLauncher {
  public:
    bool OpenUrl(const QUrl& url, OpenFailed failed) override {
        // Only the desktop's opener says whether anything could open the address; without it
        // Qt looks for a browser itself ($BROWSER and the like) and knows only that it started.
        if (const auto started = OpenWithDesktopOpener(url, std::move(failed))) {
            return *started;
        }
        return QDesktopServices::openUrl(url);
    }
    bool StartProgram(const QString& commandLine) override {
        return StartRecordProgram(commandLine);
    }
};

}  // namespace

RecordLauncher& DesktopLauncher() {
    static SystemLauncher launcher;
    return launcher;
}

namespace {

// The local file a text names, when it names one by its full path, "~/" or a "file:" URL;
// an empty text otherwise.
QString LocalPath(const QString& address) {
    if (address.startsWith(QLatin1String("~/"))) {
        return QDir::homePath() + address.mid(1);
    }
    if (address.startsWith(QLatin1Char('/'))) {
        return address;
    }
    if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(address, QUrl::StrictMode);
        return url.isValid() && url.isLocalFile() ? url.toLocalFile() : QString();
    }
    return {};
}

// A document the desktop may open: a file that is there and is not a program, which is the
// Send button's job and is started without the desktop's help.
bool IsDocument(const QFileInfo& file) {
    return file.exists() && file.isFile() && !file.isExecutable();
}

}  // namespace

std::optional<QUrl> OpenableAddress(const QString& text) {
    const QString address = text.trimmed();
    if (address.isEmpty()) {
        return std::nullopt;
    }
    if (const QString path = LocalPath(address); !path.isEmpty()) {
        const QFileInfo file(path);
        return IsDocument(file) ? std::optional<QUrl>(QUrl::fromLocalFile(file.absoluteFilePath()))
                                : std::nullopt;
    }
    // A text with a scheme is taken as written; of the bare names only a "www." host is an
    // address, as "statement.doc" is no more a host than a document.
    const bool hasScheme = address.contains(QLatin1Char(':'));
    if (!hasScheme && !address.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    const QUrl url = hasScheme ? QUrl(address, QUrl::StrictMode) : QUrl::fromUserInput(address);
    if (!url.isValid()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        return url.path().isEmpty() ? std::nullopt : std::optional<QUrl>(url);
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
        scheme != QLatin1String("ftp")) {
        return std::nullopt;
    }
    return url.host().isEmpty() ? std::nullopt : std::optional<QUrl>(url);
}

QString AddressRefusal(const QString& text) {
    const QString address = text.trimmed();
    if (const QString path = LocalPath(address); !path.isEmpty()) {
        const QFileInfo file(path);
        if (!file.exists()) {
            return QObject::tr("There is no such document:|") + address;
        }
        return QObject::tr("Only documents are opened, not programs or folders:|") + address;
    }
    return QObject::tr(
               "Only web and mail addresses (http, https, ftp, mailto) and documents "
               "named by their full path are opened:|") +
           address;
}

bool StartAddress(RecordLauncher& launcher, const QString& text) {
    const QString address = text.trimmed();
    if (address.isEmpty()) {
        return false;
    }
    if (const auto url = OpenableAddress(text)) {
        const auto tell = [address](const QString& reason) {
            Messages().Show(QObject::tr("Start URL"),
                            QObject::tr("Nothing could open this address:|") + address +
                                QLatin1Char('|') + reason,
                            MessageIcon::Exclamation, MessageButtons::Ok);
        };
        if (!launcher.OpenUrl(*url, tell)) {
            tell(
                QObject::tr("No program that opens web addresses and documents could be "
                            "started. Install a web browser and the desktop's opener "
                            "(xdg-open, in xdg-utils)."));
            return false;
        }
        return true;
    }
    Messages().Show(QObject::tr("Start URL"), AddressRefusal(text), MessageIcon::Information,
                    MessageButtons::Ok);
    return false;
}

}  // namespace ql
