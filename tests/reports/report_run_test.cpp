/*
 * Runs the fixed password reports through ReportFixture and checks what the user is asked and
 * told, and what reaches the preview and the printer. Most tests hand the run a ScriptedReader
 * through PasswordReportSetup::reader. That reader acts at a chosen record, fails after some
 * records, or watches every read. Answers are queued on the message and preview doubles before a
 * run and are used in the order the dialogs come. The first dialog is the preview question, where
 * Yes previews and No prints.
 */
#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "core/cipher/failing_cipher_library.h"
#include "passwords/main_frame.h"
#include "platform/runtime/picture.h"
#include "reports/connect_reports.h"
#include "reports/report_fixture.h"

namespace ql::testing {
namespace {

using report::PreviewResult;

class ReportRuns : public ReportFixture {
  protected:
    // Adds `count` records for alice, named Svc1000 upward, with passwords pw1000 upward. Starting
    // at 1000 keeps every number four digits long, which the pw patterns rely on. Each string
    // lives through its AddEntry call.
    void AddMany(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string service = "Svc" + std::to_string(1000 + i);
            const std::string password = "pw" + std::to_string(1000 + i);
            AddEntry({"alice", service.c_str(), "n", password.c_str(), "", 80000});
        }
    }

    // Previews By Name and prints it from the preview; one error, besides the preview
    // question, is told. Answers the error's text and the lines of the first page.
    std::pair<QString, QStringList> PreviewTellingOneError() {
        // Yes takes the preview and Print sends it to the printer. The error must be the only
        // other message, however many records fail.
        messages_.Answer(MessageButton::Yes);
        previews_.Answer(PreviewResult::Print);
        EXPECT_EQ(Run(FixedReport::ByName), 1);
        const auto& shown = messages_.Shown();
        EXPECT_EQ(shown.size(), 2u);
        EXPECT_EQ(previews_.Previews().size(), 1u);
        if (shown.size() != 2u || previews_.Previews().empty()) {
            return {};
        }
        EXPECT_EQ(shown[1].request.title, "Error");
        EXPECT_EQ(shown[1].request.icon, MessageIcon::Exclamation);
        // The lines of the first previewed page, one text per line.
        return {shown[1].request.text,
                previews_.Previews()[0].pageTexts[0].split(QLatin1Char('\n'))};
    }

    // A run whose reader posts `act` once the 30th record has been read.
    int RunActing(FixedReport which, std::function<void()> act) {
        // failAfter -1 never fails. act is posted rather than called, so it runs between ticks of
        // the walk.
        PasswordReportSetup setup;
        setup.reader = [act](DataFile& file) {
            return std::make_unique<ScriptedReader>(file, -1, 30, act);
        };
        return Run(which, "alice", std::move(setup));
    }

    // Counts lines that are exactly pw and digits, so only AddMany's passwords count and sample
    // ones such as pw-forum do not. The multiline option makes ^ and $ match at each line.
    static int PasswordsIn(const std::vector<QString>& pages) {
        int count = 0;
        for (const QString& page : pages) {
            count += int(page.count(QRegularExpression(QStringLiteral("^pw\\d+$"),
                                                       QRegularExpression::MultilineOption)));
        }
        return count;
    }
};

// Does nothing when no progress window is showing, as after the run has ended.
void PressCancel() {
    if (ReportProgress* progress = ShowingProgress()) {
        progress->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    }
}

// Escape goes to the progress window itself, not to its button.
void PressEscape() {
    if (ReportProgress* progress = ShowingProgress()) {
        QTest::keyClick(progress, Qt::Key_Escape);
    }
}

// Eighty records, with Cancel or Escape at the 30th read. After the preview Yes, the answers go to
// the CANCEL question and, after a Yes there, to the Yes/No/Ignore question.
TEST_F(ReportRuns, CancelBranches) {
    AddMany(80);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<MessageButton> answers;  // after "Yes, preview"
        int previewedRecords;                // -1: no preview
        int response;
    };
    const Case cases[] = {
        {"No goes on", PressCancel, {MessageButton::No}, 80, 2},
        {"Yes, Ignore goes on", PressCancel, {MessageButton::Yes, MessageButton::Ignore}, 80, 2},
        {"Yes, Yes previews the pages so far",
         PressCancel,
         {MessageButton::Yes, MessageButton::Yes},
         -2,
         2},
        {"Yes, No ends", PressCancel, {MessageButton::Yes, MessageButton::No}, -1, 2},
        {"Escape asks too", PressEscape, {MessageButton::Yes, MessageButton::No}, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts are taken before each case, since the doubles keep what earlier cases showed.
        const size_t previews = previews_.Previews().size();
        const size_t shown = messages_.Shown().size();
        messages_.Answer(MessageButton::Yes);
        for (MessageButton answer : c.answers) {
            messages_.Answer(answer);
        }
        EXPECT_EQ(RunActing(FixedReport::ByService, c.act), c.response);
        // Every queued answer was used, so no dialog was left out and none came in addition.
        EXPECT_EQ(messages_.PendingAnswers(), 0u);
        const auto& messages = messages_.Shown();
        ASSERT_GE(messages.size(), shown + 2);
        // messages[shown] is the preview question, and the CANCEL question follows it.
        EXPECT_EQ(messages[shown + 1].request.text, "Are you sure you want to CANCEL this Report?");
        EXPECT_EQ(messages[shown + 1].request.defaultButton, MessageButton::No);
        if (c.answers.size() > 1) {
            EXPECT_EQ(messages[shown + 2].request.text,
                      "Report Cancellation Requested!||Preview Report generated so far?");
            EXPECT_EQ(messages[shown + 2].request.buttons, MessageButtons::YesNoIgnore);
            EXPECT_EQ(messages[shown + 2].request.defaultButton, MessageButton::No);
        }
        if (c.previewedRecords == -1) {
            EXPECT_EQ(previews_.Previews().size(), previews);
            // The preview question plus one message per answer: a cancelled run tells no Nothing
            // to Print note.
            EXPECT_EQ(messages.size(), shown + 1 + c.answers.size()) << "no note after a cancel";
            continue;
        }
        ASSERT_EQ(previews_.Previews().size(), previews + 1);
        const int previewed = PasswordsIn(previews_.Previews().back().pageTexts);
        // -2 stands for part of the walk: at least 25 records previewed, but fewer than all 80.
        if (c.previewedRecords > 0) {
            EXPECT_EQ(previewed, c.previewedRecords);
        } else {
            EXPECT_GE(previewed, 25);
            EXPECT_LT(previewed, 80);
        }
    }
    // No case printed, whatever was previewed.
    EXPECT_TRUE(printer_.Jobs().empty());
}

TEST_F(ReportRuns, AfterACancelRequestTheWalkGoesOnOneRecordPerTick) {
    AddMany(80);
    struct Case {
        const char* name;
        std::vector<MessageButton> answers;  // after "Yes, preview"
        std::vector<int> readsPerTick;
    };
    // Reads run 25 per tick, and the cancel posted at read 30 lands after the third tick ends at
    // read 50. Ignore then leaves one read per tick for reads 51 to 80, the last of which finds
    // the end: 1 + 25 + 25 + 30 = 81 reads for 80 records. With No the pace stays 25, 25, 25 and a
    // last 5, also 81 reads.
    std::vector<int> slowed = {1, 25, 25};  // the first read opens the report
    slowed.insert(slowed.end(), 80 - 51 + 1, 1);
    const Case cases[] = {
        {"Yes, then Ignore: the walk goes on, slowly",
         {MessageButton::Yes, MessageButton::Ignore},
         slowed},
        {"No: the walk goes on as before", {MessageButton::No}, {1, 25, 25, 25, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.Answer(MessageButton::Yes);
        for (MessageButton answer : c.answers) {
            messages_.Answer(answer);
        }
        // The reads of one tick run in one go; a call posted at a tick's first read closes it.
        std::vector<int> ticks;
        bool counting = false;
        PasswordReportSetup setup;
        setup.reader = [&](DataFile& file) {
            // This reader neither fails nor acts; the hook below does the counting and the Cancel.
            auto reader = std::make_unique<ScriptedReader>(file, -1, -1, nullptr);
            reader->beforeRead = [&](int read) {
                // Cancel is posted once 30 records have been read, so it runs only after the tick
                // in progress.
                if (read == 30) {
                    QMetaObject::invokeMethod(qApp, PressCancel, Qt::QueuedConnection);
                }
                if (!counting) {
                    counting = true;
                    ticks.push_back(0);
                    QMetaObject::invokeMethod(
                        qApp, [&] { counting = false; }, Qt::QueuedConnection);
                }
                ++ticks.back();
            };
            return reader;
        };
        Run(FixedReport::ByService, "alice", std::move(setup));
        EXPECT_EQ(messages_.PendingAnswers(), 0u);
        EXPECT_EQ(ticks, c.readsPerTick);
    }
}

TEST_F(ReportRuns, EveryRecordReadMovesTheInactivityDeadline) {
    AddMany(60);
    app_->settings().inactivityMinutes = 5;
    // The clock starts at a fixed point and moves only through the reader's hook.
    clock_.Set(80000, 100000);
    std::vector<int> late;  // the reads after which the deadline had not moved
    PasswordReportSetup setup;
    setup.reader = [&](DataFile& file) {
        auto reader = std::make_unique<ScriptedReader>(file, -1, -1, nullptr);
        reader->beforeRead = [&](int read) {
            // Five minutes are 5 × 6000 clock units, so the units are hundredths of a second. The
            // check runs before the clock moves 7 units. It holds only if the read before reset
            // the deadline from the clock as it then stood; a deadline set once at the start would
            // fall 7 further behind with every read. Before the first read, nothing has reset it
            // yet.
            if (read > 0 && app_->inactivityDeadline != Now(clock_) + 5 * 6000) {
                late.push_back(read);
            }
            clock_.Advance(7);  // each read takes a moment
        };
        return reader;
    };
    // No prints without a preview.
    messages_.Answer(MessageButton::No);
    EXPECT_EQ(Run(FixedReport::ByName, "alice", std::move(setup)), 1);
    EXPECT_TRUE(late.empty()) << late.size() << " reads left the deadline, the first after read "
                              << (late.empty() ? 0 : late.front());
}

// All three of alice's passwords fail to decipher, yet PreviewTellingOneError accepts only one
// error message.
TEST_F(ReportRuns, APasswordThatCannotBeDecipheredPrintsBlankAndIsToldOnce) {
    AddSampleEntries();
    // The program's cipher library fails to decipher.
    FailingCipherLibrary failing("DecryptBuf");
    app_.reset();
    // The application is rebuilt around the failing library, so its settings are loaded again and
    // the cipher type is chosen anew.
    app_ = std::make_unique<Application>(dictionary_, clock_, desktop_, clipboard_, QString(),
                                         failing);
    ASSERT_TRUE(LoadSettings(app_->settingsStore(), app_->settings()));
    app_->settings().encType = cph::kBlowfish;
    // The page holds the header, each record's service, URL and name, and the footer: no
    // password, neither plain nor as stored.
    EXPECT_EQ(
        PreviewTellingOneError().second,
        (QStringList{"Passwords by Name", "Service", "URL", "Name", "Password", "Notes", "Mail",
                     "https://mail.example", "alice.m", "Forum", "https://aforum.example", "kay",
                     "Bank", "https://zbank.example", "zed", "Page    1"}));
}

TEST_F(ReportRuns, APasswordThatDeciphersToNoTextPrintsBlankAndIsToldOnce) {
    AddSampleEntries();
    // Two records enciphered under another key: deciphered with this one they give bytes,
    // not text.
    for (const char* service : {"Mail", "Bank"}) {
        Record record = *Stored("alice", service);
        PasswordFields fields;
        const std::string plain = Padded("pw-other");
        std::copy(plain.begin(), plain.end(), fields.password.begin());
        fields.confirmPassword = fields.password;
        // Both fields are enciphered, as the stored record keeps both of them.
        ASSERT_TRUE(
            EncryptPassword("another key", cph::kBlowfish, fields.password, fields.confirmPassword)
                .Succeeded());
        record.SetText("P_:Password", std::string(fields.password.begin(), fields.password.end()));
        record.SetText("P_:ConfirmPassword",
                       std::string(fields.confirmPassword.begin(), fields.confirmPassword.end()));
        ASSERT_EQ(Access(DataFileId::Passwords).UpdateRecordSilently(record),
                  CompletionLevel::Benign);
    }
    // Mail and Bank print blank and Forum keeps pw-forum. The two failures bring a single message
    // with kPasswordNotText.
    const auto [told, lines] = PreviewTellingOneError();
    EXPECT_EQ(told.toStdString(), kPasswordNotText);
    EXPECT_EQ(lines, (QStringList{"Passwords by Name", "Service", "URL", "Name", "Password",
                                  "Notes", "Mail", "https://mail.example", "alice.m", "Forum",
                                  "https://aforum.example", "kay", "pw-forum", "Bank",
                                  "https://zbank.example", "zed", "Page    1"}));
}

TEST_F(ReportRuns, PercentCountsOnlyTheUsersRecords) {
    AddMany(80);
    // Bob's two records share the file, but they must not count toward alice's total.
    AddEntry({"bob", "Bobmail", "bobby", "pw-bob1", "", 80001});
    AddEntry({"bob", "Another", "bobname", "pw-bob2", "", 80002});
    int shownBefore30 = -1;
    PasswordReportSetup setup;
    setup.reader = [&](DataFile& file) {
        // The act runs directly inside the 30th read, before the window shows that record, so 29
        // are counted.
        return std::make_unique<ScriptedReader>(
            file, -1, 30, [&] { shownBefore30 = ShowingProgress()->PercentShown(); },
            Qt::DirectConnection);
    };
    messages_.Answer(MessageButton::No);
    EXPECT_EQ(Run(FixedReport::ByService, "alice", std::move(setup)), 1);
    // 29 × 100 / 80 = 36 for alice's 80 records; counting bob's two, 2900 / 82 would give 35.
    EXPECT_EQ(shownBefore30, 29 * 100 / 80);
}

TEST_F(ReportRuns, ProgressWindowShowsTheStringsOfTheRun) {
    AddMany(40);
    struct Case {
        QByteArray ini;
        MessageButton answer;
        QString title;
        QString upper;
        QString percent;
    };
    // Yes titles the window as generating and No as printing. The third case's settings file
    // replaces the print title, the upper text and the text after the percent.
    const Case cases[] = {
        {{}, MessageButton::Yes, "Generating Report", "", " 72% Completed"},
        {{}, MessageButton::No, "Printing Report", "", " 72% Completed"},
        {"[DISPLAY STRINGS 2.0]\nProgWinTitlePrnt=Going\nProgWinUsrText=Hello\n"
         "ProgWinPctText=% done\n",
         MessageButton::No, "Going", "Hello", " 72% done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // The file is removed in each case so that a settings file written earlier does not carry
        // over.
        QFile::remove(SettingsFile());
        if (!c.ini.isEmpty()) {
            QFile file(SettingsFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.ini);
        }
        QString title, upper, percent;
        PasswordReportSetup setup;
        setup.reader = [&](DataFile& file) {
            // At the 30th read the act reads the labels directly while the window still shows. 29
            // × 100 / 40 = 72.5 shows as 72, with a leading space.
            return std::make_unique<ScriptedReader>(
                file, -1, 30,
                [&] {
                    ReportProgress* progress = ShowingProgress();
                    title = progress->windowTitle();
                    upper = progress->findChild<QLabel*>(QStringLiteral("upperText"))->text();
                    percent = progress->findChild<QLabel*>(QStringLiteral("percentText"))->text();
                },
                Qt::DirectConnection);
        };
        messages_.Answer(c.answer);
        Run(FixedReport::ByName, "alice", std::move(setup));
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(percent, c.percent);  // 29 of 40 read
    }
}

TEST_F(ReportRuns, ReadErrorEndsTheWalkWithWarningAndKeepsThePages) {
    AddMany(12);
    PasswordReportSetup setup;
    setup.reader = [](DataFile& file) {
        // Reads fail after five records. actAt 0 never matches, since the count is raised before
        // it is compared.
        return std::make_unique<ScriptedReader>(file, 5, 0, nullptr);
    };
    messages_.Answer(MessageButton::No);
    // The pages built so far are still printed, so the run ends with 1, and the warning comes
    // after the preview question.
    EXPECT_EQ(Run(FixedReport::ByName, "alice", std::move(setup)), 1);
    const auto& shown = messages_.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].request.title, "Record Retrieval Error");
    EXPECT_TRUE(shown[1].request.text.contains(QLatin1String("Passwords")))
        << shown[1].request.text.toStdString();
    ASSERT_EQ(printer_.Jobs().size(), 1u);
    const QString text = PrintedText();
    // Only pw1000 to pw1004, the five records read, are on paper.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(text.contains(QStringLiteral("pw%1").arg(1000 + i)), i < 5) << i;
    }
}

TEST_F(ReportRuns, AViewThatCannotBeSetUpIsToldAndNeverRead) {
    AddMany(3);
    {
        // A record without an owner, as an older file may hold one; no window stores one.
        Record ownerless = Access(DataFileId::Passwords).NewRecord();
        ownerless.SetText("P_:Service", "Ownerless");
        ownerless.SetText("P_:Name", "nobody");
        ASSERT_TRUE(Access(DataFileId::Passwords).file().Add(ownerless));
    }
    PasswordReportSetup setup;
    setup.reader = [](DataFile& file) {
        // Open fails with a driver error. After the preview question come the View Open Error and
        // the Nothing to Print note, a response of 2, and no job.
        auto reader = std::make_unique<ScriptedReader>(file, -1, 0, nullptr);
        reader->failOpen = true;
        return reader;
    };
    messages_.Answer(MessageButton::No);
    EXPECT_EQ(Run(FixedReport::ByName, "alice", std::move(setup)), 2);
    const auto& shown = messages_.Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].request.title, "View Open Error");
    EXPECT_EQ(shown[2].request.text, "Nothing to Print.");
    EXPECT_TRUE(printer_.Jobs().empty());
}

TEST_F(ReportRuns, NothingNotesAndTheStringsOfTheSettingsFile) {
    struct Case {
        const char* name;
        QByteArray ini;
        MessageButton answer;
        QString askTitle;
        QString noteTitle;
        QString noteText;
    };
    // Yes leads to Nothing to Preview and No to Nothing to Print. Texts missing from the settings
    // file, as in the last case, keep their defaults.
    const Case cases[] = {
        {"preview, defaults", {}, MessageButton::Yes, "Preview", "NOTE...", "Nothing to Preview."},
        {"print, defaults", {}, MessageButton::No, "Preview", "NOTE...", "Nothing to Print."},
        {"print, own texts",
         "[DISPLAY STRINGS 2.0]\nAskPrvwDialogTitle=Look first\nNothingToPrntTitle=Hm\n"
         "NothingToPrntText=No pages at all.\n",
         MessageButton::No, "Look first", "Hm", "No pages at all."},
        {"preview, own texts", "[DISPLAY STRINGS 2.0]\nNothingToPrvwText=Empty.\n",
         MessageButton::Yes, "Preview", "NOTE...", "Empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(SettingsFile());
        if (!c.ini.isEmpty()) {
            QFile file(SettingsFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.ini);
        }
        // Counted before each case, since the message double keeps earlier cases' messages.
        const size_t shown = messages_.Shown().size();
        messages_.Answer(c.answer);
        EXPECT_EQ(Run(FixedReport::ByName, "carol"), 2);  // carol has no records
        const auto& messages = messages_.Shown();
        ASSERT_EQ(messages.size(), shown + 2);
        EXPECT_EQ(messages[shown].request.title, c.askTitle);
        EXPECT_EQ(messages[shown + 1].request.title, c.noteTitle);
        EXPECT_EQ(messages[shown + 1].request.text, c.noteText);
        EXPECT_EQ(messages[shown + 1].request.icon, MessageIcon::Information);
        // When the test wrote no file, the run must not have created one.
        if (c.ini.isEmpty()) {
            EXPECT_FALSE(QFile::exists(SettingsFile())) << "the strings are never written";
        }
    }
    EXPECT_TRUE(printer_.Jobs().empty());
    EXPECT_TRUE(previews_.Previews().empty());
}

TEST_F(ReportRuns, CopiesArePrintedFromTheStoredPagesInTheChosenOrder) {
    AddMany(90);  // By Name fits some 45 records on a page
    struct Case {
        int copies;
        bool collate;
        std::vector<int> pages;
    };
    messages_.Answer(MessageButton::No);
    ASSERT_EQ(Run(FixedReport::ByName), 1);
    // A single-copy run gives the page count. By Name needs at least two pages here, so the page
    // order of the copies can show.
    const auto single = PageNumbers(printer_.Jobs().back().path);
    ASSERT_GE(single.size(), 2u);
    const int count = int(single.size());
    for (bool collate : {true, false}) {
        SCOPED_TRACE(collate);
        printer_.SetChoice({.copies = 2, .collate = collate});
        messages_.Answer(MessageButton::No);
        ASSERT_EQ(Run(FixedReport::ByName), 1);
        std::vector<int> expected;
        // PageSequence gives 0-based pages in printing order, while the footers number from 1.
        for (int page : report::PageSequence(count, {.copies = 2, .collate = collate})) {
            expected.push_back(page + 1);
        }
        EXPECT_EQ(PageNumbers(printer_.Jobs().back().path), expected);
        EXPECT_EQ(printer_.Choice().copies, 2) << "the set-up is never changed";
    }
    // The preview's Print prints the run's copies too.
    printer_.SetChoice({.copies = 3, .collate = true});
    messages_.Answer(MessageButton::Yes);
    previews_.Answer(PreviewResult::Print);
    ASSERT_EQ(Run(FixedReport::ByName), 1);
    EXPECT_EQ(printer_.Jobs().back().choice.copies, 3);
    // Three copies of every page of the single run.
    EXPECT_EQ(int(PageNumbers(printer_.Jobs().back().path).size()), 3 * count);
}

TEST_F(ReportRuns, SettingsFontAndDateFormatReachTheReports) {
    AddSampleEntries();
    app_->settings().dateFormat = "d6";
    messages_.Answer(MessageButton::No);
    ASSERT_EQ(Run(FixedReport::ByDateChanged), 1);
    const QString text = PrintedText();
    // 80005 is Bank's change date, and it must show in the d6 picture and not in the d4 one.
    EXPECT_TRUE(text.contains(QString::fromStdString(*Format(80005.0, "@d6"))))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromStdString(*Format(80005.0, "@d4"))));

    // Lists a PDF's fonts with the pdffonts tool, waiting up to a minute.
    const auto fonts = [](const QString& path) {
        QProcess process;
        process.start(QStringLiteral("pdffonts"), {path});
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    app_->settings().fontType = "Courier New";
    app_->settings().fontSize = "9";
    messages_.Answer(MessageButton::No);
    ASSERT_EQ(Run(FixedReport::ByName), 1);
    const QString byName = fonts(printer_.Jobs().back().path);
    // The font asked for as Courier New shows in the PDF as LiberationMono. No LiberationSans
    // means no control kept another font.
    EXPECT_TRUE(byName.contains(QLatin1String("LiberationMono"))) << byName.toStdString();
    EXPECT_FALSE(byName.contains(QLatin1String("LiberationSans"))) << "every control changes";

    messages_.Answer(MessageButton::No);
    // In the master report the title keeps its own font, so both fonts appear.
    ASSERT_EQ(Run(FixedReport::Master), 1);
    const QString master = fonts(printer_.Jobs().back().path);
    EXPECT_TRUE(master.contains(QLatin1String("LiberationMono")));
    EXPECT_TRUE(master.contains(QLatin1String("LiberationSans"))) << "the title keeps its font";
}

TEST_F(ReportRuns, SeveralRunsAtOnceKeepTheirOwnState) {
    AddMany(60);
    // One No for each run's preview question.
    messages_.Answer(MessageButton::No);
    messages_.Answer(MessageButton::No);
    std::vector<int> responses;
    PasswordReportSetup setup;
    setup.settingsFile = SettingsFile();
    // Both runs start before either finishes, so Run, which waits, is not used. setup is copied
    // into each Start.
    for (FixedReport which : {FixedReport::ByName, FixedReport::ByService}) {
        PasswordReport* run = PasswordReport::Start(*app_, which, setup);
        QObject::connect(run, &PasswordReport::Finished, [&](int r) { responses.push_back(r); });
        ChooseUser("alice");
    }
    ASSERT_TRUE(WaitUntil([&] { return responses.size() == 2; }, 60000));
    EXPECT_EQ(responses, (std::vector<int>{1, 1}));
    ASSERT_EQ(printer_.Jobs().size(), 2u);
    std::set<QString> titles;
    for (size_t job = 0; job < 2; ++job) {
        const QString text = PrintedText(job);
        // Each job holds all 60 passwords, so neither run took records from the other.
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("pw1\\d\\d\\d"))), 60);
        titles.insert(printer_.Jobs()[job].name);
    }
    // Job names are the report titles, one of each.
    EXPECT_EQ(titles, (std::set<QString>{"Passwords by Name", "Passwords by Service"}));
}

TEST_F(ReportRuns, PrintMenuStartsTheReportsAndPrintSetup) {
    QPointer<Main> frame = new Main(*app_);
    ASSERT_TRUE(frame->Start());
    // Wires the Print menu's actions to the reports and to the print set-up.
    ConnectReports(*frame, *app_);
    for (const char* item :
         {"MasterReport", "ByName", "ByURL", "ByService", "ByDateChanged", "PrintSetup"}) {
        auto* action = frame->findChild<QAction*>(QLatin1String(item));
        ASSERT_NE(action, nullptr) << item;
        EXPECT_TRUE(action->isEnabled()) << item;
    }
    frame->findChild<QAction*>(QStringLiteral("PrintSetup"))->trigger();
    // Print Setup goes to the installed PDF print service.
    EXPECT_EQ(printer_.SetupCalls(), 1);

    // Cancel answers the preview question that By Name asks first, which ends that run.
    messages_.Answer(MessageButton::Cancel);
    frame->findChild<QAction*>(QStringLiteral("ByName"))->trigger();
    // The question comes from the run, so the test waits for it.
    ASSERT_TRUE(WaitUntil([&] { return !messages_.Shown().empty(); }));
    EXPECT_EQ(messages_.Shown().back().request.text, "Do you wish to PREVIEW this Report?");
    frame->close();
}

}  // namespace
}  // namespace ql::testing
