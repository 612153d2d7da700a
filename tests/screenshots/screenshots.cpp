// Renders each window to build/screenshots/<name>.png at the size it opens with, and to
// <name>-min.png at its minimum size, so the windows can be looked at without running the
// programs.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/runtime/ini_file_manager.h"
#include "window_gallery.h"

namespace {

bool Save(QWidget& window, const QString& file) {
    if (!window.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
    QDir().mkpath(out.path());
    QTemporaryDir scratch;
    // Positions and list layouts go to the scratch folder, as on a fresh installation.
    ql::GlobalIniManager().Initialize(QDir(scratch.path()).filePath("POSITION.INI"));
    int failures = 0;
    ql::WindowGallery gallery;
    gallery.ShowEach(QDir(scratch.path()), [&](const ql::Shot& shot, QWidget* window) {
        if (window == nullptr) {
            std::fprintf(stderr, "%s: no window\n", shot.name);
            ++failures;
            return;
        }
        if (!Save(*window, out.filePath(QString::fromLatin1(shot.name) + ".png"))) {
            ++failures;
        }
        window->resize(window->minimumSize());
        ql::SettleWindows();
        if (!Save(*window, out.filePath(QString::fromLatin1(shot.name) + "-min.png"))) {
            ++failures;
        }
    });
    return failures == 0 ? 0 : 1;
}
