/*
 * Checks the printed password reports end to end through the ReportFixture's helpers: each test
 * adds records, queues answers for the message and preview fakes, calls Run or RunCustom, then
 * reads back the printer fake's PDF jobs or the preview's page texts. Run returns 1 when a report
 * printed and 2 when it stopped without printing, and each queued answer is consumed by the next
 * question or preview the report shows. Text checks strip whitespace or newlines so that wrapped
 * values still match, while PdfWords supplies each word's page and position for the layout and
 * overprint checks. The helpers in the middle of the file split a page's text into header, records
 * and footer, and look for vertical rules that cut through a text.
 */
#include <QAction>
#include <QTest>

#include "passwords/main_frame.h"
#include "platform/runtime/picture.h"
#include "reports/connect_reports.h"
#include "reports/report_fixture.h"
#include "reports/report_settings.h"
#include "support/preview_capture.h"

namespace ql::testing {
namespace {

using report::PreviewResult;

// Adds nothing to ReportFixture; the fixture supplies the fakes and helpers that every test here
// uses.
class PasswordReports : public ReportFixture {};

// Prints each fixed report straight to the printer and checks its title, its captions, the order
// of alice's three records and that no text from another user's records appears.
TEST_F(PasswordReports, EachReportPrintsTheUsersRecordsInKeyOrder) {
    AddSampleEntries();
    struct Case {
        FixedReport which;
        QString title;
        QStringList captions;
        QStringList order;  // services in the key's order
        bool passwords;
    };
    const QStringList columns = {"Service", "URL", "Name", "Password", "Notes"};
    const Case cases[] = {
        {FixedReport::ByName, "Passwords by Name", columns, {"Mail", "Forum", "Bank"}, true},
        {FixedReport::ByUrl, "Passwords by URL", columns, {"Forum", "Mail", "Bank"}, true},
        {FixedReport::ByService, "Passwords by Service", columns, {"Bank", "Forum", "Mail"}, true},
        {FixedReport::ByDateChanged,
         "Passwords by Last Date Changed",
         {"Service", "Name", "Last Change Date", "Time"},
         {"Bank", "Mail", "Forum"},
         false},
        {FixedReport::Master,
         "Master Password Report for alice",
         {"Service", "URL", "Name", "Password", "Settings for Send:"},
         {"Bank", "Forum", "Mail"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // Counted before the run, so this index is the new job's place in Jobs() and
        // PrintedText(job) reads this report rather than an earlier one.
        const size_t job = printer_.Jobs().size();
        // Answering No to the preview question makes Run print at once, which is why the case ends
        // by expecting no preview.
        messages_.Answer(MessageButton::No);  // print without a preview
        EXPECT_EQ(Run(c.which), 1);
        ASSERT_EQ(printer_.Jobs().size(), job + 1);
        const QString text = PrintedText(job);
        EXPECT_TRUE(text.contains(c.title)) << text.toStdString();
        for (const QString& caption : c.captions) {
            EXPECT_TRUE(text.contains(caption)) << caption.toStdString();
        }
        const auto at = Positions(text, c.order);
        // Requiring at[0] >= 0 and strictly rising positions also proves that the other two
        // services were found, since each must lie beyond a found one.
        EXPECT_TRUE(at[0] >= 0 && at[0] < at[1] && at[1] < at[2]) << text.toStdString();
        // The date-changed report prints no passwords, so its case turns this check off.
        if (c.passwords) {
            for (const char* password : {"pw-mail", "pw-bank", "pw-forum"}) {
                EXPECT_TRUE(text.contains(password)) << password;
            }
        }
        // None of these strings may appear in alice's report, whatever key the report is sorted
        // by.
        for (const char* other : {"pw-bob", "Bobmail", "Another", "bobby"}) {
            EXPECT_FALSE(text.contains(other)) << other;
        }
        // The three sample records fit on one page, numbered 1.
        EXPECT_EQ(PageNumbers(printer_.Jobs()[job].path), std::vector<int>{1});
        EXPECT_TRUE(previews_.Previews().empty());
    }
}

// The password is 47 characters and the name 59, too long for one line of their columns, so they
// must wrap instead of being cut short.
TEST_F(PasswordReports, LongValuesPrintWholeAndWrapped) {
    const std::string password = "pw-" + std::string(40, 'x') + "-end";
    const std::string name = "a-very-long-account-name-" + std::string(30, 'n') + "-end";
    AddEntry({"alice", "Wiki", name.c_str(), password.c_str(), "https://wiki.example", 80000});
    // The date-changed report prints neither password nor URL, so it is left out of this loop.
    for (FixedReport which :
         {FixedReport::ByService, FixedReport::ByUrl, FixedReport::ByName, FixedReport::Master}) {
        // Read in drawing order, where a wrapped value's lines follow each other.
        messages_.Answer(MessageButton::Yes);
        Run(which);
        ASSERT_FALSE(previews_.Previews().empty());
        // Dropping the newlines from the preview's first page joins a wrapped value's lines back
        // into the whole string being looked for.
        const QString text =
            QString(previews_.Previews().back().pageTexts[0]).remove(QLatin1Char('\n'));
        EXPECT_TRUE(text.contains(QString::fromStdString(password)))
            << FixedReportTitle(which).toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString(name)))
            << FixedReportTitle(which).toStdString();
    }
}

// Gives one record a long service, URL, window title and paste sequence, so that several columns
// wrap at once and each report must move the lines below downward.
TEST_F(PasswordReports, WrappedValuesPushDownTheLinesBelowThemInsteadOfOverprinting) {
    AddEntry({"alice", "Cloud Storage With A Very Long Service Name That Wraps", "carol", "secret",
              "https://storage.example/a/rather/long/path/that/needs/two/lines/x", 80000,
              "a note"});
    Record record = *Stored("alice", "Cloud Storage With A Very Long Service Name That Wraps");
    record.SetText("P_:WindowTitleToLocate",
                   "Sign in to the storage - a window title long enough to need a second line");
    record.SetText("P_:Paste", "[Name][Tab][Password][Enter]");
    // Anything but a Benign completion means the record was not saved, and the reports would print
    // the unchanged values.
    ASSERT_EQ(Access(DataFileId::Passwords).UpdateRecordSilently(record), CompletionLevel::Benign);
    for (FixedReport which : {FixedReport::ByName, FixedReport::ByUrl, FixedReport::ByService,
                              FixedReport::ByDateChanged, FixedReport::Master}) {
        SCOPED_TRACE(FixedReportTitle(which).toStdString());
        messages_.Answer(MessageButton::No);
        ASSERT_EQ(Run(which), 1);
        // Only the latest job is checked, which is the report just printed.
        ExpectNothingOverprints(printer_.Jobs().back().path);
    }
}

// Takes its argument by value and strips every whitespace character, so "Last Change Date" and a
// wrapped "Last Change\nDate" both become "LastChangeDate".
QString WithoutBlanks(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// How many lines of text a layout's page header and page footer print with the settings'
// font: on each page they come first and last in drawing order.
std::pair<qsizetype, qsizetype> HeaderAndFooterLines(report::ReportLayout layout,
                                                     const Settings& settings, const Clock& clock) {
    // The layout is a copy, so applying the font here leaves the caller's layout as it was.
    ApplyReportFont(layout, settings);
    report::ReportWriter writer(layout);
    // The header and footer print the date and time, and their width with the chosen font decides
    // how many lines they wrap into, so the clock must match the one the printed report used.
    writer.SetDateTime(clock.Today(), clock.Hundredths());
    // Renders one band with no record data and counts its items other than lines and boxes, i.e.
    // the text lines that band adds to the page's text; FindBand is dereferenced, so the layout
    // must hold both bands.
    const auto lines = [&](report::BandKind kind) {
        const auto rendered = writer.Render(*writer.Layout().FindBand(kind), {});
        return std::count_if(rendered.items.begin(), rendered.items.end(), [](const auto& item) {
            return item.kind != report::PageItem::Kind::Line &&
                   item.kind != report::PageItem::Kind::Box;
        });
    };
    return {lines(report::BandKind::PageHeader), lines(report::BandKind::PageFooter)};
}

// No vertical line of a page runs through a text: lines that separate columns stand between
// them.
void ExpectNoLineCutsAText(const report::ReportPages& pages) {
    for (int p = 0; p < pages.Count(); ++p) {
        const std::vector<report::PageItem> items = pages.At(p).Items();
        for (const auto& line : items) {
            // A vertical rule has zero width; horizontal rules and other items are skipped.
            if (line.kind != report::PageItem::Kind::Line || line.rect.width() != 0) {
                continue;
            }
            for (const auto& text : items) {
                // The comparisons are strict, so a rule that exactly touches a text's left edge is
                // allowed; for a text with left 100 and width 50, a rule at x 120 overlapping its
                // height counts as a cut.
                const bool crosses = text.kind == report::PageItem::Kind::Text &&
                                     text.rect.left() < line.rect.left() &&
                                     line.rect.left() < text.rect.left() + text.rect.width() &&
                                     text.rect.top() < line.rect.bottom() &&
                                     line.rect.top() < text.rect.bottom();
                EXPECT_FALSE(crosses)
                    << "a line cuts " << text.text.toStdString() << " on page " << p + 1;
            }
        }
    }
}

// The words of `value` each print as a word of their own on the page, none run into its
// neighbour or broken over two lines.
bool PrintsAsWords(const std::vector<PdfWord>& words, int page, const QString& value) {
    // Splits on spaces and requires each part to be one whole PDF word on that 1-based page:
    // "September 24, 2026" needs "September", "24," and "2026". An empty value passes.
    for (const QString& part : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (std::none_of(words.begin(), words.end(), [&](const PdfWord& word) {
                return word.page == page && word.text == part;
            })) {
            return false;
        }
    }
    return true;
}

// Prints every fixed report and a custom report with every field, in each font and size of the
// list, and checks that the record prints whole, the header keeps every caption, each page is
// numbered, and nothing overprints, leaves the page or is cut by a rule.
TEST_F(PasswordReports, AnyReportFontLeavesEveryValueAndCaptionWholeAndEveryPageNumbered) {
    AddSampleEntries();
    Record mail = *Stored("alice", "Mail");
    mail.SetText("P_:WindowTitleToLocate", "Inbox - Mail");
    mail.SetText("P_:Paste", "[Name][Tab][Password][Enter]");
    mail.SetNumber("P_:SecondsToWait", 120);
    mail.SetNumber("P_:DoNotRepeatSeconds", 70);
    // The longest month's name.
    const int september = int(QDate(1800, 12, 28).daysTo(QDate(2026, 9, 24)));
    mail.SetNumber("P_:LastChangeDate", september);
    ASSERT_EQ(Access(DataFileId::Passwords).UpdateRecordSilently(mail), CompletionLevel::Benign);
    const QString changed = QString::fromStdString(*Format(double(september), "@d4"));
    ASSERT_EQ(changed, "September 24, 2026");
    // A time value formatted with "@t3", kept so the date-changed and master reports can be
    // checked for the same text.
    const QString time = QString::fromStdString(*Format(360001.0, "@t3"));
    const QStringList columns = {"Service", "URL", "Name", "Password", "Notes"};
    const QStringList values = {"https://mail.example", "alice.m", "pw-mail"};
    // The user-designed report with every one of its fields.
    CustomReportDesign everyField;
    QStringList fieldCaptions;
    // Collects every custom field's control into one design and keeps its caption, for the custom
    // report's header check.
    for (const CustomReportField& field : CustomReportFields()) {
        everyField.controls.push_back(field.control);
        fieldCaptions << field.caption;
    }
    bool fitting = true;
    // Turns each fixed report into a runner with the same signature as the custom report's, so the
    // table below can call both alike.
    const auto fixed = [&](FixedReport which) { return [this, which] { return Run(which); }; };
    struct Report {
        QString title;
        std::function<int()> run;
        report::ReportLayout layout;
        QStringList captions;  // of the page header, besides the title
        QStringList values;    // of alice's record "Mail", all on one page
        QStringList words;     // numbers, dates and times among them: whole words
        // Reports whose record does not fit above this size must refuse to print; the custom
        // report's entry lowers it to 24.
        int fitsUpTo = 36;     // the largest font size (points) at which a record fits a page
    };
    const Report reports[] = {
        {FixedReportTitle(FixedReport::ByName),
         fixed(FixedReport::ByName),
         FixedReportLayout(FixedReport::ByName, "alice"),
         columns,
         values,
         {}},
        {FixedReportTitle(FixedReport::ByUrl),
         fixed(FixedReport::ByUrl),
         FixedReportLayout(FixedReport::ByUrl, "alice"),
         columns,
         values,
         {}},
        {FixedReportTitle(FixedReport::ByService),
         fixed(FixedReport::ByService),
         FixedReportLayout(FixedReport::ByService, "alice"),
         columns,
         values,
         {}},
        {FixedReportTitle(FixedReport::ByDateChanged),
         fixed(FixedReport::ByDateChanged),
         FixedReportLayout(FixedReport::ByDateChanged, "alice"),
         {"Service", "Name", "Last Change Date", "Time"},
         {"Mail", "alice.m", changed, time},
         {changed, time},
         36},
        {"Master Password Report for alice",
         fixed(FixedReport::Master),
         FixedReportLayout(FixedReport::Master, "alice"),
         {"Service", "URL", "Name", "Password"},
         {"Last Changed:", changed, "Settings for Send:", "Monitor", "Wait:", "120",
          "Title:", "Inbox - Mail", "No Repeat:", "70", "Send:", "[Name][Tab][Password][Enter]",
          "pw-mail", "https://mail.example"},
         {changed, time, "Wait:", "120", "Title:", "No Repeat:", "70", "Send:"},
         36},
        {"Passwords",
         [&] {
             // The design is written out before each run, so RunCustom reads the full design and
             // gets the current fitting flag by reference.
             EXPECT_TRUE(SaveCustomReportDesign(everyField, PositionFile()));
             return RunCustom({}, fitting);
         },
         ArrangeCustomReport(everyField),
         fieldCaptions,
         {"Mail", "https://mail.example", "alice.m", "pw-mail", "Inbox - Mail", "120 seconds",
          "70 seconds", "[Name][Tab][Password][Enter]"},
         {"120 seconds", "70 seconds"},
         24},
    };
    // The typefaces and sizes the font chooser of Options offers, from the usual to the largest,
    // sans serif, serif and monospace, and a larger size kept in the settings from before
    // (printed at the largest).
    const std::pair<const char*, const char*> fonts[] = {
        {"Arial", "10"},
        {"MS Sans Serif", "10"},
        {"Courier New", "10"},
        {"Times New Roman", "12"},
        {"DejaVu Sans", "14"},
        {"Courier New", "20"},
        {"Arial", "24"},
        {"Times New Roman", "24"},
        {"Liberation Mono", "24"},
        {"Arial", "36"},
        {"Liberation Serif", "36"},
        {"Liberation Mono", "36"},
        {"Liberation Serif", "72"},
    };
    // Matched against the page text with blanks removed, so "Page: 2" becomes "Page:2" and
    // captures 2.
    static const QRegularExpression kPageNumber(QStringLiteral("Page:?(\\d+)"));
    for (const auto& [type, size] : fonts) {
        app_->settings().fontType = type;
        app_->settings().fontSize = size;
        for (const Report& report : reports) {
            SCOPED_TRACE(report.title.toStdString() + " in " + type + " " + size);
            // A stored size larger than kLargestReportFontSize prints at that size, so the clamped
            // value is compared; for example the custom report at 36 points gives 36 <= 24, false,
            // and so must refuse.
            fitting = std::min(QString::fromLatin1(size).toInt(), kLargestReportFontSize) <=
                      report.fitsUpTo;
            // A report that cannot fit answers with the one message kDoesNotFit, returns 2 and
            // creates no print job.
            if (!fitting) {
                // Said before anything is asked or printed, naming what to change.
                const size_t jobs = printer_.Jobs().size();
                messages_.Answer(MessageButton::Ok);
                EXPECT_EQ(report.run(), 2);
                EXPECT_EQ(messages_.Shown().back().request.text, kDoesNotFit);
                EXPECT_EQ(printer_.Jobs().size(), jobs);
                continue;
            }
            // Yes opens the preview and Print prints from it, so both a preview's page texts and a
            // PDF job exist to be checked.
            messages_.Answer(MessageButton::Yes);
            previews_.Answer(PreviewResult::Print);
            ASSERT_EQ(report.run(), 1);
            const auto& shown = previews_.Previews().back();
            const std::vector<QString>& pages = shown.pageTexts;
            const QString pdf = printer_.Jobs().back().path;
            const std::vector<PdfWord> words = PdfWords(pdf);
            // The records' lines of each page, without the header and footer: the drawing
            // order keeps a wrapped value's lines together.
            const auto [headerLines, footerLines] =
                HeaderAndFooterLines(report.layout, app_->settings(), clock_);
            // Set once any page holds every value and every whole word, since the record may start
            // on a later page when an earlier one is full.
            bool whole = false;
            for (size_t page = 0; page < pages.size(); ++page) {
                const QStringList lines = pages[page].split(QLatin1Char('\n'));
                const QString records = WithoutBlanks(
                    lines.mid(headerLines, lines.size() - headerLines - footerLines).join(""));
                // Each page must carry some record text, so a page printed with only a header and
                // footer fails here.
                EXPECT_FALSE(records.isEmpty()) << "page " << page + 1 << " holds no record";
                whole = whole || (std::all_of(report.values.begin(), report.values.end(),
                                              [&](const QString& value) {
                                                  return records.contains(WithoutBlanks(value));
                                              }) &&
                                  std::all_of(report.words.begin(), report.words.end(),
                                              [&](const QString& value) {
                                                  return PrintsAsWords(words, int(page) + 1, value);
                                              }));
                const auto number = kPageNumber.match(WithoutBlanks(pages[page]));
                // Page indices count from 0, so the first page must show number 1.
                EXPECT_TRUE(number.hasMatch() && number.captured(1).toInt() == int(page) + 1)
                    << "page " << page + 1 << " has no number";
            }
            EXPECT_TRUE(whole) << "no page holds the record whole";
            // The captions are looked for only in the first page's header lines, so a caption that
            // wrapped into the records' part would fail.
            const QString header =
                WithoutBlanks(pages.front().split(QLatin1Char('\n')).mid(0, headerLines).join(""));
            QStringList captions = report.captions;
            captions << report.title;
            for (const QString& caption : captions) {
                EXPECT_TRUE(header.contains(WithoutBlanks(caption))) << caption.toStdString();
            }
            // Runs the PDF checks and the rule check on the pages the preview showed, which were
            // then printed.
            ExpectNothingOverprints(pdf);
            ExpectEverythingOnThePage(pdf);
            ExpectNoLineCutsAText(*shown.shownPages);
        }
    }
}

// Gives one record a URL that wraps over several lines and checks that its notes sit at the
// layout's offset below the password, not after the URL's last line.
TEST_F(PasswordReports, ByServiceAndByUrlNotesFollowThePasswordNotAWrappedUrl) {
    AddEntry(
        {"alice", "Wiki", "kim", "pw-wiki",
         "https://wiki.example/a/very/long/address/that/wraps/over/several/lines/of/its/column",
         80000, "the notes"});
    AddEntry({"alice", "Xylophone", "lee", "pw-xylo", "https://x.example", 80000, "more notes"});
    for (FixedReport which : {FixedReport::ByService, FixedReport::ByUrl}) {
        SCOPED_TRACE(FixedReportTitle(which).toStdString());
        messages_.Answer(MessageButton::No);
        ASSERT_EQ(Run(which), 1);
        const auto words = PdfWords(printer_.Jobs().back().path);
        const PdfWord* password = FindWord(words, QStringLiteral("pw-wiki"));
        const PdfWord* notes = FindWord(words, QStringLiteral("the"));
        double urlBottom = 0;
        for (const PdfWord& word : words) {
            if (word.text.contains(QLatin1String("column")) ||
                word.text.startsWith("https://wiki")) {
                urlBottom = std::max(urlBottom, word.bottom);
            }
        }
        ASSERT_TRUE(password && notes && urlBottom > 0);
        // The notes stand under the password as laid out, not under the URL's last line.
        const double laidOut = ((which == FixedReport::ByService ? 250 : 229) - 50) * 0.072;
        EXPECT_NEAR(notes->y - password->y, laidOut, 1.0);
        // The notes end above the URL's bottom, so they print beside the URL's later lines.
        EXPECT_LT(notes->bottom, urlBottom);
        // The row ends below the URL: the next row starts after it.
        const PdfWord* next = FindWord(words, QStringLiteral("pw-xylo"));
        ASSERT_NE(next, nullptr);
        EXPECT_GT(next->y, urlBottom);
    }
    // Checks only the last job, which is the ByUrl report.
    ExpectNothingOverprints(printer_.Jobs().back().path);
}

// Looks up one word of each report in the PDF and compares its place with the layout's position in
// mils, converted to points at 0.072 each.
TEST_F(PasswordReports, TitleAndCaptionsStandWhereTheLayoutsPutThem) {
    AddSampleEntries();
    struct Case {
        FixedReport which;
        const char* word;
        int xMils;  // from the page's left edge
        int yMils;  // top of the text
    };
    // Each position adds the page margin, 1000 mils for most reports and 500 for the master
    // report, to the layout's offset; ByName's "Password" is at x 5479 mils, or about 394.5
    // points.
    const Case cases[] = {
        {FixedReport::ByName, "Passwords", 1000 + 0, 1000 + 21},
        {FixedReport::ByName, "Password", 1000 + 4479, 1000 + 313},
        {FixedReport::ByName, "Notes", 1000 + 3021, 1000 + 469},
        {FixedReport::ByService, "URL", 1000 + 1550, 1000 + 310},
        {FixedReport::ByDateChanged, "Time", 1000 + 5313, 1000 + 313},
        {FixedReport::Master, "Master", 500 + 83, 500 + 63},
        {FixedReport::Master, "URL", 500 + 2031, 500 + 365},
    };
    std::map<FixedReport, QString> printed;
    for (const Case& c : cases) {
        // Each report prints once, and the map keeps its PDF path for the later cases of the same
        // report.
        if (!printed.contains(c.which)) {
            messages_.Answer(MessageButton::No);
            ASSERT_EQ(Run(c.which), 1);
            printed[c.which] = printer_.Jobs().back().path;
        }
        const auto words = PdfWords(printed[c.which]);
        const PdfWord* word = FindWord(words, QString::fromLatin1(c.word), 1);
        ASSERT_NE(word, nullptr) << c.word;
        // Allows 2 points across and 3 down for differences between layout and font metrics.
        EXPECT_NEAR(word->x, c.xMils * 0.072, 2.0) << c.word;
        EXPECT_NEAR(word->y, c.yMils * 0.072, 3.0) << c.word;
    }
}

// Forty records with six lines of notes each run over at least three pages, checking page numbers,
// a repeated header, and that nothing but the page number prints below the footer line.
TEST_F(PasswordReports, LongNotesRunOverPagesWithTheHeaderOnEachAndNothingBelowTheFooterLine) {
    QString notes;
    for (int line = 1; line <= 6; ++line) {
        notes += QStringLiteral("note line %1 of a long memo\n").arg(line);
    }
    for (int i = 0; i < 40; ++i) {
        const std::string service = "Service" + std::to_string(100 + i);
        AddEntry({"alice", service.c_str(), "name", "secret", "https://x.example", 80000,
                  qPrintable(notes)});
    }
    messages_.Answer(MessageButton::No);
    ASSERT_EQ(Run(FixedReport::ByName), 1);
    const QString path = printer_.Jobs().back().path;
    const QStringList pages = PdfPageTexts(path);
    ASSERT_GE(pages.size(), 3);
    std::vector<int> expected(size_t(pages.size()));
    // Fills 1, 2, ... up to the page count, so the page numbers must run in order with none
    // skipped or repeated.
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(PageNumbers(path), expected);
    for (const QString& page : pages) {
        EXPECT_TRUE(page.contains(QLatin1String("Passwords by Name")));
        EXPECT_TRUE(page.contains(QLatin1String("Password")));
    }
    int serviceCount = 0;
    for (const PdfWord& word : PdfWords(path)) {
        if (word.text.startsWith(QLatin1String("Service1"))) {
            ++serviceCount;
        }
        // The footer band starts at 9000 mils; only the page number stands below it.
        if (word.y > 9000 * 0.072 - 1) {
            EXPECT_TRUE(word.text == QLatin1String("Page") || word.text.toInt() > 0)
                << word.text.toStdString() << " on page " << word.page;
        }
    }
    // All 40 services print once each, and each record's last note line prints, so no record or
    // note line is lost across a page break.
    EXPECT_EQ(serviceCount, 40);
    EXPECT_EQ(PdfText(path).count(QLatin1String("note line 6 of a long memo")), 40);
}

TEST_F(PasswordReports, MasterReportTakesDateAndTimeFromTheClock) {
    AddSampleEntries();
    // The two values set the clock's day count and time in hundredths that the master report must
    // print, formatted with "@D3" and "@T3".
    clock_.Set(81234, 4512345);
    messages_.Answer(MessageButton::No);
    ASSERT_EQ(Run(FixedReport::Master), 1);
    const QString text = PrintedText();
    EXPECT_TRUE(text.contains(QLatin1String("Master Password Report for alice")));
    EXPECT_TRUE(text.contains(QString::fromStdString(*Format(81234.0, "@D3"))));
    EXPECT_TRUE(text.contains(QString::fromStdString(*Format(4512345.0, "@T3"))));
    // The master logs in before it asks about the preview.
    ASSERT_FALSE(messages_.Shown().empty());
    EXPECT_EQ(messages_.Shown()[0].request.text, "Do you wish to PREVIEW this Report?");
}

// Walks each answer to the preview question, checking the question's title, buttons, default and
// icon, and how many print jobs and previews each answer leaves.
TEST_F(PasswordReports, PreviewQuestionBranches) {
    AddSampleEntries();
    struct Case {
        const char* name;
        MessageButton answer;
        std::optional<PreviewResult> preview;  // nothing: no preview expected
        bool logsIn;
        int response;
        size_t jobs;
    };
    const Case cases[] = {
        {"cancel", MessageButton::Cancel, std::nullopt, false, 2, 0},
        {"direct", MessageButton::No, std::nullopt, true, 1, 1},
        {"preview, close", MessageButton::Yes, PreviewResult::Close, true, 2, 0},
        {"preview, print", MessageButton::Yes, PreviewResult::Print, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t jobs = printer_.Jobs().size();
        const size_t previews = previews_.Previews().size();
        messages_.Answer(c.answer);
        if (c.preview) {
            previews_.Answer(*c.preview);
        }
        // A user name is passed only in cases that log in; nullptr runs the report without one.
        EXPECT_EQ(Run(FixedReport::ByService, c.logsIn ? "alice" : nullptr), c.response);
        ASSERT_FALSE(messages_.Shown().empty());
        const MessageRequest& question = messages_.Shown().back().request;
        EXPECT_EQ(question.title, "Preview");
        EXPECT_EQ(question.buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(question.defaultButton, MessageButton::Yes);
        EXPECT_EQ(question.icon, MessageIcon::Exclamation);
        EXPECT_EQ(printer_.Jobs().size(), jobs + c.jobs);
        EXPECT_EQ(previews_.Previews().size(), previews + (c.preview ? 1 : 0));
        if (c.preview) {
            EXPECT_EQ(previews_.Previews().back().request.title, "Passwords by Service");
            EXPECT_TRUE(
                previews_.Previews().back().pageTexts[0].contains(QLatin1String("pw-bank")));
        }
        // After every answer, no SelectUsers window may be left showing.
        EXPECT_EQ(Showing<SelectUsers>(), nullptr);
    }
}

}  // namespace
}  // namespace ql::testing
