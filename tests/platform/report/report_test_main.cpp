// Report tests lay out text with real fonts and run the preview on Qt's offscreen platform,
// with a screen of a desktop's size.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/offscreen_screen.h"

int main(int argc, char** argv) {
    QTemporaryDir config;
    if (!ql::testing::UseOffscreenScreen(config)) {
        return 2;
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
