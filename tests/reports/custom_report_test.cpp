/*
 * The fixture fills the password file with three of alice's records and one of bob's, each with a
 * level and a monitor flag. Print saves a design where a run reads it, answers No at the preview
 * question and runs the custom report. It expects one new print job and answers that job's PDF.
 * The tests read the PDF's text and word positions to check captions, record order, totals, blank
 * repeats and layout. Other tests cover the design window, the design saved in the INI file and
 * the conditions that choose which records print. The numbers in controls pick fields: 4 Service,
 * 5 URL, 6 Name, 7 Password, 12 Level, 13 Monitor.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "passwords/main_frame.h"
#include "platform/runtime/ini_file_manager.h"
#include "platform/runtime/picture.h"
#include "reports/connect_reports.h"
#include "reports/custom_report.h"
#include "reports/custom_report_window.h"
#include "reports/report_fixture.h"
#include "support/help_page.h"

namespace ql::testing {
namespace {

// alice's three records differ in every order (below); bob's lie between them in the orders
// that do not begin with the owner.
class CustomReports : public ReportFixture {
  protected:
    struct Sample {
        const char* user;
        const char* service;
        const char* name;
        const char* password;
        int level;
        int monitor;
    };

    void SetUp() override {
        ReportFixture::SetUp();
        // alice has Mail (level 2, monitored), Bank (3, not) and Forum (1, monitored); bob's
        // Bobmail (2, monitored) must never print.
        for (const Sample& s : {
                 Sample{"alice", "Mail", "alice.m", "kiwi", 2, 1},
                 Sample{"alice", "Bank", "zed", "apple", 3, 0},
                 Sample{"bob", "Bobmail", "bobby", "banana", 2, 1},
                 Sample{"alice", "Forum", "kay", "mango", 1, 1},
             }) {
            const std::string url = std::string("https://") + s.service + ".example";
            AddEntry({s.user, s.service, s.name, s.password, url.c_str(), 80000});
            // The record is read back and given its level and monitor flag; the silent update must
            // answer Benign.
            Record record = *Stored(s.user, s.service);
            record.SetNumber("P_:Level", s.level);
            record.SetNumber("P_:Monitor", s.monitor);
            ASSERT_EQ(Access(DataFileId::Passwords).UpdateRecordSilently(record),
                      CompletionLevel::Benign);
        }
    }

    // Prints a design straight away and answers the PDF's path.
    QString Print(const CustomReportDesign& design) {
        EXPECT_TRUE(SaveCustomReportDesign(design, PositionFile()));
        const size_t jobs = printer_.Jobs().size();
        // The queued No is taken at the preview question, and the run then prints a job rather
        // than showing a preview.
        messages_.Answer(MessageButton::No);
        // RunCustom answers 1 for a run that printed.
        EXPECT_EQ(RunCustom(), 1);
        EXPECT_EQ(printer_.Jobs().size(), jobs + 1);
        // When no job was added, an empty path is answered instead of the earlier last job.
        return printer_.Jobs().size() > jobs ? printer_.Jobs().back().path : QString();
    }

    template <class T>
    static T* Child(QWidget* window, const char* name) {
        T* child = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
};

TEST_F(CustomReports, PrintsTheChosenFieldsInTheirOrderAndTheUsersRecordsInTheChosenOrder) {
    struct Case {
        const char* name;
        std::vector<int> controls;
        const char* order;
        QStringList captions;  // left to right
        QStringList services;  // top to bottom
        QStringList absent;    // values of fields not chosen
    };
    // Expected orders follow from the fixture. By name alice.m, kay, zed gives Mail, Forum, Bank,
    // and by password apple, kiwi, mango gives Bank, Mail, Forum. By level 1, 2, 3 gives Forum,
    // Mail, Bank, and the file's order is the order added.
    const Case cases[] = {
        {"name and service by name",
         {6, 4},
         "Name",
         {"Name", "Service"},
         {"Mail", "Forum", "Bank"},
         {"kiwi", "https://Mail.example"}},
        {"service, password and URL by the printed password",
         {4, 7, 5},
         "Password",
         {"Service", "Password", "URL"},
         {"Bank", "Mail", "Forum"},
         {"alice.m", "zed"}},
        {"level and service by level",
         {12, 4},
         "Level",
         {"Level", "Service"},
         {"Forum", "Mail", "Bank"},
         {"kiwi", "kay"}},
        {"URL and service in the file's order",
         {5, 4},
         "",
         {"URL", "Service"},
         {"Mail", "Bank", "Forum"},
         {"kiwi", "zed"}},
        {"by service, five fields over two lines",
         {4, 6, 7, 12, 5},
         "Service",
         {"Service", "Name", "Password", "Level"},
         {"Bank", "Forum", "Mail"},
         {"Seconds"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomReportDesign design;
        design.controls = c.controls;
        design.order = QString::fromLatin1(c.order);
        const QString pdf = Print(design);
        const QString text = PdfText(pdf);
        const auto words = PdfWords(pdf);
        // The captions stand on one line, left to right in the chosen order.
        double lastX = -1;
        for (const QString& caption : c.captions) {
            const PdfWord* word = FindWord(words, caption, 1);
            ASSERT_NE(word, nullptr) << caption.toStdString();
            EXPECT_GT(word->x, lastX) << caption.toStdString();
            // Every caption lies within one point of the first caption's height, so all stand on
            // one line.
            EXPECT_NEAR(word->y, FindWord(words, c.captions[0], 1)->y, 1.0);
            lastX = word->x;
        }
        std::vector<qsizetype> at;
        for (const QString& service : c.services) {
            // Word boundaries keep a service from matching inside a longer word.
            at.push_back(text.indexOf(QRegularExpression(QStringLiteral("\\b%1\\b").arg(service))));
        }
        // The three services appear, and appear top to bottom in the expected order.
        EXPECT_TRUE(at[0] >= 0 && at[0] < at[1] && at[1] < at[2]) << text.toStdString();
        for (const QString& missing : c.absent) {
            EXPECT_FALSE(text.contains(missing)) << missing.toStdString();
        }
        // Only the records of the chosen user print, never bob's.
        for (const char* other : {"Bobmail", "bobby", "banana"}) {
            EXPECT_FALSE(text.contains(other)) << other;
        }
    }
}

// Columns are 1875 units apart from x 50, so the first four fields sit at 50, 1925, 3800 and 5675
// on y 50. The fifth field goes back to x 50 on a second line at y 217.
TEST_F(CustomReports, TheFifthFieldStartsASecondLineUnderTheFirst) {
    CustomReportDesign design;
    design.controls = {4, 6, 7, 12, 5};
    const report::ReportLayout layout = ArrangeCustomReport(design);
    const report::Band& detail = *layout.FindBand(report::BandKind::Detail);
    struct Place {
        const char* field;
        int x;
        int y;
    };
    for (const Place& p :
         {Place{"P_:Service", 50, 50}, Place{"P_:Name", 1925, 50}, Place{"P_:Password", 3800, 50},
          Place{"P_:Level", 5675, 50}, Place{"P_:URL", 50, 217}}) {
        const report::Control* control =
            const_cast<report::Band&>(detail).Find(QString::fromLatin1(p.field));
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(control->hidden) << p.field;
        EXPECT_EQ(control->rect.x, p.x) << p.field;
        EXPECT_EQ(control->rect.y, p.y) << p.field;
    }
    int shown = 0;
    for (const report::Control& control : detail.controls) {
        shown += control.hidden ? 0 : 1;
    }
    // Exactly the five chosen fields are visible; every other control of the band is hidden.
    EXPECT_EQ(shown, 5);
}

TEST_F(CustomReports, TheTotalBandSumsTheChosenNumberFieldsOnceAtTheEnd) {
    CustomReportDesign design;
    design.controls = {4, 12, 13};
    design.order = QStringLiteral("Service");
    design.options.total = true;
    const QString pdf = Print(design);
    const auto words = PdfWords(pdf);
    const PdfWord* totals = FindWord(words, QStringLiteral("Totals"));
    ASSERT_NE(totals, nullptr) << PdfText(pdf).toStdString();
    const PdfWord* mail = FindWord(words, QStringLiteral("Mail"));
    ASSERT_NE(mail, nullptr);
    // Word y grows down the page, so a larger y for Totals means it comes after the last record.
    EXPECT_GT(totals->y, mail->y) << "after the last record";
    // Level 1 + 2 + 3 under the level column, two of three records monitored.
    const PdfWord* levelCaption = FindWord(words, QStringLiteral("Level"));
    const PdfWord* monitorCaption = FindWord(words, QStringLiteral("Monitor"));
    ASSERT_TRUE(levelCaption && monitorCaption);
    std::map<QString, double> below;
    for (const PdfWord& word : words) {
        if (word.y > totals->y) {
            below[word.text] = word.x;
        }
    }
    // Below Totals, Level sums to 1 + 2 + 3 = 6 and Monitor to 1 + 0 + 1 = 2, each within 150 of
    // its caption's x.
    ASSERT_TRUE(below.contains(QStringLiteral("6"))) << PdfText(pdf).toStdString();
    ASSERT_TRUE(below.contains(QStringLiteral("2")));
    EXPECT_NEAR(below[QStringLiteral("6")], levelCaption->x, 150);
    EXPECT_NEAR(below[QStringLiteral("2")], monitorCaption->x, 150);
    // The total band prints once, at the end, not per page or per record.
    EXPECT_EQ(PdfText(pdf).count(QStringLiteral("Totals")), 1);

    design.options.total = false;
    EXPECT_FALSE(PdfText(Print(design)).contains(QStringLiteral("Totals")));
}

TEST_F(CustomReports, SuppressLeavesARepeatedValueBlankAndTheTotalsStillCountIt) {
    CustomReportDesign design;
    design.controls = {12, 4};
    design.order = QStringLiteral("Level");
    // Ordered by level the values are 1, 1, 3; suppress blanks the second 1 but the total still
    // adds it.
    design.options = {.head = true, .page = false, .total = true, .suppress = true};
    // Mail's level becomes Forum's: 1, 1, 3.
    Record mail = *Stored("alice", "Mail");
    mail.SetNumber("P_:Level", 1);
    ASSERT_EQ(Access(DataFileId::Passwords).UpdateRecordSilently(mail), CompletionLevel::Benign);
    const auto words = PdfWords(Print(design));
    int ones = 0;
    for (const PdfWord& word : words) {
        ones += word.text == QLatin1String("1") ? 1 : 0;
    }
    EXPECT_EQ(ones, 1);
    EXPECT_NE(FindWord(words, QStringLiteral("5")), nullptr) << "1 + 1 + 3";
    EXPECT_NE(FindWord(words, QStringLiteral("Mail")), nullptr);
}

TEST_F(CustomReports, SuppressShowsTheValueOfTheFirstRecordOfEachPage) {
    // Ninety records at level 7 after alice's levels 1 to 3 run over at least two pages of
    // repeated 7s.
    for (int i = 0; i < 90; ++i) {
        const std::string service = "Svc" + std::to_string(100 + i);
        AddEntry({"alice", service.c_str(), "n", "pw", "", 80000});
        Record record = *Stored("alice", service);
        record.SetNumber("P_:Level", 7);
        ASSERT_EQ(Access(DataFileId::Passwords).UpdateRecordSilently(record),
                  CompletionLevel::Benign);
    }
    CustomReportDesign design;
    design.controls = {12, 4};
    design.order = QStringLiteral("Level");
    design.options = {.head = true, .page = false, .suppress = true};
    const QString pdf = Print(design);
    const int pages = int(PdfPageSizes(pdf).size());
    ASSERT_GE(pages, 2);
    std::vector<int> sevens(size_t(pages), 0);
    for (const PdfWord& word : PdfWords(pdf)) {
        // Pages are counted from one; the first record on each page shows its 7 even though the
        // value repeats.
        sevens[size_t(word.page) - 1] += word.text == QLatin1String("7") ? 1 : 0;
    }
    EXPECT_EQ(sevens, std::vector<int>(size_t(pages), 1));
}

TEST_F(CustomReports, ALargeReportFontGrowsTheLinesInsteadOfOverprintingThem) {
    app_->settings().fontType = "Courier New";
    app_->settings().fontSize = "24";
    CustomReportDesign design;
    // Name is the fifth field, so it prints on a second line, below a URL that may wrap.
    design.controls = {4, 5, 7, 12, 6};  // the name on a second line, under a wrapping URL
    design.order = QStringLiteral("Service");
    const auto words = PdfWords(Print(design));
    std::vector<double> tops;  // service, name, service, name, ...
    for (const auto& [service, name] :
         {std::pair{"Bank", "zed"}, std::pair{"Forum", "kay"}, std::pair{"Mail", "alice.m"}}) {
        const PdfWord* first = FindWord(words, QLatin1String(service));
        const PdfWord* second = FindWord(words, QLatin1String(name));
        ASSERT_TRUE(first && second) << service;
        tops.insert(tops.end(), {first->y, second->y});
    }
    for (size_t i = 1; i < tops.size(); ++i) {
        // At 24 points, each line's top is at least 24 points below the one before, whether
        // service or name.
        EXPECT_GE(tops[i] - tops[i - 1], 24.0) << "line " << i;
    }
}

TEST_F(CustomReports, ANarrowerReportMovesTheTitleAndThePageNumber) {
    struct Case {
        std::vector<int> controls;
        int width;  // of the arranged report
        bool total = false;
    };
    // Each field takes 1875 units, so four fields make 7500, one makes 1875 and two make 3750. The
    // last case shows a total band does not widen the report.
    for (const Case& c : {Case{{4, 6, 7, 5}, 7500}, Case{{4}, 1875}, Case{{4, 6}, 3750},
                          Case{{4, 12}, 3750, true}}) {
        SCOPED_TRACE(c.width);
        SCOPED_TRACE(c.total ? "with a total band" : "");
        CustomReportDesign design;
        design.controls = c.controls;
        design.options.total = c.total;
        const auto words = PdfWords(Print(design));
        const PdfWord* title = FindWord(words, QStringLiteral("Passwords"));
        const PdfWord* page = FindWord(words, QStringLiteral("Page"));
        ASSERT_TRUE(title && page);
        // "Passwords" is nine characters of Courier 8: 600 mils wide, centred over the width.
        EXPECT_NEAR(title->x, (500 + c.width / 2.0 - 300) * 0.072, 4.0);
        // The page number moves left by as much as the report is narrower than 7500. For width
        // 1875 that is (500 + 6667 - 5625) * 0.072 = 111.0.
        EXPECT_NEAR(page->x, (500 + 6667 - (7500 - c.width)) * 0.072, 4.0);
    }
}

TEST_F(CustomReports, CancelInTheDesignWindowOpensNothing) {
    const size_t shown = messages_.Shown().size();
    const int response =
        RunCustom([](CustomReportWindow* window) { Press(window, "cancelButton"); }, false);
    // Cancel answers 2 and stops the run before any question, user choice, progress, print or
    // preview.
    EXPECT_EQ(response, 2);
    EXPECT_EQ(messages_.Shown().size(), shown) << "not even the preview question";
    EXPECT_EQ(Showing<SelectUsers>(), nullptr);
    EXPECT_EQ(Showing<ReportProgress>(), nullptr);
    EXPECT_TRUE(printer_.Jobs().empty());
    EXPECT_TRUE(previews_.Previews().empty());
}

TEST_F(CustomReports, TheLastDesignIsRestoredOnTheNextRun) {
    // Designed through the window: Level and Password, by expiry date, date and totals on,
    // captions off.
    messages_.Answer(MessageButton::Ok);      // the note on a design without fields
    messages_.Answer(MessageButton::Cancel);  // at the preview question
    const int response = RunCustom(
        [this](CustomReportWindow* window) {
            auto* available = Child<QListWidget>(window, "availableList");
            auto* chosen = Child<QListWidget>(window, "chosenList");
            // Emptying the chosen list first makes the design start from no fields.
            while (chosen->count() > 0) {
                chosen->setCurrentRow(0);
                Press(window, "removeButton");
            }
            // With nothing chosen, all 17 fields are available, and the seconds field is listed
            // first.
            ASSERT_EQ(available->count(), 17);
            EXPECT_EQ(available->item(0)->text(), QStringLiteral("Do Not Repeat for # of Seconds"));
            // Finishing with no fields only shows the note; the window stays open for the steps
            // below.
            Press(window, "finishButton");
            EXPECT_EQ(messages_.Shown().back().request.text,
                      QStringLiteral("Choose at least one field for the report."));
            for (const char* caption : {"Password", "Level"}) {
                available->setCurrentItem(
                    available->findItems(QLatin1String(caption), Qt::MatchExactly).at(0));
                Press(window, "addButton");
            }
            // Level, added last and still current, moves above Password.
            Press(window, "upButton");  // Level before Password
            Press(window, "nextButton");
            auto* order = Child<QListWidget>(window, "orderList");
            order->setCurrentItem(
                order->findItems(QStringLiteral("Expiry Date"), Qt::MatchExactly).at(0));
            Press(window, "nextButton");
            Child<QCheckBox>(window, "headBox")->setChecked(false);
            Child<QCheckBox>(window, "footBox")->setChecked(true);
            Child<QCheckBox>(window, "totalBox")->setChecked(true);
            Press(window, "finishButton");
        },
        false);
    // Cancel at the preview question answers 2, yet the design was already saved.
    EXPECT_EQ(response, 2);
    const CustomReportDesign expected{
        {12, 7}, QStringLiteral("Expiry Date"), {false, true, true, true, false}, {}};
    EXPECT_EQ(LoadCustomReportDesign(PositionFile()), expected);

    // The next run's window shows it again, and Finish keeps it as it was.
    messages_.Answer(MessageButton::Cancel);
    RunCustom(
        [this](CustomReportWindow* window) {
            auto* chosen = Child<QListWidget>(window, "chosenList");
            ASSERT_EQ(chosen->count(), 2);
            EXPECT_EQ(chosen->item(0)->text(), QStringLiteral("Level"));
            EXPECT_EQ(chosen->item(1)->text(), QStringLiteral("Password"));
            EXPECT_EQ(Child<QListWidget>(window, "orderList")->currentItem()->text(),
                      QStringLiteral("Expiry Date"));
            EXPECT_FALSE(Child<QCheckBox>(window, "headBox")->isChecked());
            EXPECT_TRUE(Child<QCheckBox>(window, "footBox")->isChecked());
            // Finishing unchanged saves the same design again.
            Press(window, "finishButton");
        },
        false);
    EXPECT_EQ(LoadCustomReportDesign(PositionFile()), expected);
}

TEST_F(CustomReports, FilePrintCustomReportOpensTheDesignWindow) {
    QPointer<Main> frame = new Main(*app_);
    ASSERT_TRUE(frame->Start());
    // Connecting the reports gives the frame's CustomReport action what it opens.
    ConnectReports(*frame, *app_);
    auto* item = frame->findChild<QAction*>(QStringLiteral("CustomReport"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    CustomReportWindow* window = nullptr;
    // WaitUntil polls until the design window shows, since triggering the action does not show it
    // at once.
    ASSERT_TRUE(WaitUntil([&] { return (window = Showing<CustomReportWindow>()) != nullptr; }));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Custom Report"));
    Press(window, "cancelButton");
    EXPECT_TRUE(WaitUntil([] { return Showing<CustomReportWindow>() == nullptr; }));
    frame->close();
}

TEST_F(CustomReports, ADesignFileWithUnknownOrRepeatedNamesKeepsTheRest) {
    struct Case {
        const char* fields;
        const char* order;
        std::vector<int> controls;
        QString expectedOrder;
    };
    // Unknown names and repeats are dropped, and names match regardless of case.
    // "P_:Name,P_:Bogus,p_:service,P_:Name" keeps Name and Service as {6, 4}, and "level" is read
    // back as "Level". An unknown order reads as no order.
    const Case cases[] = {
        {"P_:Name,P_:Bogus,p_:service,P_:Name", "level", {6, 4}, "Level"},
        {"", "Nonsense", {}, ""},
        {"P_:AutoPaste,P_:Notes,P_:Paste", "", {18}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        ASSERT_TRUE(GlobalIniManager().Put(QStringLiteral("CustomReport"), QStringLiteral("Fields"),
                                           QLatin1String(c.fields)));
        ASSERT_TRUE(GlobalIniManager().Put(QStringLiteral("CustomReport"), QStringLiteral("Order"),
                                           QLatin1String(c.order)));
        const CustomReportDesign design = LoadCustomReportDesign(PositionFile());
        EXPECT_EQ(design.controls, c.controls);
        EXPECT_EQ(design.order, c.expectedOrder);
    }
}

// Beside alice's Bank (level 3), Mail (2) and Forum (1): each of the three conditions below
// turns away one of these records, and Shopbank meets them all.
class CustomReportConditions : public CustomReports {
  protected:
    // The reference day for expiry dates; the conditions compare against it.
    static constexpr int kDay = 80000;

    void SetUp() override {
        CustomReports::SetUp();
        struct Extra {
            const char* service;
            int level;
            int expiry;
        };
        // Shopbank meets all three conditions. Webbank expires after the day, Mailbox's service
        // lacks "bank", and Nodatebank has no expiry date.
        for (const Extra& e : {Extra{"Shopbank", 4, kDay - 5}, Extra{"Webbank", 5, kDay + 10},
                               Extra{"Mailbox", 3, kDay - 1}, Extra{"Nodatebank", 3, 0}}) {
            AddEntry({"alice", e.service, "n", "pw", "", 80000});
            Record record = *Stored("alice", e.service);
            record.SetNumber("P_:Level", e.level);
            record.SetNumber("P_:ExpiryDate", e.expiry);
            ASSERT_EQ(Access(DataFileId::Passwords).UpdateRecordSilently(record),
                      CompletionLevel::Benign);
        }
        for (const char* service : {"Bank", "Mail", "Forum"}) {
            Record record = *Stored("alice", service);
            // alice's first three records expire ten days before the day, so only level or service
            // can turn them away.
            record.SetNumber("P_:ExpiryDate", kDay - 10);
            ASSERT_EQ(Access(DataFileId::Passwords).UpdateRecordSilently(record),
                      CompletionLevel::Benign);
        }
    }

    static CustomReportCondition LevelAtLeast3() { return {"P_:Level", "at least", "3"}; }
    static CustomReportCondition ExpiresBefore() {
        return {"P_:ExpiryDate", "before", QString::number(kDay)};
    }
    static CustomReportCondition ServiceContainsBank() {
        return {"P_:Service", "contains", "BANK"};
    }
};

TEST_F(CustomReportConditions, AreKeptWithTheDesignAndReadBack) {
    CustomReportDesign design;
    design.controls = {4, 12};
    design.conditions = {
        LevelAtLeast3(), ExpiresBefore(), ServiceContainsBank(), {"P_:URL", "is", "a, b"}};
    ASSERT_TRUE(SaveCustomReportDesign(design, PositionFile()));
    EXPECT_EQ(LoadCustomReportDesign(PositionFile()), design);

    // Fewer conditions later: the ones beyond them are no longer read.
    design.conditions.resize(1);
    ASSERT_TRUE(SaveCustomReportDesign(design, PositionFile()));
    EXPECT_EQ(LoadCustomReportDesign(PositionFile()).conditions, design.conditions);

    // Unknown fields, comparisons that do not suit the field, and the enciphered password
    // are passed over.
    const QString section = QStringLiteral("CustomReport");
    // Conditions gives how many numbered entries are read. Of these five, a bogus field,
    // "contains" on a number, the password and an entry with no comparison are passed over. Only
    // "p_:level,at most,2" is kept, as "P_:Level".
    ASSERT_TRUE(GlobalIniManager().Put(section, QStringLiteral("Conditions"), "5"));
    for (const auto& [key, value] :
         {std::pair{"Condition1", "P_:Bogus,is,x"}, std::pair{"Condition2", "P_:Level,contains,3"},
          std::pair{"Condition3", "P_:Password,is,kiwi"}, std::pair{"Condition4", "P_:Name"},
          std::pair{"Condition5", "p_:level,at most,2"}}) {
        ASSERT_TRUE(GlobalIniManager().Put(section, QLatin1String(key), QLatin1String(value)));
    }
    const std::vector<CustomReportCondition> kept = {{"P_:Level", "at most", "2"}};
    EXPECT_EQ(LoadCustomReportDesign(PositionFile()).conditions, kept);
}

TEST_F(CustomReportConditions, ARunPrintsOnlyTheRecordsThatMeetAllOfThem) {
    struct Case {
        const char* name;
        std::vector<CustomReportCondition> conditions;
        QStringList printed;
        QStringList left;
    };
    // Each case lists the services that must print and those that must not, worked from the
    // fixture's levels, expiry dates and services. An expiry date of 0 counts as none and is not
    // before the day. "is mail" matches Mail but not Mailbox, and Bank alone is not monitored.
    const Case cases[] = {
        {"level at least 3",
         {LevelAtLeast3()},
         {"Bank", "Shopbank", "Webbank", "Mailbox", "Nodatebank"},
         {"Mail", "Forum"}},
        {"expiry date before a date; no expiry date is not before it",
         {ExpiresBefore()},
         {"Bank", "Mail", "Forum", "Shopbank", "Mailbox"},
         {"Webbank", "Nodatebank"}},
        {"service containing a text, without regard to case",
         {ServiceContainsBank()},
         {"Bank", "Shopbank", "Webbank", "Nodatebank"},
         {"Mail", "Forum", "Mailbox"}},
        {"all three",
         {LevelAtLeast3(), ExpiresBefore(), ServiceContainsBank()},
         {"Bank", "Shopbank"},
         {"Mail", "Forum", "Webbank", "Mailbox", "Nodatebank"}},
        {"a number at most, a service that is a text",
         {{"P_:Level", "at most", "2"}, {"P_:Service", "is", "mail"}},
         {"Mail"},
         {"Bank", "Forum", "Mailbox"}},
        {"records not monitored", {{"P_:Monitor", "at most", "0"}}, {"Bank"}, {"Mail", "Forum"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomReportDesign design;
        design.controls = {4, 12};
        design.order = QStringLiteral("Service");
        design.conditions = c.conditions;
        const QString text = PdfText(Print(design));
        const auto has = [&](const QString& service) {
            return text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(service)));
        };
        for (const QString& service : c.printed) {
            EXPECT_TRUE(has(service)) << service.toStdString() << "\n" << text.toStdString();
        }
        for (const QString& service : c.left) {
            EXPECT_FALSE(has(service)) << service.toStdString() << "\n" << text.toStdString();
        }
        // bob's record never prints, whatever the conditions.
        EXPECT_FALSE(has(QStringLiteral("Bobmail")));
    }
    EXPECT_TRUE(HelpPageSays(QStringLiteral("custom_report.html"),
                             QStringLiteral("the report prints only the records that meet all of "
                                            "them, and every record when there are none.")));
}

TEST_F(CustomReportConditions, TheConditionsPageSetsThem) {
    app_->settings().dateFormat = "@d10";  // dates typed as YYYY/MM/DD
    // The date typed below is turned into its stored value, which the saved condition must hold
    // rather than the typed text.
    const QString day = QString::fromStdString(Deformat("2026/12/31", "@d10").value_or(""));
    const auto add = [](CustomReportWindow* window, const char* field, const char* comparison,
                        const char* value) {
        auto* fields = Child<QComboBox>(window, "conditionField");
        fields->setCurrentIndex(fields->findText(QLatin1String(field)));
        auto* comparisons = Child<QComboBox>(window, "conditionComparison");
        const int at = comparisons->findText(QLatin1String(comparison));
        ASSERT_GE(at, 0) << field << ' ' << comparison;
        comparisons->setCurrentIndex(at);
        Child<QLineEdit>(window, "conditionValue")->setText(QLatin1String(value));
        Press(window, "addConditionButton");
    };
    // Answers are used in the order queued: Ok for each rejected value, then Cancel at the preview
    // question.
    messages_.Answer(MessageButton::Ok);      // not a number
    messages_.Answer(MessageButton::Ok);      // not a date
    messages_.Answer(MessageButton::Cancel);  // at the preview question
    RunCustom(
        [&](CustomReportWindow* window) {
            auto* comparisons = Child<QComboBox>(window, "conditionComparison");
            auto* fields = Child<QComboBox>(window, "conditionField");
            // The password is not offered as a condition field.
            EXPECT_EQ(fields->findText(QStringLiteral("Password")), -1);
            fields->setCurrentIndex(fields->findText(QStringLiteral("Service")));
            // For Service two comparisons are offered, and "contains" comes first.
            EXPECT_EQ(comparisons->count(), 2);
            EXPECT_EQ(comparisons->itemText(0), QStringLiteral("contains"));
            // A word where a number is needed is refused with a message naming the field.
            add(window, "Level", "at least", "three");
            EXPECT_EQ(messages_.Shown().back().request.text,
                      QStringLiteral("Type a number for Level."));
            add(window, "Level", "at least", "3");
            // A date with month 13 and day 45 is refused with a message giving the typed format.
            add(window, "Expiry Date", "before", "2026/13/45");
            EXPECT_EQ(messages_.Shown().back().request.text,
                      QStringLiteral("Type a date as YYYY/MM/DD for Expiry Date."));
            add(window, "Expiry Date", "before", "2026/12/31");
            add(window, "URL", "is", "gone");
            add(window, "Service", "contains", "bank");
            add(window, "Monitor", "at most", "0");
            auto* list = Child<QListWidget>(window, "conditionList");
            // Row 2 is the third condition added, the URL one, so it is the one missing from what
            // is saved.
            list->setCurrentRow(2);
            Press(window, "removeConditionButton");
            Press(window, "finishButton");
        },
        false);
    const std::vector<CustomReportCondition> expected = {{"P_:Level", "at least", "3"},
                                                         {"P_:ExpiryDate", "before", day},
                                                         {"P_:Service", "contains", "bank"},
                                                         {"P_:Monitor", "at most", "0"}};
    // The service text is saved as typed, in lower case; the comparison itself ignores case.
    EXPECT_EQ(LoadCustomReportDesign(PositionFile()).conditions, expected);

    // The next run's window lists them again.
    messages_.Answer(MessageButton::Cancel);
    RunCustom(
        [](CustomReportWindow* window) {
            auto* list = Child<QListWidget>(window, "conditionList");
            QStringList shown;
            for (int row = 0; row < list->count(); ++row) {
                shown << list->item(row)->text();
            }
            // The list shows field captions, the date in the typed format again, and text values
            // in quotes.
            EXPECT_EQ(shown, QStringList({"Level at least 3", "Expiry Date before 2026/12/31",
                                          "Service contains \"bank\"", "Monitor at most 0"}));
            Press(window, "finishButton");
        },
        false);
    EXPECT_EQ(LoadCustomReportDesign(PositionFile()).conditions.size(), 4u);
    EXPECT_TRUE(HelpPageSays(QStringLiteral("custom_report.html"),
                             QStringLiteral("dates and times by before or after, where a record "
                                            "without a date or time is neither. Dates are typed "
                                            "in the report date format of Options.")));
}

}  // namespace
}  // namespace ql::testing
