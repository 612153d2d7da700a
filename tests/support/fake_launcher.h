#pragma once

#include <QString>
#include <QUrl>
#include <vector>

#include "passwords/record_launcher.h"

namespace ql::testing {

// Remembers what a window asked the desktop to open or start.
class FakeLauncher final : public RecordLauncher {
  public:
    bool OpenUrl(const QUrl& url) override {
        urls.push_back(url.toString());
        return true;
    }
    bool StartProgram(const QString& commandLine) override {
        programs.push_back(commandLine);
        return true;
    }
    std::vector<QString> urls;
    std::vector<QString> programs;
};

}  // namespace ql::testing
