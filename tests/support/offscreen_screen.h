#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace ql::testing {

// Sets Qt's offscreen platform up with one screen of a desktop's size (before the application
// object is made), so that windows open and are placed as on a user's screen. The folder holds
// the platform's configuration and must live as long as the application.
inline bool UseOffscreenScreen(const QTemporaryDir& folder, int width = 1280, int height = 1024) {
    QFile file(folder.filePath("screen.json"));
    const QByteArray config = R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": )" +
                              QByteArray::number(width) + R"(, "height": )" +
                              QByteArray::number(height) +
                              R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    if (!file.open(QIODevice::WriteOnly) || file.write(config) < 0) {
        return false;
    }
    file.close();
    const QByteArray platform = "offscreen:configfile=" + file.fileName().toLocal8Bit();
    setenv("QT_QPA_PLATFORM", platform.constData(), 1);
    return true;
}

}  // namespace ql::testing
