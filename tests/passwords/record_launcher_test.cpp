// The desktop launcher of both programs with a stand-in for the desktop's opener on the PATH:
// what it is handed, and what the user hears when it gives up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "passwords/record_launcher.h"
#include "support/test_application.h"

namespace ql::testing {
namespace {

class DesktopOpener : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(bin_.isValid());
        path_ = qgetenv("PATH");
        browser_ = qgetenv("BROWSER");
        qputenv("PATH", bin_.path().toLocal8Bit());
        qunsetenv("BROWSER");
    }
    void TearDown() override {
        qputenv("PATH", path_);
        if (!browser_.isNull()) {
            qputenv("BROWSER", browser_);
        }
    }

    // An opener that notes what it was handed and ends with `code`.
    void InstallOpener(int code) {
        QFile script(bin_.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"${0%/*}/handed\"\n"
                                    "exit %1\n")
                         .arg(code)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Handed() {
        QFile file(bin_.filePath("handed"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Opens `url` and runs events until the opener has been heard of; the reason it gave up.
    std::optional<QString> Open(const QUrl& url, bool* started = nullptr) {
        std::optional<QString> failure;
        const bool began =
            DesktopLauncher().OpenUrl(url, [&failure](const QString& reason) { failure = reason; });
        if (started != nullptr) {
            *started = began;
        }
        QElapsedTimer waited;
        waited.start();
        while (began && !failure && (Handed().isEmpty() || waited.elapsed() < 1000) &&
               waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return failure;
    }

    QTemporaryDir bin_;
    QByteArray path_;
    QByteArray browser_;
};

TEST_F(DesktopOpener, GetsTheAddressAsOneArgumentAndTellsWhyItGaveUp) {
    const struct {
        int code;
        const char* reason;  // nullptr: it opened
    } cases[] = {
        {0, nullptr},
        {2, "The document is not there."},
        {3, "No program that opens it is installed."},
        {4, "The program that opens it failed (xdg-open ended with code 4)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        QFile::remove(bin_.filePath("handed"));
        InstallOpener(c.code);
        bool started = false;
        const auto failure = Open(QUrl("https://bank.example/a b?q=$(id)&x='y'"), &started);
        EXPECT_TRUE(started);
        EXPECT_EQ(Handed(), "https://bank.example/a%20b?q=$(id)&x='y'\n");
        if (c.reason == nullptr) {
            EXPECT_FALSE(failure.has_value()) << failure->toStdString();
        } else {
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(*failure, c.reason);
        }
    }
    // A local document is handed over by its path.
    QFile::remove(bin_.filePath("handed"));
    InstallOpener(0);
    EXPECT_FALSE(Open(QUrl::fromLocalFile("/tmp/my statement.pdf")).has_value());
    EXPECT_EQ(Handed(), "/tmp/my statement.pdf\n");
}

TEST_F(DesktopOpener, WithoutAnOpenerOrABrowserNothingStarts) {
    bool started = true;
    EXPECT_FALSE(Open(QUrl("https://bank.example"), &started).has_value());
    EXPECT_FALSE(started);
}

}  // namespace
}  // namespace ql::testing
