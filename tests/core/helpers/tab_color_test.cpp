/*
 * Checks that TabColorClass, after Init on a window and a Refresh, colours the tab row of each
 * QTabWidget under it and the widgets on each tab page. A further Refresh follows the current tab.
 * Colours are passed as integers, decoded as the expected QColor values show.
 */
#include "core/helpers/tab_color.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/helpers/form_controls.h"

namespace ql {
namespace {

TEST(TabColor, SelectedTabStandsOutAndChildrenFollowTheirTab) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* sheet = new QTabWidget;
    layout->addWidget(sheet);
    auto* first = new QWidget;
    auto* onFirst = new QLabel("first", first);
    auto* second = new QWidget;
    auto* onSecond = new QLabel("second", second);
    sheet->addTab(first, "Service");
    sheet->addTab(second, "URL");
    QFont italic = sheet->tabBar()->font();
    italic.setItalic(true);
    sheet->tabBar()->setFont(italic);
    window.show();

    // The expectations show 0x00FFFF becoming #ffff00 and 0xFF0000 becoming QColor(0, 0, 255), so
    // the low byte is red and the high byte is blue.
    const int32_t yellow = 0x00FFFF, blue = 0xFF0000, grey = 0xC0C0C0, black = 0;
    TabColorClass colors;
    colors.Init(window, yellow, blue, true, true, false, black, grey);
    // The selected tab gets the blue text and the yellow background; the other tabs get black text
    // and the grey background.
    colors.Refresh();

    QTabBar* bar = sheet->tabBar();
    EXPECT_EQ(bar->tabTextColor(0), QColor(0, 0, 255));
    EXPECT_EQ(bar->tabTextColor(1), QColor(0, 0, 0));
    // Weights are set as weights: bold for the selected tab, normal for the others; the
    // italic style of the row is left alone.
    EXPECT_EQ(bar->styleSheet(),
              "QTabBar::tab:selected { background: #ffff00; font-weight: 700; }\n"
              "QTabBar::tab:!selected { background: #c0c0c0; font-weight: 400; }\n");
    EXPECT_TRUE(bar->font().italic());
    // Widgets follow their own tab page. Those on the selected page take its yellow background,
    // and those on the others take the black text colour. Page children are not made bold.
    EXPECT_EQ(onFirst->palette().color(QPalette::Window), QColor(255, 255, 0));
    EXPECT_EQ(onSecond->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_FALSE(onFirst->font().bold());

    // Refresh is called again after switching, and the highlight moves to tab 1 and its page.
    sheet->setCurrentIndex(1);
    colors.Refresh();
    EXPECT_EQ(bar->tabTextColor(1), QColor(0, 0, 255));
    EXPECT_EQ(onSecond->palette().color(QPalette::Window), QColor(255, 255, 0));

    // With no-wizard, a sheet in wizard style keeps its colours.
    TabColorClass noWizard;
    SetWizardStyle(sheet, true);
    bar->setTabTextColor(0, QColor(1, 2, 3));
    // A second instance, initialised with the other flags, leaves the tab colours of a
    // wizard-style sheet as they were.
    noWizard.Init(window, yellow, blue, false, false, true, black, grey);
    noWizard.Refresh();
    EXPECT_EQ(bar->tabTextColor(0), QColor(1, 2, 3));
}

}  // namespace
}  // namespace ql
