// The print preview on the screens of small desktops, 1024x768 and 1280x800: it opens whole
// on each, also where a larger screen left a larger place stored, and pulled back onto the
// screen after being pushed half off it, it is no wider than the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <memory>

#include "platform/report/report_preview.h"
#include "platform/runtime/ini_file_manager.h"
#include "support/offscreen_screen.h"
#include "support/report_sheets.h"

namespace ql::report {
namespace {

void Settle() {
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
    }
}

std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

TEST(PreviewOnSmallScreens, OpensWholeAndIsNeverWiderThanTheScreen) {
    const auto pages = std::make_shared<const ReportPages>(testing::Sheets(2));
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        for (const bool stored : {false, true}) {
            SCOPED_TRACE(Text(area) + (stored ? " stored on a larger screen" : " fresh"));
            QTemporaryDir dir;
            GlobalIniManager().Initialize(dir.filePath("POSITION.INI"));
            if (stored) {
                const std::pair<const char*, int> place[] = {
                    {"XPos", area.x() + 200}, {"YPos", 40}, {"Width", 1100}, {"Height", 1000}};
                for (const auto& [entry, value] : place) {
                    ASSERT_TRUE(
                        GlobalIniManager().Put("ReportPreview", entry, QString::number(value)));
                }
            }
            QWidget owner;
            owner.setGeometry(area.x() + 10, area.y() + 10, 300, 200);
            owner.show();
            QApplication::setActiveWindow(&owner);
            QPointer<ReportPreview> preview =
                new ReportPreview(pages, PreviewRequest{QStringLiteral("Passwords by Name")});
            ASSERT_TRUE(preview->Start());
            Settle();
            EXPECT_TRUE(area.contains(preview->frameGeometry())) << Text(preview->frameGeometry());
            EXPECT_LE(preview->minimumWidth(), area.width());
            EXPECT_LE(preview->minimumHeight(), area.height());

            // Pushed half off the right edge and pulled back again.
            preview->move(area.right() - preview->width() / 2, preview->y());
            Settle();
            preview->move(area.right() + 1 - preview->frameGeometry().width(), preview->y());
            Settle();
            EXPECT_LE(preview->frameGeometry().width(), area.width());
            EXPECT_TRUE(area.contains(preview->frameGeometry())) << Text(preview->frameGeometry());
            preview->close();
            Settle();
            GlobalIniManager().Shutdown();
        }
    }
}

}  // namespace
}  // namespace ql::report

int main(int argc, char** argv) {
    QTemporaryDir config;
    if (!ql::testing::UseOffscreenScreens(config, {QSize(1024, 768), QSize(1280, 800)})) {
        return 2;
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
