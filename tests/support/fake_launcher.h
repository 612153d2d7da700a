#pragma once

#include <QString>
#include <QTimer>
#include <QUrl>
#include <vector>

#include "passwords/record_launcher.h"

namespace ql::testing {

// Remembers what a window asked the desktop to open or start.
class FakeLauncher final : public RecordLauncher {
  public:
    // What becomes of an address: it opens, nothing can be started to open it, or the opener
    // gives up a moment later for `failure`.
    enum class Outcome { Opens, NothingStarts, OpenerGivesUp };

    bool OpenUrl(const QUrl& url, OpenFailed failed) override {
        urls.push_back(url.toString());
        if (outcome == Outcome::NothingStarts) {
            return false;
        }
        if (outcome == Outcome::OpenerGivesUp && failed) {
            QTimer::singleShot(0, [failed, reason = failure] { failed(reason); });
        }
        return true;
    }
    bool StartProgram(const QString& commandLine) override {
        programs.push_back(commandLine);
        return true;
    }
    Outcome outcome = Outcome::Opens;
    QString failure = QStringLiteral("No program that opens it is installed.");
    std::vector<QString> urls;
    std::vector<QString> programs;
};

}  // namespace ql::testing
