/*
 * Builds the fixed password reports' layouts as plain data. Small helpers each fill one Control of
 * a given kind and rectangle. Each layout function then places a page header, a detail band and a
 * page footer into a ReportLayout, and the master report also gets two empty group bands. The run
 * fills the detail band's named Field, Memo and CheckBox controls from each record, and the report
 * writer prints the bands.
 */
#include "reports/fixed_report_layouts.h"

namespace ql {
namespace {

using report::Band;
using report::BandKind;
using report::Control;
using report::ControlKind;
using report::MakeFont;
using report::ReportLayout;

// A caption whose text is read as Latin-1; captions placed by their corner alone keep the 0, 0
// size defaults.
Control Label(const char* text, int x, int y, int w = 0, int h = 0) {
    Control control;
    control.kind = ControlKind::Text;
    control.text = QString::fromLatin1(text);
    control.rect = {x, y, w, h};
    return control;
}

// A field shown through its picture; text fields wrap instead of being cut.
Control Field(const char* name, const char* picture, int x, int y, int w = 0, int h = 0) {
    Control control;
    control.kind = ControlKind::Field;
    control.name = QString::fromLatin1(name);
    control.picture = picture;
    control.rect = {x, y, w, h};
    // Only the picture's second character is tested, so "@s30" and "@S30" both become wrapping
    // text fields, while pictures such as "@d4" or "@n3B" are kept as given.
    if (picture[1] == 's' || picture[1] == 'S') {
        control.picture.clear();
        control.wrap = true;
    }
    return control;
}

// Unlike Field, a memo takes no picture and is always given an explicit size.
Control Memo(const char* name, int x, int y, int w, int h) {
    Control control;
    control.kind = ControlKind::Memo;
    control.name = QString::fromLatin1(name);
    control.rect = {x, y, w, h};
    return control;
}

// A box around a header's captions: it reaches down to the header's bottom when captions in
// a large font make the header grow.
Control Box(int x, int y, int w, int h) {
    Control control;
    control.kind = ControlKind::Box;
    control.rect = {x, y, w, h};
    control.stretch = true;
    return control;
}

// Stretch is off by default; the column rules of the by-service layout turn it on, so they follow
// a growing band as Box does.
Control Line(int x, int y, int w, int h, bool stretch = false) {
    Control control;
    control.kind = ControlKind::Line;
    control.rect = {x, y, w, h};
    control.stretch = stretch;
    return control;
}

Control PageNumber(const char* picture, int x, int y, int w = 0, int h = 0) {
    Control control;
    control.kind = ControlKind::PageNumber;
    control.picture = picture;
    control.rect = {x, y, w, h};
    return control;
}

// Takes the control by value and returns the changed copy, so it can wrap a helper's result inside
// a brace list.
Control WithFont(Control control, const QFont& font) {
    control.font = font;
    return control;
}

// Page header and footer bands receive their position on the page here, while detail and group
// bands are passed a 0, 0 origin.
Band PageBand(BandKind kind, const char* name, report::MilRect rect) {
    Band band;
    band.kind = kind;
    band.name = QString::fromLatin1(name);
    band.rect = rect;
    return band;
}

}  // namespace

ReportLayout PasswordsByNameLayout() {
    ReportLayout layout;
    // The area's top plus its height, 1688 + 7313 = 9001, meets the footer band placed at 9000.
    // The other layouts keep the same fit: 1720 + 7281, 1563 + 7438, and 1219 + 9031 = 10250 for
    // the master footer.
    layout.area = {1000, 1688, 6000, 7313};
    layout.font = MakeFont(QStringLiteral("MS Sans Serif"), 8);
    Band header = PageBand(BandKind::PageHeader, "pageHeader", {1000, 1000, 6000, 667});
    header.controls = {
        WithFont(Label("Passwords by Name", 0, 21, 6000, 219),
                 MakeFont(QStringLiteral("Arial"), 10, QFont::Bold)),
        Box(0, 260, 6042, 417),
        Label("Service", 104, 313, 1396, 167),
        Label("URL", 1563, 313, 1396, 167),
        Label("Name", 3021, 313, 1396, 167),
        Label("Password", 4479, 313, 1396, 167),
        Label("Notes", 3021, 469),
    };
    Band detail = PageBand(BandKind::Detail, "detail", {0, 0, 6000, 344});
    // The four fields sit at y -10, just above the band's top, and the Notes memo sits below them
    // at x 3021, under the header's "Notes" caption in the Name column.
    detail.controls = {
        Field("P_:SERVICE", "@s30", 104, -10, 1396, 167),
        Field("P_:URL", "@s90", 1563, -10, 1396, 167),
        Field("P_:NAME", "@s128", 3021, -10, 1417, 167),
        Field("P_:PASSWORD", "@s128", 4479, -10, 1458, 167),
        Memo("P_:NOTES", 3021, 156, 2917, 156),
        Line(52, 458, 5896, 0),
    };
    Band footer = PageBand(BandKind::PageFooter, "pageFooter", {1000, 9000, 6000, 219});
    footer.controls = {PageNumber("@pPage <<<#p", 5250, 31, 698, 135)};
    layout.bands = {header, detail, footer};
    return layout;
}

// byUrl changes only the title and the height of Notes: 490 or 500 in the header and 229 or 250 in
// the detail. The order of the records comes from the run, not from the layout.
ReportLayout PasswordsByServiceLayout(bool byUrl) {
    ReportLayout layout;
    layout.area = {1000, 1720, 6000, 7281};
    layout.font = MakeFont(QStringLiteral("Arial"), 10);
    Band header = PageBand(BandKind::PageHeader, "pageHeader", {1000, 1000, 6000, 719});
    // The 6000-wide box is split into four columns of 1500 by stretching rules at 1500, 3000 and
    // 4500. Each caption and field starts 50 into its column and is 1400 wide, leaving 50 before
    // the next rule (50 + 1400 + 50 = 1500).
    header.controls = {
        Label(byUrl ? "Passwords by URL" : "Passwords by Service", 0, 20, 6000, 220),
        Box(0, 260, 6000, 460),
        Line(1500, 260, 0, 460, true),
        Line(3000, 260, 0, 460, true),
        Line(4500, 260, 0, 460, true),
        Label("Service", 50, 310, 1400, 170),
        Label("URL", 1550, 310, 1400, 170),
        Label("Name", 3050, 310, 1400, 170),
        Label("Password", 4550, 310, 1400, 170),
        Label("Notes", 4552, byUrl ? 490 : 500),
    };
    Band detail = PageBand(BandKind::Detail, "detail", {0, 0, 6000, 458});
    // The detail repeats the header's three column rules, so the grid runs on through every
    // record, and the bottom line closes each row.
    detail.controls = {
        Line(1500, 0, 0, 460, true),
        Line(3000, 0, 0, 460, true),
        Line(4500, 0, 0, 460, true),
        Field("P_:SERVICE", "@s30", 50, 50, 1400, 170),
        Field("P_:URL", "@s90", 1550, 50, 1400, 170),
        Field("P_:NAME", "@s30", 3050, 50, 1400, 170),
        Field("P_:PASSWORD", "@s20", 4550, 50, 1400, 170),
        Memo("P_:NOTES", 4552, byUrl ? 229 : 250, 1400, 170),
        Line(50, 460, 5900, 0),
    };
    Band footer = PageBand(BandKind::PageFooter, "pageFooter", {1000, 9000, 6000, 219});
    footer.controls = {WithFont(PageNumber("@pPage <<<#p", 5250, 30, 700, 135),
                                MakeFont(QStringLiteral("Arial"), 8))};
    layout.bands = {header, detail, footer};
    return layout;
}

ReportLayout PasswordsByDateChangedLayout() {
    ReportLayout layout;
    layout.area = {1000, 1563, 6000, 7438};
    layout.font = MakeFont(QStringLiteral("MS Sans Serif"), 8);
    Band header = PageBand(BandKind::PageHeader, "pageHeader", {1000, 1000, 6000, 521});
    header.controls = {
        WithFont(Label("Passwords by Last Date Changed", 0, 20, 6000, 220),
                 MakeFont(QStringLiteral("Arial"), 10, QFont::Bold)),
        Box(0, 260, 6042, 208),
        Label("Service", 104, 313, 1400, 170),
        Label("Name", 1875, 313, 1400, 170),
        Label("Last Change Date", 3854, 313, 1146, 156),
        Label("Time", 5313, 313, 417, 156),
    };
    Band detail = PageBand(BandKind::Detail, "detail", {0, 0, 6000, 260});
    // The date and time fields keep their pictures, because only pictures with an s after the
    // first character turn into wrapping text.
    detail.controls = {
        Field("P_:SERVICE", "@s30", 104, 52, 1667, 156),
        Field("P_:NAME", "@s30", 1875, 52, 1875, 156),
        Field("P_:LASTCHANGEDATE", "@d4", 3854, 52, 1400, 170),
        Field("P_:LASTCHANGETIME", "@t3", 5313, 52, 625, 156),
    };
    Band footer = PageBand(BandKind::PageFooter, "pageFooter", {1000, 9000, 6000, 219});
    footer.controls = {PageNumber("@pPage <<<#p", 5292, 31, 700, 135)};
    layout.bands = {header, detail, footer};
    return layout;
}

ReportLayout MasterReportLayout() {
    ReportLayout layout;
    layout.area = {500, 1219, 7500, 9031};
    layout.font = MakeFont(QStringLiteral("Arial"), 8);
    Band header = PageBand(BandKind::PageHeader, "pageHeader", {500, 500, 7500, 719});
    // Named so FixedReportLayout can find this control and append the user's name to it; keepFont
    // is set on this control alone.
    Control title = Label("Master Password Report", 83, 63, 7302, 177);
    title.name = QStringLiteral("title");
    title.keepFont = true;
    header.controls = {
        title,
        Line(73, 313, 7292, 0),
        Label("Service", 94, 365),
        Label("URL", 2031, 365),
        Label("Name", 94, 510),
        Label("Password", 2031, 510),
    };
    // The group bands carry no controls, and the footer's height is 0. PasswordReport prints the
    // header once before the records and the footer once after a complete walk.
    Band groupHeader = PageBand(BandKind::GroupHeader, "groupHeader", {0, 0, 7500, 208});
    Band detail = PageBand(BandKind::Detail, "detail", {0, 0, 7500, 1125});
    // No helper builds a check box, so this one is filled in by hand: its caption goes in text and
    // its value comes from the named field like any other control.
    Control monitor;
    monitor.kind = ControlKind::CheckBox;
    monitor.name = QStringLiteral("P_:MONITOR");
    monitor.text = QStringLiteral("Monitor");
    monitor.rect = {2031, 354, 698, 177};
    detail.controls = {
        Line(83, 10, 7292, 0),
        Field("P_:SERVICE", "@s30", 94, 42, 1875, 177),
        Field("P_:URL", "@s90", 2031, 42, 5344, 177),
        Field("P_:NAME", "@s128", 94, 198, 1875, 177),
        Field("P_:PASSWORD", "@s128", 2031, 198, 2760, 177),
        Label("Last Changed:", 4854, 198),
        Field("P_:LASTCHANGEDATE", "@d4b", 5604, 198),
        Field("P_:LASTCHANGETIME", "@t3b", 6906, 198),
        Label("Settings for Send:", 1052, 365),
        monitor,
        Label("Wait:", 2771, 365),
        Field("P_:SECONDSTOWAIT", "@n3B", 3219, 365),
        Label("Title:", 3625, 365),
        Field("P_:WINDOWTITLETOLOCATE", "@s100", 3896, 365, 3479, 177),
        Label("No Repeat:", 2469, 510),
        Field("P_:DONOTREPEATSECONDS", "@n_6B", 3031, 510),
        Label("Send:", 3563, 510),
        Field("P_:PASTE", "@s255", 3896, 510, 3479, 177),
        Memo("P_:NOTES", 2031, 719, 5344, 177),
        Memo("P_:MORENOTES", 2031, 917, 5344, 177),
    };
    Band groupFooter = PageBand(BandKind::GroupFooter, "groupFooter", {0, 0, 7500, 0});
    Band footer = PageBand(BandKind::PageFooter, "pageFooter", {500, 10250, 7500, 250});
    // The footer's date and time controls are built by hand too, with zero size and their own
    // pictures.
    Control date;
    date.kind = ControlKind::Date;
    date.picture = "@D3";
    date.rect = {83, 10, 0, 0};
    Control time;
    time.kind = ControlKind::Time;
    time.picture = "@T3";
    time.rect = {1104, 10, 0, 0};
    footer.controls = {date, time, Label("Page:", 6750, 10), PageNumber("@N4", 7073, 10)};
    layout.bands = {header, groupHeader, detail, groupFooter, footer};
    return layout;
}

}  // namespace ql
