#pragma once

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

namespace ql::testing {

// Sets Qt's offscreen platform up with screens of desktops' sizes side by side, left to right
// (before the application object is made), so that windows open and are placed as on a user's
// screens. The folder holds the platform's configuration and must live as long as the
// application.
inline bool UseOffscreenScreens(const QTemporaryDir& folder, const std::vector<QSize>& sizes) {
    QFile file(folder.filePath("screen.json"));
    QByteArray screens;
    int x = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        screens += (i > 0 ? ", " : "") + QByteArray(R"({"name": "Screen)") +
                   QByteArray::number(qulonglong(i)) + R"(", "x": )" + QByteArray::number(x) +
                   R"(, "y": 0, "width": )" + QByteArray::number(sizes[i].width()) +
                   R"(, "height": )" + QByteArray::number(sizes[i].height()) +
                   R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})";
        x += sizes[i].width();
    }
    const QByteArray config = R"({"screens": [)" + screens + "]}";
    if (!file.open(QIODevice::WriteOnly) || file.write(config) < 0) {
        return false;
    }
    file.close();
    const QByteArray platform = "offscreen:configfile=" + file.fileName().toLocal8Bit();
    setenv("QT_QPA_PLATFORM", platform.constData(), 1);
    return true;
}

// One screen of a desktop's size.
inline bool UseOffscreenScreen(const QTemporaryDir& folder, int width = 1280, int height = 1024) {
    return UseOffscreenScreens(folder, {QSize(width, height)});
}

}  // namespace ql::testing
