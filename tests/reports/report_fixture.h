#pragma once

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "passwords/browse_fixture.h"
#include "platform/report/preview_service.h"
#include "platform/report/print_service.h"
#include "platform/runtime/ini_file_manager.h"
#include "reports/custom_report.h"
#include "reports/custom_report_window.h"
#include "reports/password_report.h"
#include "reports/report_progress.h"
#include "support/pdf_text.h"

namespace ql::testing {

// alice with three records (in a different order under every key) and bob with two, a PDF
// printer and a scripted preview.
class ReportFixture : public BrowseFixture {
  protected:
    struct Entry {
        const char* user;
        const char* service;
        const char* name;
        const char* password;
        const char* url;
        int32_t changed;
        const char* notes = "";
    };

    void SetUp() override {
        BrowseFixture::SetUp();
        StartApplication();
        AddUser("alice");
        AddUser("bob");
        AddUser("carol");
    }

    void AddEntry(const Entry& e) {
        AddPassword({e.user, e.service, e.name, e.password, "", e.url});
        Record record = *Stored(e.user, e.service);
        record.SetNumber("P_:LastChangeDate", e.changed);
        record.SetNumber("P_:LastChangeTime", 360001);
        record.SetText("P_:Notes", e.notes);
        ASSERT_EQ(Access(DataFileId::Passwords).UpdateRecordSilently(record),
                  CompletionLevel::Benign);
    }

    void AddSampleEntries() {
        for (const Entry& e : {
                 Entry{"alice", "Mail", "alice.m", "pw-mail", "https://mail.example", 80010},
                 Entry{"alice", "Bank", "zed", "pw-bank", "https://zbank.example", 80005},
                 Entry{"alice", "Forum", "kay", "pw-forum", "https://aforum.example", 80020},
                 Entry{"bob", "Bobmail", "bobby", "pw-bob1", "https://b.example", 80001},
                 Entry{"bob", "Another", "bobname", "pw-bob2", "https://a.example", 80002},
             }) {
            AddEntry(e);
        }
    }

    QString SettingsFile() const {
        return QString::fromStdString((Folder() / "RPTPREV.INI").string());
    }

    // Starts a run, logs `user` in (nothing: no log-in is expected) and waits for its end.
    int Run(FixedReport which, const char* user = "alice", PasswordReportSetup setup = {}) {
        setup.settingsFile = SettingsFile();
        std::optional<int> response;
        PasswordReport* run = PasswordReport::Start(*app_, which, std::move(setup));
        QObject::connect(run, &PasswordReport::Finished, [&](int r) { response = r; });
        if (user != nullptr) {
            ChooseUser(user);
        }
        EXPECT_TRUE(WaitUntil([&] { return response.has_value(); }, 60000));
        return response.value_or(0);
    }

    static QString PositionFile() { return GlobalIniManager().FileName(); }

    // Starts a run of the user-designed report, lets `design` act on the design window
    // (pressing Finish when nothing is given), logs alice in when the run gets that far, and
    // waits for its end.
    int RunCustom(std::function<void(CustomReportWindow*)> design = {}, bool logsIn = true) {
        PasswordReportSetup setup;
        setup.settingsFile = SettingsFile();
        std::optional<int> response;
        CustomReport* run = CustomReport::Start(*app_, std::move(setup));
        QObject::connect(run, &CustomReport::Finished, [&](int r) { response = r; });
        CustomReportWindow* window = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (window = Showing<CustomReportWindow>()) != nullptr; }));
        if (window != nullptr) {
            if (design) {
                design(window);
            } else {
                Press(window, "finishButton");
            }
        }
        if (logsIn) {
            ChooseUser("alice");
        }
        EXPECT_TRUE(WaitUntil([&] { return response.has_value(); }, 60000));
        return response.value_or(0);
    }

    QString PrintedText(size_t job = 0) {
        EXPECT_GT(printer_.Jobs().size(), job);
        return job < printer_.Jobs().size() ? PdfText(printer_.Jobs()[job].path) : QString();
    }

    // Where each of the texts first shows in `text`, -1 when missing.
    static std::vector<qsizetype> Positions(const QString& text, const QStringList& words) {
        std::vector<qsizetype> at;
        for (const QString& word : words) {
            at.push_back(text.indexOf(word));
        }
        return at;
    }

    // The page numbers of a PDF's pages in order, read from their footers.
    static std::vector<int> PageNumbers(const QString& path) {
        std::vector<int> numbers;
        static const QRegularExpression kPage(QStringLiteral("Page:?\\s+(\\d+)"));
        for (const QString& page : PdfPageTexts(path)) {
            const auto match = kPage.match(page);
            numbers.push_back(match.hasMatch() ? match.captured(1).toInt() : 0);
        }
        return numbers;
    }

    QTemporaryDir jobs_;
    report::PdfPrintService printer_{jobs_.path()};
    report::ScopedPrintService usePrinter_{printer_};
    report::ScriptedPreviewService previews_;
    report::ScopedPreviewService usePreviews_{previews_};
};

// Reads through the real reader; after `failAfter` records it fails as the storage would, and
// at record `actAt` it posts `act` (a press of Cancel, Escape) to run between two ticks, or
// runs it at once when asked for a direct call. `beforeRead`, when set, is called ahead of
// every read with the number of records read so far.
class ScriptedReader final : public PasswordReader {
  public:
    ScriptedReader(DataFile& file, int failAfter, int actAt, std::function<void()> act,
                   Qt::ConnectionType call = Qt::QueuedConnection)
        : real_(file), failAfter_(failAfter), actAt_(actAt), act_(std::move(act)), call_(call) {}
    bool Open(const std::string& key, const std::string& user) override {
        if (failOpen) {
            real_.Open(key, std::string());  // what a view that lost its range would read
            error_.code = StorageErrorCode::DriverError;
            error_.driverText = "no such index";
            error_.message = "no such index";
            return false;
        }
        return real_.Open(key, user);
    }
    int64_t Count() override { return real_.Count(); }
    Step Next(Record& record) override {
        if (beforeRead) {
            beforeRead(read_);
        }
        if (failAfter_ >= 0 && read_ >= failAfter_) {
            error_.code = StorageErrorCode::DriverError;
            error_.driverText = "disk I/O error";
            error_.message = "disk I/O error";
            return Step::Error;
        }
        const Step step = real_.Next(record);
        if (step == Step::Record && ++read_ == actAt_ && act_) {
            QMetaObject::invokeMethod(qApp, act_, call_);
        }
        return step;
    }
    bool failOpen = false;
    std::function<void(int)> beforeRead;
    const StorageError& Error() const override { return error_ ? error_ : real_.Error(); }

  private:
    ViewPasswordReader real_;
    int failAfter_;
    int actAt_;
    std::function<void()> act_;
    Qt::ConnectionType call_;
    int read_ = 0;
    StorageError error_;
};

inline ReportProgress* ShowingProgress() {
    return Showing<ReportProgress>();
}

}  // namespace ql::testing
