// The main of tests whose windows open on Qt's offscreen platform with one screen of a
// desktop's size, so that they are placed and sized as on a user's screen.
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
