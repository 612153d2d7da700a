/*
 * Tests the report writer: how controls in a band grow, wrap and push down what lies below them,
 * how printed bands break into pages with a repeated header and numbered footers, how a total band
 * sums a field, and how a Page keeps its items. Each test builds a ReportLayout, usually from
 * TestLayout, and hands it to a ReportWriter. It then either calls Render on one band and checks
 * the returned items and height, or calls Print several times and reads the result back through
 * TakePages. Expected positions are in layout units and are worked out from the layout's font
 * through TextWidth and LineHeight.
 */
#include "platform/report/report_writer.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/runtime/picture.h"

namespace ql::report {
namespace {

// The y of the page footer band; the page tests check that every item except the page number ends
// at or above it.
constexpr int kFooterTop = 9000;

// A Text control shows nameOrText as its literal text, while every other kind takes it as the name
// of the value it shows.
Control TextControl(ControlKind kind, const QString& nameOrText, MilRect rect) {
    Control control;
    control.kind = kind;
    if (kind == ControlKind::Text) {
        control.text = nameOrText;
    } else {
        control.name = nameOrText;
    }
    control.rect = rect;
    return control;
}

// With stretch set, the line grows to the band's height, as the vertical line in TestLayout must.
Control LineControl(MilRect rect, bool stretch = false) {
    Control control;
    control.kind = ControlKind::Line;
    control.rect = rect;
    control.stretch = stretch;
    return control;
}

// A page header with a title, a detail band of a name, a memo under it, a separator line below
// and a vertical line that stretches, a page footer with the page number, and a total band.
ReportLayout TestLayout() {
    ReportLayout layout;
    // Bands print inside this area, so the tests expect the first detail row at y 1500 and no
    // record above it.
    layout.area = {1000, 1500, 6000, 7600};
    layout.font = MakeFont(QStringLiteral("Arial"), 10);
    // The header's rect puts it at y 1000, which is where the title is expected on every page.
    Band header{BandKind::PageHeader, QStringLiteral("header"), {1000, 1000, 6000, 400}, {}};
    header.controls.push_back(
        TextControl(ControlKind::Text, QStringLiteral("Title"), {0, 0, 6000, 200}));
    Band detail{BandKind::Detail, QStringLiteral("detail"), {0, 0, 6000, 300}, {}};
    detail.controls.push_back(
        TextControl(ControlKind::Field, QStringLiteral("NAME"), {0, 0, 1900, 170}));
    detail.controls.push_back(
        TextControl(ControlKind::Memo, QStringLiteral("NOTES"), {2000, 0, 4000, 170}));
    // A zero-height line at y 250 lies below both text controls; it is the separator that must
    // move down when the memo grows.
    detail.controls.push_back(LineControl({0, 250, 6000, 0}));
    // The vertical line at x 1950 lies between the name, which ends at 1900, and the memo, which
    // starts at 2000.
    detail.controls.push_back(LineControl({1950, 0, 0, 300}, true));
    Band total{BandKind::Total, QStringLiteral("total"), {0, 0, 6000, 200}, {}};
    // The control is named LEVEL, Values sets level, and the sum test asks for Level, so the
    // totals test relies on the writer matching these names regardless of case.
    Control sum = TextControl(ControlKind::Field, QStringLiteral("LEVEL"), {0, 0, 2000, 170});
    // With sum set, the total band shows this field added up over the detail bands printed before
    // it.
    sum.sum = true;
    total.controls.push_back(sum);
    Band footer{BandKind::PageFooter, QStringLiteral("footer"), {1000, kFooterTop, 6000, 200}, {}};
    Control number = TextControl(ControlKind::PageNumber, QString(), {5000, 0, 1000, 170});
    // The test of the footers builds its expected text by calling Format on the page number with
    // this same picture.
    number.picture = "@pPage <<<#p";
    footer.controls.push_back(number);
    layout.bands = {header, detail, total, footer};
    return layout;
}

// level defaults to an empty string, which the sum test uses as one of its non-numeric inputs.
BandValues Values(const QString& name, const QString& notes, const QString& level = {}) {
    BandValues values;
    values.Set(QStringLiteral("name"), name);
    values.Set(QStringLiteral("notes"), notes);
    values.Set(QStringLiteral("level"), level);
    return values;
}

// Builds count lines joined by newlines with no newline at the end, so Lines(3) gives note1, note2
// and note3 on three lines.
QString Lines(int count, const QString& prefix = QStringLiteral("note")) {
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        lines << prefix + QString::number(i);
    }
    return lines.join(QLatin1Char('\n'));
}

// Returns the first Text item whose text matches exactly, or nullopt when there is none.
std::optional<PageItem> FindText(const Page& page, const QString& text) {
    for (const PageItem& item : page.Items()) {
        if (item.kind == PageItem::Kind::Text && item.text == text) {
            return item;
        }
    }
    return std::nullopt;
}

TEST(ReportWriter, BandGrowsToItsMemoAndMovesWhatLiesBelow) {
    ReportWriter writer(TestLayout());
    const Band& detail = *writer.Layout().FindBand(QStringLiteral("detail"));
    const int lineHeight = LineHeight(writer.Layout().font);

    const auto small = writer.Render(detail, Values(QStringLiteral("a"), QStringLiteral("one")));
    // A one-line memo fits the designed height, so the band keeps its height of 300.
    EXPECT_EQ(small.height, 300);

    const auto tall = writer.Render(detail, Values(QStringLiteral("a"), Lines(12)));
    int memoBottom = 0;
    int separatorY = -1;
    int verticalBottom = 0;
    // Memo lines are picked out by their prefix, the separator by its zero height, and any other
    // line is the stretching vertical one.
    for (const PageItem& item : tall.items) {
        if (item.kind == PageItem::Kind::Text && item.text.startsWith(QLatin1String("note"))) {
            memoBottom = std::max(memoBottom, item.rect.y() + item.rect.height());
        } else if (item.kind == PageItem::Kind::Line && item.rect.height() == 0) {
            separatorY = item.rect.y();
        } else if (item.kind == PageItem::Kind::Line) {
            verticalBottom = item.rect.y() + item.rect.height();
        }
    }
    // Twelve memo lines, each at least one line height tall, must reach at least 12 times
    // lineHeight.
    EXPECT_GE(memoBottom, 12 * lineHeight);
    EXPECT_GT(separatorY, memoBottom) << "the separator stays below the grown memo";
    EXPECT_GE(tall.height, separatorY);
    EXPECT_EQ(verticalBottom, tall.height) << "a stretching line reaches the grown bottom";
}

// The words are longer than the 1900-wide name field, so the field has to break them or widen
// itself.
TEST(ReportWriter, ALongValueWrapsAndIsNeverCut) {
    const QString longName = QStringLiteral("averyveryverylongaccountnameatthebank ") +
                             QStringLiteral("withmorewordsthanonelinecanhold ").repeated(3);
    // A wrapping field wraps in its width; one that does not wrap takes the room its longest
    // word needs, the memo beside it making way, and wraps there.
    for (const bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "wrapping" : "not wrapping");
        ReportLayout layout = TestLayout();
        // controls[0] is the NAME field.
        layout.FindBand(QStringLiteral("detail"))->controls[0].wrap = wrap;
        ReportWriter writer(layout);
        const auto rendered = writer.Render(*writer.Layout().FindBand(QStringLiteral("detail")),
                                            Values(longName, QStringLiteral("notes")));
        int notesX = 0;
        for (const PageItem& item : rendered.items) {
            if (item.text == QLatin1String("notes")) {
                notesX = item.rect.x();
            }
        }
        // When wrapping, the memo keeps its designed x of 2000; when not wrapping, it is pushed
        // right by at least the width of the first word.
        EXPECT_GE(notesX, wrap ? 2000 : TextWidth(longName.section(u' ', 0, 0), layout.font));
        QString joined;
        int lines = 0;
        for (const PageItem& item : rendered.items) {
            if (item.kind == PageItem::Kind::Text && item.text != QLatin1String("notes")) {
                EXPECT_LT(item.rect.right(), notesX) << "it never runs into the memo";
                // QRect::right() is one less than the exclusive edge, hence the +1. A wrapping
                // field must fit its 1900 width, and a field that does not wrap must fit the 6000
                // band.
                EXPECT_LE(item.rect.right() + 1, wrap ? 1900 : 6000);
                joined += item.text;
                ++lines;
            }
        }
        EXPECT_GT(lines, 2);
        // Spaces are stripped before comparing, because a line break may drop or move a space.
        EXPECT_EQ(QString(joined).remove(QLatin1Char(' ')),
                  QString(longName).remove(QLatin1Char(' ')))
            << "nothing of the value is lost";
        EXPECT_GT(rendered.height, 300);
    }
}

TEST(ReportWriter, AWrappingTextGrowsItsBandAndPushesDownWhatLiesBelow) {
    ReportLayout layout = TestLayout();
    Band& header = *layout.FindBand(QStringLiteral("header"));
    const QString caption = QStringLiteral("Do Not Repeat for # of Seconds");
    // Both added controls have zero height: the caption is 700 wide at y 200, and "below" sits at
    // y 380.
    header.controls.push_back(TextControl(ControlKind::Text, caption, {0, 200, 700, 0}));
    header.controls.push_back(
        TextControl(ControlKind::Text, QStringLiteral("below"), {0, 380, 700, 0}));
    // Not wrapping, the caption takes the blank on its right and stays on one line.
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrapping" : "one line");
        // controls[1] is the caption, because the title is controls[0].
        header.controls[1].wrap = wrap;
        ReportWriter writer(layout);
        const auto rendered =
            writer.Render(*writer.Layout().FindBand(QStringLiteral("header")), {});
        QString joined;
        int belowY = -1;
        for (const PageItem& item : rendered.items) {
            if (item.text == QLatin1String("below")) {
                belowY = item.rect.y();
            } else if (item.rect.y() >= 200) {
                joined += item.text;
            }
        }
        EXPECT_EQ(QString(joined).remove(QLatin1Char(' ')),
                  QString(caption).remove(QLatin1Char(' ')));
        // "below" moves down from 380 only when the caption wraps onto further lines.
        EXPECT_EQ(belowY > 380, wrap);
    }
}

TEST(ReportWriter, BreaksPagesRepeatsTheHeaderAndNumbersTheFooters) {
    ReportWriter writer(TestLayout());
    // Sixty records with three-line memos are needed to fill more than two pages.
    for (int i = 1; i <= 60; ++i) {
        // The numbers are zero-padded to three digits, giving rec001 to rec060, so the check of
        // record order compares whole strings.
        writer.Print(QStringLiteral("detail"),
                     Values(QStringLiteral("rec%1").arg(i, 3, 10, QLatin1Char('0')), Lines(3)));
    }
    const ReportPages pages = writer.TakePages();
    ASSERT_GT(pages.Count(), 2);
    int records = 0;
    for (int p = 0; p < pages.Count(); ++p) {
        const Page& page = pages.At(p);
        SCOPED_TRACE(p + 1);
        const std::optional<PageItem> title = FindText(page, QStringLiteral("Title"));
        ASSERT_TRUE(title.has_value());
        // The header is repeated at its own y of 1000 on every page, not just on the first.
        EXPECT_EQ(title->rect.y(), 1000);
        const QString numberText = QString::fromStdString(*Format(double(p + 1), "@pPage <<<#p"));
        const std::optional<PageItem> number = FindText(page, numberText);
        ASSERT_TRUE(number.has_value()) << pages.PageText(p).toStdString();
        EXPECT_EQ(number->rect.y(), kFooterTop);
        for (const PageItem& item : page.Items()) {
            if (item.text == numberText) {
                continue;
            }
            // A negative height counts as zero, so only an item's real bottom is compared with the
            // footer's top.
            EXPECT_LE(item.rect.y() + std::max(0, item.rect.height()), kFooterTop)
                << item.text.toStdString();
            if (item.text.startsWith(QLatin1String("rec"))) {
                EXPECT_GE(item.rect.y(), 1500);
                // Records must appear in print order across the pages, each one exactly once.
                EXPECT_EQ(item.text,
                          QStringLiteral("rec%1").arg(++records, 3, 10, QLatin1Char('0')));
            }
        }
    }
    EXPECT_EQ(records, 60);
}

TEST(ReportWriter, ABandTallerThanAPageGoesOnOverThePages) {
    ReportWriter writer(TestLayout());
    writer.Print(QStringLiteral("detail"), Values(QStringLiteral("first"), QStringLiteral("x")));
    // The memo has 150 lines, enough that the tests expect the output to cover at least three
    // pages.
    writer.Print(QStringLiteral("detail"),
                 Values(QStringLiteral("long"), Lines(150, QStringLiteral("n"))));
    writer.Print(QStringLiteral("detail"), Values(QStringLiteral("after"), QStringLiteral("y")));
    const ReportPages pages = writer.TakePages();
    ASSERT_GE(pages.Count(), 3);
    QStringList memo;
    for (int p = 0; p < pages.Count(); ++p) {
        for (const PageItem& item : pages.At(p).Items()) {
            if (item.kind == PageItem::Kind::Text && item.text.startsWith(QLatin1Char('n'))) {
                // Every memo line that carries over onto a later page stays within the print area
                // and above the footer.
                EXPECT_GE(item.rect.y(), 1500);
                EXPECT_LE(item.rect.y() + item.rect.height(), kFooterTop);
                memo << item.text;
            }
        }
    }
    // Joining the memo lines from all pages must give back the full input, in order, with no line
    // lost or repeated.
    EXPECT_EQ(memo.join(QLatin1Char('\n')), Lines(150, QStringLiteral("n")));
    // The band printed after the long one must be found on the last page.
    EXPECT_TRUE(FindText(pages.At(pages.Count() - 1), QStringLiteral("after")).has_value());
}

TEST(ReportWriter, TotalBandSumsTheDetailBandsPrinted) {
    ReportWriter writer(TestLayout());
    // 1 + 2 + 3.5 gives 6.5; the empty value and the non-numeric value add nothing.
    for (const char* level : {"1", "2", "3.5", "", "not a number"}) {
        writer.Print(QStringLiteral("detail"),
                     Values(QStringLiteral("a"), {}, QString::fromLatin1(level)));
    }
    // The total band is printed by its kind, with no values of its own.
    writer.Print(BandKind::Total);
    EXPECT_DOUBLE_EQ(writer.Sum(QStringLiteral("Level")), 6.5);
    const ReportPages pages = writer.TakePages();
    EXPECT_TRUE(FindText(pages.At(0), QStringLiteral("6.5")).has_value())
        << pages.PageText(0).toStdString();
}

TEST(ReportWriter, ControlsShowTheirValues) {
    struct Case {
        ControlKind kind;
        std::string picture;
        QString value;
        QString expected;
    };
    // SetDateTime fixes the day and clock, so the expected Date and Time text can be made with
    // Format and the same picture.
    const long day = 82000;
    const long clock = 4500001;
    const Case cases[] = {
        {ControlKind::Field, "@s3", QStringLiteral("abcdef"), QStringLiteral("abc")},
        {ControlKind::Field, "", QStringLiteral("as is"), QStringLiteral("as is")},
        {ControlKind::Field, "@n3B", QStringLiteral("0"), QString()},
        // A number's picture pads it to its width: the padding is not printed as text.
        {ControlKind::Field, "@n_6B", QStringLiteral("42"), QStringLiteral("42")},
        {ControlKind::Field, "@d4b", QString::number(day),
         QString::fromStdString(*Format(double(day), "@d4b"))},
        {ControlKind::Date, "@D3", QString(), QString::fromStdString(*Format(double(day), "@D3"))},
        {ControlKind::Time, "@T3", QString(),
         QString::fromStdString(*Format(double(clock), "@T3"))},
        {ControlKind::PageNumber, "@N4", QString(), QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        ReportLayout layout = TestLayout();
        Control control = TextControl(c.kind, QStringLiteral("VALUE"), {0, 0, 2000, 170});
        control.picture = c.picture;
        layout.FindBand(QStringLiteral("detail"))->controls = {control};
        ReportWriter writer(layout);
        writer.SetDateTime(day, clock);
        BandValues values;
        values.Set(QStringLiteral("value"), c.value);
        writer.Print(QStringLiteral("detail"), values);
        const ReportPages pages = writer.TakePages();
        QStringList shown;
        for (const PageItem& item : pages.At(0).Items()) {
            // The detail band prints first at the area's top, y 1500, so only its items are
            // collected; the header and footer lie elsewhere.
            if (item.rect.y() == 1500) {
                shown << item.text;
            }
        }
        // The texts are joined with | so that a value split into several items shows up as a
        // mismatch.
        EXPECT_EQ(shown.join(QLatin1Char('|')), c.expected);
    }
}

TEST(ReportWriter, PlacesTextBySizeAndJustificationAndSkipsHiddenControls) {
    ReportLayout layout = TestLayout();
    // With a zero-size rect, the control starts at x 100 and takes the width of its text.
    Control unsized = TextControl(ControlKind::Text, QStringLiteral("Page:"), {100, 0, 0, 0});
    Control right = TextControl(ControlKind::Text, QStringLiteral("right"), {1000, 0, 2000, 170});
    right.justify = Justify::Right;
    Control centre = TextControl(ControlKind::Text, QStringLiteral("centre"), {3000, 0, 2000, 170});
    centre.justify = Justify::Center;
    Control hidden = TextControl(ControlKind::Text, QStringLiteral("hidden"), {0, 0, 500, 170});
    hidden.hidden = true;
    Control check =
        TextControl(ControlKind::CheckBox, QStringLiteral("MONITOR"), {5000, 0, 900, 170});
    // The check box shows its text as a caption and takes its checked state from the value named
    // MONITOR, which is set below as Monitor to 1.
    check.text = QStringLiteral("Monitor");
    layout.FindBand(QStringLiteral("detail"))->controls = {unsized, right, centre, hidden, check};
    ReportWriter writer(layout);
    BandValues values;
    values.Set(QStringLiteral("Monitor"), QStringLiteral("1"));
    const auto band = writer.Render(*writer.Layout().FindBand(QStringLiteral("detail")), values);
    // The hidden control produces no item, so five controls give four items, in control order.
    ASSERT_EQ(band.items.size(), 4u);
    const QFont& font = layout.font;
    EXPECT_EQ(band.items[0].rect.x(), 100);
    EXPECT_NEAR(band.items[0].rect.width(), TextWidth(QStringLiteral("Page:"), font), 1);
    // Right-justified text ends at the control's right edge, 1000 + 2000 = 3000.
    EXPECT_NEAR(band.items[1].rect.right() + 1, 3000, 1);
    const int centreWidth = TextWidth(QStringLiteral("centre"), font);
    // Centred text starts at the control's x plus half the blank space: 3000 + (2000 - width) / 2.
    EXPECT_NEAR(band.items[2].rect.x(), 3000 + (2000 - centreWidth) / 2, 1);
    EXPECT_EQ(band.items[3].kind, PageItem::Kind::CheckBox);
    EXPECT_TRUE(band.items[3].checked);
    // No control is taller than the band, so the band keeps its height of 300.
    EXPECT_EQ(band.height, 300);
}

TEST(ReportWriter, ReplaceForWidth) {
    struct Case {
        ResizeAnchor anchor;
        int x;
        int oldWidth;
        int newWidth;
        int expected;
    };
    const Case cases[] = {
        {ResizeAnchor::Center, 0, 7500, 7500, 0},       // unchanged width
        {ResizeAnchor::Center, 0, 7500, 9800, 1150},    // a 7500 wide title stays centred
        {ResizeAnchor::Right, 6667, 7500, 9800, 8967},  // the page number keeps its margin
        {ResizeAnchor::Right, 6667, 7500, 5000, 4167},
        {ResizeAnchor::Right, 100, 7500, 5000, 0},  // never off the left edge
    };
    for (const Case& c : cases) {
        Control control;
        // Centred controls are 7500 wide, so the new x is (newWidth - 7500) / 2, e.g. 2300 / 2 =
        // 1150. Right-anchored controls move by newWidth - oldWidth: 6667 + 2300 = 8967, 6667 -
        // 2500 = 4167, and 100 - 2500 = -2400, which is clamped to 0.
        control.rect = {c.x, 0, c.anchor == ResizeAnchor::Center ? 7500 : 833, 167};
        ReplaceForWidth(control, c.oldWidth, c.newWidth, c.anchor);
        EXPECT_EQ(control.rect.x, c.expected) << c.x << " " << c.newWidth;
    }
}

TEST(ReportPagesStore, APageGivesBackEveryItemAsItWasAdded) {
    auto item = [](PageItem::Kind kind, QRect rect, int baseline, const QString& text, int font,
                   QColor colour, int pen, bool checked) {
        PageItem made;
        made.kind = kind;
        made.rect = rect;
        made.baseline = baseline;
        made.text = text;
        made.font = font;
        made.colour = colour;
        made.penWidth = pen;
        made.checked = checked;
        return made;
    };
    // The items cover edge cases: a negative x, a zero-height line, non-Latin text with a
    // four-byte UTF-8 character, a font of -1, a translucent colour, a zero-size rect and a
    // 4000-character text.
    const std::vector<PageItem> added = {
        item(PageItem::Kind::Text, QRect(100, 200, 3000, 180), 340, QStringLiteral("Service"), 0,
             Qt::black, 10, false),
        item(PageItem::Kind::Text, QRect(0, 10999, 8500, 4000), 14999,
             QString::fromUtf8("Пароль λ 密码 \xF0\x9F\x94\x91"), 3, QColor(0, 0, 128), 10, false),
        item(PageItem::Kind::Line, QRect(-40, 500, 8000, 0), 0, {}, -1, QColor(255, 0, 0, 128), 25,
             false),
        item(PageItem::Kind::Box, QRect(250, 250, 8000, 10500), 0, {}, -1, Qt::black, 1, false),
        item(PageItem::Kind::CheckBox, QRect(600, 700, 2000, 200), 850, QStringLiteral("Active"),
             200, Qt::black, 10, true),
        item(PageItem::Kind::Text, QRect(5, 6, 0, 0), 6, QString(4000, QLatin1Char('x')), 1,
             Qt::black, 10, false),
    };
    Page page;
    for (const PageItem& one : added) {
        page.Add(one);
    }
    // Shrink is called before reading back, so the items must survive it unchanged.
    page.Shrink();
    const std::vector<PageItem> back = page.Items();
    ASSERT_EQ(back.size(), added.size());
    ASSERT_EQ(page.ItemCount(), int(added.size()));
    for (size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].kind, added[i].kind);
        EXPECT_EQ(back[i].rect, added[i].rect);
        EXPECT_EQ(back[i].text, added[i].text);
        EXPECT_EQ(back[i].colour, added[i].colour);
        EXPECT_EQ(back[i].penWidth, added[i].penWidth);
        EXPECT_EQ(back[i].checked, added[i].checked);
        // Baseline and font are compared only for items with text; the line and the box items
        // carry none.
        if (!added[i].text.isEmpty()) {
            EXPECT_EQ(back[i].baseline, added[i].baseline);
            EXPECT_EQ(back[i].font, added[i].font);
        }
    }
}

}  // namespace
}  // namespace ql::report
