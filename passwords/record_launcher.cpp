#include "passwords/record_launcher.h"

#include <QDesktopServices>

#include "passwords/form/start_program.h"
#include "platform/runtime/message_service.h"

namespace ql {
namespace {

class SystemLauncher final : public RecordLauncher {
  public:
    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    bool StartProgram(const QString& commandLine) override {
        return StartRecordProgram(commandLine);
    }
};

}  // namespace

RecordLauncher& DesktopLauncher() {
    static SystemLauncher launcher;
    return launcher;
}

std::optional<QUrl> OpenableAddress(const QString& text) {
    const QString address = text.trimmed();
    if (address.isEmpty()) {
        return std::nullopt;
    }
    // A text with a scheme is taken as written; only a bare host name gets "http://".
    const bool hasScheme = address.contains(QLatin1Char(':'));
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

void StartRecordAddress(RecordLauncher& launcher, const QString& address) {
    if (address.trimmed().isEmpty()) {
        return;
    }
    if (const auto url = OpenableAddress(address)) {
        launcher.OpenUrl(*url);
        return;
    }
    Messages().Show(QStringLiteral("Start URL"),
                    QStringLiteral("Only web and mail addresses (http, https, ftp, mailto) are "
                                   "opened:|") +
                        address,
                    MessageIcon::Information, MessageButtons::Ok);
}

}  // namespace ql
