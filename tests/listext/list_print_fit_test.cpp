#include <gtest/gtest.h>

#include <numeric>

#include "listext/list_print.h"

namespace ql {
namespace {

// Ten mils a character a point, captions and data alike: sizes are easy to work out.
int FakeWidth(const QString& text, int points, bool) {
    return int(text.size()) * points * 10;
}

TEST(ListPrintFit, LargestSizeThatFitsElseSmallestWithRightmostColumnsLeftOut) {
    const QString x80(80, u'x');
    const QString x100(100, u'x');
    struct Case {
        const char* what;
        std::vector<PrintColumnText> columns;
        int points;
        // The widths before the spare width is shared out, in printed order.
        std::vector<int> needed;
    };
    const Case cases[] = {
        {"narrow set at the largest size", {{"A", "abcd"}, {"B", "ab"}}, 9, {414, 234}},
        {"fits only one size down", {{"A", x100}, {"B", "0123456789"}}, 8, {8048, 848}},
        {"wide set at the smallest size, rightmost dropped",
         {{"A", x80}, {"B", x80}, {"C", x80}},
         6,
         {4836, 4836}},
        {"a caption wider than its data widens the column",
         {{"Long caption", "x"}, {"B", "x"}},
         9,
         {1134, 144}},
        {"indents count at the printing size",
         {{"A", "ab", 0, 3}, {"B", "ab", 2, 0}},
         9,
         {288, 234}},
        {"a lone column wider than the page is cut to it", {{"A", QString(200, u'x')}}, 6, {9800}},
    };
    for (const Case& c : cases) {
        const ListPrintFit fit = FitListColumns(c.columns, 9800, 9, 6, FakeWidth);
        EXPECT_EQ(fit.points, c.points) << c.what;
        ASSERT_EQ(fit.widths.size(), c.needed.size()) << c.what;
        EXPECT_EQ(std::accumulate(fit.widths.begin(), fit.widths.end(), 0), 9800) << c.what;
        // Every printed column gets the same share of what is left over.
        const int spare = fit.widths.front() - c.needed.front();
        EXPECT_GE(spare, 0) << c.what;
        for (size_t i = 0; i + 1 < c.needed.size(); ++i) {
            EXPECT_EQ(fit.widths[i] - c.needed[i], spare) << c.what << " column " << i;
        }
    }
}

TEST(ListPrintFit, NothingToFitGivesNoColumns) {
    EXPECT_TRUE(FitListColumns({}, 9800, 9, 6, FakeWidth).widths.empty());
    // Sizes given the wrong way round still fit between them.
    const ListPrintFit fit = FitListColumns({{"A", "a"}}, 9800, 6, 9, FakeWidth);
    EXPECT_EQ(fit.points, 9);
}

}  // namespace
}  // namespace ql
