#include <sys/stat.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "exchange/ask_picture.h"
#include "exchange/csv_file.h"
#include "exchange/csv_password_fields.h"
#include "exchange/export_passwords.h"
#include "exchange/import_passwords.h"
#include "exchange/import_progress.h"
#include "exchange/sync_window.h"
#include "help/help_books.h"
#include "passwords/browse_fixture.h"
#include "platform/runtime/picture.h"
#include "support/cipher_change.h"
#include "support/help_page.h"
#include "support/help_shown.h"
#include "support/raw_database.h"
#include "support/wide_characters.h"

namespace ql::testing {
namespace {

// A password record with every field the files carry.
struct FullRecord {
    std::string user{}, service{}, name{}, password{}, notes{}, moreNotes{}, url{};
    int32_t expiryDate = 0, expiryInterval = 0, lastChangeDate = 0, lastChangeTime = 0;
    int32_t level = 0, monitor = 0, secondsToWait = 0;
    std::string windowTitle{}, windowContents{};
    int32_t doNotRepeat = 0;
    std::string paste{};
    int32_t directSend = 0;
    std::string fileName{}, encryptedFileName{};
};

// Real data files with the Blowfish field cipher; alice and bob without passwords.
class ExchangeTest : public BrowseFixture {
  protected:
    void SetUp() override {
        BrowseFixture::SetUp();
        StartApplication();
        AddUser("alice");
        AddUser("bob");
    }

    void Add(const FullRecord& r) {
        AddPassword({r.user.c_str(), r.service.c_str(), r.name.c_str(), r.password.c_str(),
                     r.fileName.c_str(), r.url.c_str(), r.paste.c_str(), r.windowTitle.c_str()});
        FileManager& passwords = Access(DataFileId::Passwords);
        Record record = *Stored(r.user.c_str(), r.service);
        record.SetText("P_:Notes", r.notes);
        record.SetText("P_:MoreNotes", r.moreNotes);
        record.SetNumber("P_:ExpiryDate", r.expiryDate);
        record.SetNumber("P_:ExpiryInterval", r.expiryInterval);
        record.SetNumber("P_:LastChangeDate", r.lastChangeDate);
        record.SetNumber("P_:LastChangeTime", r.lastChangeTime);
        record.SetNumber("P_:Level", r.level);
        record.SetNumber("P_:Monitor", r.monitor);
        record.SetNumber("P_:SecondsToWait", r.secondsToWait);
        record.SetText("P_:WindowContents", r.windowContents);
        record.SetNumber("P_:DoNotRepeatSeconds", r.doNotRepeat);
        record.SetNumber("P_:DirectSend", r.directSend);
        record.SetText("P_:EncryptedFileName", r.encryptedFileName);
        ASSERT_EQ(passwords.UpdateRecordSilently(record), CompletionLevel::Benign);
    }

    // Moves to a fresh data folder with alice as its only user.
    void MoveToFreshFolder() {
        app_.reset();
        dictionary_.Shutdown();
        const QTemporaryDir& fresh = *fresh_.emplace_back(std::make_unique<QTemporaryDir>());
        ASSERT_TRUE(fresh.isValid());
        settings_.folder = fresh.path().toStdString();
        settings_.syncFile = settings_.folder / "quillock.syn";
        settings_.seefFile = settings_.folder / "SEEF";
        dictionary_.Initialize(errors_, settings_, clock_);
        StartApplication();
        AddUser("alice");
    }

    std::string CsvPath(const char* name) const { return (Folder() / name).string(); }
    std::string WriteCsv(const char* name, const std::string& content) const {
        std::ofstream(CsvPath(name), std::ios::binary) << content;
        return CsvPath(name);
    }

    template <class T>
    static T* Child(QWidget* window, const char* name) {
        T* control = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    // Starts the import of the file and waits for its assignment window.
    // With `user`, picks him in "Select User".
    ImportPasswords* StartImport(const std::string& path, const char* user = "alice") {
        messages_.AnswerFile(QString::fromStdString(path));
        StartImportPasswords(*app_);
        if (user != nullptr) {
            ChooseUser(user);
        }
        ImportPasswords* window = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (window = Showing<ImportPasswords>()) != nullptr; }));
        return window;
    }
    static void Assign(ImportPasswords* window, int column, size_t target) {
        Child<QTableWidget>(window, "targetList")->selectRow(int(target));
        Child<QTableWidget>(window, "importList")->selectRow(column);
        Press(window, "assignButton");
    }
    // The first three columns as service, name and password.
    static void AssignServiceNameAndPassword(ImportPasswords* window) {
        Assign(window, 0, 2);  // P_:Service
        Assign(window, 1, 4);  // P_:Name
        Assign(window, 2, kCsvPasswordIndex);
    }
    // The first two columns imported as service and name, run until Cancel is pressed in the
    // progress window (`when` says when: at once, before the first tick, by default); the
    // message that tells how far the import got.
    const ScriptedMessageService::ShownMessage* CancelImport(
        ImportPasswords* importer, const std::function<bool()>& when = [] { return true; }) {
        Assign(importer, 0, 2);
        Assign(importer, 1, 4);
        QPointer<ImportPasswords> open(importer);
        Child<QPushButton>(importer, "okButton")->click();
        ImportProgress* progress = Showing<ImportProgress>();
        EXPECT_NE(progress, nullptr);
        if (progress == nullptr) {
            return nullptr;
        }
        EXPECT_EQ(progress->windowTitle(), "Importing Records");
        EXPECT_TRUE(WaitUntil(when));
        Child<QPushButton>(progress, "cancelButton")->click();
        EXPECT_TRUE(WaitUntil([&] { return !open; }));
        return Message("Import Cancelled");
    }
    static void SetPicture(ImportPasswords* window, int column, const char* picture) {
        Child<QTableWidget>(window, "importList")->selectRow(column);
        Press(window, "pictureButton");
        AskPictureWindow* ask = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (ask = Showing<AskPictureWindow>()) != nullptr; }));
        Child<QLineEdit>(ask, "pictureEntry")->setText(picture);
        Press(ask, "okButton");
        ASSERT_TRUE(WaitUntil([&] { return Showing<AskPictureWindow>() == nullptr; }));
    }
    // Presses OK and waits for the run to end. After "Import Stopped" the window stays; unless
    // `keep`, it is then cancelled, as a user who gives up would.
    void RunImport(ImportPasswords* window, bool keep = false) {
        QPointer<ImportPasswords> open(window);
        const size_t before = messages_.Shown().size();
        const auto stopped = [&] {
            const auto& shown = messages_.Shown();
            for (size_t i = before; i < shown.size(); ++i) {
                if (shown[i].request.title == "Import Stopped") {
                    return true;
                }
            }
            return false;
        };
        Press(window, "okButton");
        ASSERT_TRUE(WaitUntil([&] { return !open || stopped(); }));
        if (open && !keep) {
            Press(window, "cancelButton");
            ASSERT_TRUE(WaitUntil([&] { return !open; }));
        }
    }

    // Imports the file's first three columns as service, name and password; the message that
    // stopped the import, or nullptr when it ran to the end.
    const ScriptedMessageService::ShownMessage* ImportStopped(const std::string& path) {
        messages_ = {};
        ImportPasswords* importer = StartImport(path);
        EXPECT_NE(importer, nullptr);
        if (importer == nullptr) {
            return nullptr;
        }
        AssignServiceNameAndPassword(importer);
        RunImport(importer);
        return Message("Import Stopped");
    }

    std::vector<Record> Records() {
        std::vector<Record> rows;
        View view(Access(DataFileId::Passwords).file());
        EXPECT_TRUE(view.SetOrderKey("P_:KEYID"));
        EXPECT_TRUE(view.First(1000, rows));
        return rows;
    }
    const ScriptedMessageService::ShownMessage* Message(const char* title) const {
        for (const auto& shown : messages_.Shown()) {
            if (shown.request.title == title) {
                return &shown;
            }
        }
        return nullptr;
    }

    std::vector<std::unique_ptr<QTemporaryDir>> fresh_;
};

const FullRecord kMail{"alice",
                       "Mail, \"work\"",
                       "al",
                       "s3cr,t\"x",
                       "notes with \"quotes\", commas and\ta tab",
                       std::string(300, 'm'),
                       "https://mail.example/?a=1,b=2",
                       80000,
                       90,
                       79990,
                       (10 * 3600 + 30 * 60) * 100 + 1,
                       4000,
                       1,
                       5,
                       "Mail - *",
                       "Inbox",
                       30,
                       "[Name][Tab][Password][Enter]",
                       1,
                       "/usr/bin/mail",
                       "/home/alice/key.bin"};
const FullRecord kBank{.user = "alice", .service = "Bank", .name = "alice", .password = ""};
const FullRecord kForum{.user = "bob", .service = "Forum", .name = "bobby", .password = "pw"};

TEST_F(ExchangeTest, ExportedRecordsImportIntoAFreshFolderAsTheyWere) {
    Add(kMail);
    Add(kBank);
    Add(kForum);
    const std::vector<Record> originals = {*Stored("alice", "Bank"),
                                           *Stored("alice", kMail.service)};
    const std::vector<std::string> plain = {"", kMail.password};

    // Export alice's records, all 20 fields, with and without the header line.
    const auto exportAlice = [&](const char* name, bool header) {
        QPointer<ExportPasswords> exporter = OpenExportPasswords(*app_);
        EXPECT_TRUE(exporter);
        ChooseUser("alice");
        EXPECT_TRUE(
            WaitUntil([&] { return Child<QPushButton>(exporter, "okButton")->isEnabled(); }));
        EXPECT_EQ(exporter->ExportFields().size(), kCsvPasswordFieldCount);
        EXPECT_FALSE(Child<QCheckBox>(exporter, "includeHeader")->isChecked());
        Child<QCheckBox>(exporter, "includeHeader")->setChecked(header);
        const std::string path = CsvPath(name);
        messages_.AnswerFile(QString::fromStdString(path));
        Press(exporter, "okButton");
        EXPECT_TRUE(WaitUntil([&] { return !exporter; }));
        const auto* done = messages_.Shown().empty() ? nullptr : &messages_.Shown().back();
        EXPECT_TRUE(done != nullptr && done->request.title == "Done" &&
                    done->request.text == "2 record(s) exported.");
        return path;
    };
    const std::string path = exportAlice("alice.csv", true);
    const std::string withoutHeader = exportAlice("plain.csv", false);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The file reads back exactly: the names, then alice's records by service.
    {
        CsvFile csv;
        ASSERT_GT(csv.OpenImport(QString::fromStdString(path)), 0);
        ASSERT_GT(csv.ReadLine(), 0);
        for (const CsvPasswordField& field : CsvPasswordFields()) {
            ASSERT_EQ(csv.NextField(), CsvFieldResult::Quoted);
            EXPECT_EQ(csv.Field(), field.name);
        }
        for (const Record& original : originals) {
            ASSERT_GT(csv.ReadLine(), 0);
            for (size_t i = 0; i < kCsvPasswordFieldCount; ++i) {
                const CsvPasswordField& field = CsvPasswordFields()[i];
                const CsvFieldResult result = csv.NextField();
                const char kind = PictureKindLetter(field.picture);
                EXPECT_EQ(result, kind == 'n' ? CsvFieldResult::Unquoted : CsvFieldResult::Quoted)
                    << field.name;
                if (i == kCsvPasswordIndex) {
                    EXPECT_EQ(DecodeStoredPassword(csv.Field()), original.Text("P_:Password"));
                } else if (kind == 's') {
                    EXPECT_EQ(csv.Field(), original.Clipped(field.field)) << field.name;
                } else {
                    ASSERT_TRUE(csv.DeformatField(field.picture));
                    EXPECT_EQ(CsvNumber(csv.Field()), original.Number(field.field)) << field.name;
                }
            }
            EXPECT_FALSE(csv.LineMalformed());
        }
        EXPECT_EQ(csv.ReadLine(), 0);  // nothing of bob's
    }

    // Into fresh folders with the import's defaults, no picture set by hand: "Au&to" assigns
    // every column from the header line, or each column is assigned to its field.
    for (const bool header : {true, false}) {
        SCOPED_TRACE(header ? "assigned automatically" : "assigned by hand");
        MoveToFreshFolder();
        ImportPasswords* importer = StartImport(header ? path : withoutHeader, nullptr);
        ASSERT_NE(importer, nullptr);
        EXPECT_EQ(importer->Columns().size(), kCsvPasswordFieldCount);
        EXPECT_EQ(importer->Columns()[7].picture, "@N30.9");  // a bare number in the second line
        EXPECT_EQ(importer->Columns()[6].picture, "@S1000");
        if (header) {
            Press(importer, "autoButton");
            EXPECT_TRUE(Child<QCheckBox>(importer, "stripHeader")->isChecked());
        } else {
            for (size_t i = 0; i < kCsvPasswordFieldCount; ++i) {
                Assign(importer, int(i), i);
            }
        }
        for (size_t i = 0; i < kCsvPasswordFieldCount; ++i) {
            EXPECT_EQ(importer->Sources()[i], "Field_" + QString::number(i + 1));
        }
        // Dates and the time are read the way the export wrote them.
        EXPECT_EQ(importer->Columns()[6].picture, "@d17");
        EXPECT_EQ(importer->Columns()[8].picture, "@d17");
        EXPECT_EQ(importer->Columns()[9].picture, "@t3");
        EXPECT_EQ(importer->Columns()[7].picture, "@N30.9");
        RunImport(importer);
        EXPECT_EQ(Message("Cannot ADD to Passwords!"), nullptr);
        EXPECT_EQ(Message("Import Stopped"), nullptr);

        const std::vector<Record> imported = Records();
        ASSERT_EQ(imported.size(), originals.size());
        for (size_t r = 0; r < originals.size(); ++r) {
            const Record& was = originals[r];
            const Record& now = imported[r];
            for (const CsvPasswordField& field : CsvPasswordFields()) {
                EXPECT_EQ(now.Text(field.field), was.Text(field.field)) << field.name;
            }
            EXPECT_EQ(now.Clipped("P_:User"), "alice");
            EXPECT_EQ(now.Number("P_:ID"), int64_t(r + 1));
            EXPECT_EQ(now.Text("P_:ConfirmPassword"), now.Text("P_:Password"));
            EXPECT_EQ(PlainPassword(now), plain[r]);
        }
    }
}

// Unassigning a date column, or assigning it to a text field, reads it with the picture found
// for it again; a picture the user chose stays whatever the column feeds.
TEST_F(ExchangeTest, AColumnIsReadAsTheDateOrTimeItFeedsUnlessAPictureWasChosen) {
    const std::string path =
        WriteCsv("dates.csv", "\"10 Dec 2026\",\"12:00AM\",7\r\n\"x\",\"y\",8\r\n");
    ImportPasswords* importer = StartImport(path);
    ASSERT_NE(importer, nullptr);
    const auto pictures = [&] {
        QStringList shown;
        for (const ImportPasswords::Column& column : importer->Columns()) {
            shown << column.picture;
        }
        return shown;
    };
    EXPECT_EQ(pictures(), (QStringList{"@S1000", "@S1000", "@N30.9"}));
    Assign(importer, 0, 6);  // P_:ExpiryDate
    Assign(importer, 1, 9);  // P_:LastChangeTime
    Assign(importer, 2, 8);  // P_:LastChangeDate: a bare number stays a number
    EXPECT_EQ(pictures(), (QStringList{"@d17", "@t3", "@N30.9"}));
    Assign(importer, 0, 2);  // the date column now also feeds P_:Service: still a date
    EXPECT_EQ(pictures(), (QStringList{"@d17", "@t3", "@N30.9"}));
    Child<QTableWidget>(importer, "targetList")->selectRow(6);
    Press(importer, "unassignButton");
    Assign(importer, 1, 4);  // the time column feeds P_:Name as well
    EXPECT_EQ(pictures(), (QStringList{"@S1000", "@t3", "@N30.9"}));
    SetPicture(importer, 0, "@d6");
    Child<QTableWidget>(importer, "targetList")->selectRow(2);
    Press(importer, "unassignButton");
    EXPECT_EQ(pictures(), (QStringList{"@d6", "@t3", "@N30.9"}));
    EXPECT_EQ(Child<QTableWidget>(importer, "importList")->item(1, 1)->text(), "@t3");
    Press(importer, "cancelButton");
}

// Another program's dates are read with the picture the user sets for them; left to the
// export's picture they stop the import with a message saying how to go on.
TEST_F(ExchangeTest, AForeignFilesDatesNeedThePictureTheyAreWrittenWith) {
    const std::string path = WriteCsv("foreign.csv", "\"Bank\",\"31/12/2026\"\r\n");
    for (const char* picture : {"", "@d6"}) {
        SCOPED_TRACE(picture);
        ImportPasswords* importer = StartImport(path);
        ASSERT_NE(importer, nullptr);
        Assign(importer, 0, 2);  // P_:Service
        Assign(importer, 1, 6);  // P_:ExpiryDate
        if (*picture != '\0') {
            SetPicture(importer, 1, picture);
        }
        RunImport(importer);
    }
    const auto* stopped = Message("Import Stopped");
    ASSERT_NE(stopped, nullptr);
    EXPECT_TRUE(stopped->request.text.startsWith(
        QString::fromStdString("Line 1 of " + path) +
        ": the text of Field_2 does not fit the picture @d17. Set the picture its dates or times "
        "are written with (\"Picture\"; Help shows examples)."))
        << stopped->request.text.toStdString();
    const std::vector<Record> imported = Records();
    ASSERT_EQ(imported.size(), 1U);
    EXPECT_EQ(imported[0].Number("P_:ExpiryDate"),
              std::stoll(Deformat("2026/12/31", "@d10").value_or("0")));
}

// A letter of another alphabet takes two to four of a field's bytes. Texts that fill their
// fields are imported whole; a text longer than its field stops the import at its line, where
// it used to be cut, even inside a letter.
TEST_F(ExchangeTest, TextsAreImportedWholeOrStopTheImportAtTheirLine) {
    struct Column {
        size_t target;
        const char* field;
        int width;
    };
    const Column columns[] = {
        {2, "P_:Service", 128},
        {3, "P_:URL", 255},
        {4, "P_:Name", 128},
        {kCsvPasswordIndex, "P_:Password", 128},
        {13, "P_:WindowTitleToLocate", 100},
        {14, "P_:WindowContents", 40},
        {16, "P_:Paste", 255},
        {18, "P_:FileName", 255},
        {19, "P_:EncryptedFileName", 255},
    };
    const auto line = [&](const WideCharacter& c, int longer) {
        QStringList fields;
        for (const Column& column : columns) {
            fields << QLatin1Char('"') + c.Filling(column.width) +
                          (column.width == longer ? c.letter : QString()) + QLatin1Char('"');
        }
        return fields.join(QLatin1Char(',')).toStdString() + "\r\n";
    };
    std::string whole;
    for (const WideCharacter& c : WideCharacters()) {
        whole += line(c, 0);
    }
    // The second line's URL is one letter longer than its field.
    const WideCharacter greek{2, QStringLiteral("\u03BB")};
    const std::string tooLong = line(greek, 0) + line(WideCharacters()[2], 255);
    for (const std::string& content : {whole, tooLong}) {
        messages_ = {};
        ImportPasswords* importer = StartImport(WriteCsv("wide.csv", content));
        ASSERT_NE(importer, nullptr);
        for (size_t i = 0; i < std::size(columns); ++i) {
            Assign(importer, int(i), columns[i].target);
        }
        RunImport(importer);
    }
    const auto* stopped = Message("Import Stopped");
    ASSERT_NE(stopped, nullptr);
    EXPECT_TRUE(stopped->request.text.contains(
        "Line 2 of " + QString::fromStdString(CsvPath("wide.csv")) +
        ": the text of Field_2 is longer than P_:URL holds (255 bytes; a letter of another "
        "alphabet takes two to four)."))
        << stopped->request.text.toStdString();

    const std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 4U);  // three lines, then the first of the second file
    for (size_t r = 0; r < records.size(); ++r) {
        const WideCharacter& c = r < 3 ? WideCharacters()[r] : greek;
        SCOPED_TRACE(::testing::Message() << c.bytes << "-byte letters");
        for (const Column& column : columns) {
            const std::string value = column.target == kCsvPasswordIndex
                                          ? PlainPassword(records[r])
                                          : records[r].Clipped(column.field);
            EXPECT_EQ(QString::fromStdString(value), c.Filling(column.width)) << column.field;
        }
    }
}

// "Enter Picture..." refuses a picture the program cannot read and keeps the window for a
// better one; the column keeps its picture.
TEST_F(ExchangeTest, EnterPictureRefusesAPictureThatCannotBeRead) {
    ImportPasswords* importer = StartImport(WriteCsv("dates.csv", "\"Bank\",\"12/31/2026\"\r\n"));
    ASSERT_NE(importer, nullptr);
    Assign(importer, 1, 6);  // P_:ExpiryDate
    Child<QTableWidget>(importer, "importList")->selectRow(1);
    Press(importer, "pictureButton");
    AskPictureWindow* ask = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (ask = Showing<AskPictureWindow>()) != nullptr; }));
    for (const char* picture : {"@q9", "@d99", "d6"}) {
        messages_ = {};
        Child<QLineEdit>(ask, "pictureEntry")->setText(picture);
        Press(ask, "okButton");
        EXPECT_NE(Message("Invalid Picture!"), nullptr) << picture;
        EXPECT_EQ(Showing<AskPictureWindow>(), ask) << picture;
    }
    Child<QLineEdit>(ask, "pictureEntry")->setText("@d2");
    Press(ask, "okButton");
    ASSERT_TRUE(WaitUntil([&] { return Showing<AskPictureWindow>() == nullptr; }));
    EXPECT_EQ(importer->Columns()[1].picture, "@d2");
    Press(importer, "cancelButton");
}

// After "Import Stopped" the window stays with every assignment and picture, so the user can
// correct the picture; OK then goes on at the line that stopped the import.
TEST_F(ExchangeTest, AfterImportStoppedTheWindowKeepsItsAssignmentsAndGoesOnWhereItStopped) {
    const std::string path = WriteCsv("foreign.csv",
                                      "\"Bank\",\"2026/12/31\"\r\n"
                                      "\"Mail\",\"31/12/2026\"\r\n"
                                      "\"Shop\",\"30/11/2026\"\r\n");
    ImportPasswords* importer = StartImport(path);
    ASSERT_NE(importer, nullptr);
    Assign(importer, 0, 2);  // P_:Service
    Assign(importer, 1, 6);  // P_:ExpiryDate
    SetPicture(importer, 1, "@d10");
    QPointer<ImportPasswords> open(importer);
    RunImport(importer, true);
    ASSERT_NE(Message("Import Stopped"), nullptr);
    ASSERT_TRUE(open);
    EXPECT_EQ(importer->Columns()[1].picture, "@d10");
    EXPECT_EQ(Child<QTableWidget>(importer, "targetList")->item(6, 2)->text(), "Field_2");
    ASSERT_EQ(Records().size(), 1U);

    SetPicture(importer, 1, "@d6");
    RunImport(importer);
    EXPECT_FALSE(open);
    const std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 3U);
    EXPECT_EQ(records[1].Clipped("P_:Service"), "Mail");
    EXPECT_EQ(records[2].Clipped("P_:Service"), "Shop");
    EXPECT_EQ(records[2].Number("P_:ExpiryDate"),
              std::stoll(Deformat("2026/11/30", "@d10").value_or("0")));
    EXPECT_TRUE(HelpPageSays("import.html",
                             "After \"Import Stopped\" the window stays with its assignments and "
                             "pictures: correct what the message names and press OK to go on "
                             "from the line that stopped the import."));
}

TEST_F(ExchangeTest, AMalformedLineEndsTheImportTellingHowFarItGot) {
    const std::string path = WriteCsv("hand.csv",
                                      "svc1,n1,pw1\r\n"
                                      ",n2,pw2\r\n"
                                      "\"broken\"x,n3,pw3\r\n"
                                      "svc4,n4,pw4\r\n");
    ImportPasswords* importer = StartImport(path);
    ASSERT_NE(importer, nullptr);
    // Next shows the following line; automatic assignment reads the first one only.
    Press(importer, "nextButton");
    EXPECT_EQ(Child<QLabel>(importer, "recordNumber")->text(), "2");
    EXPECT_EQ(importer->Columns()[0].value, "");
    EXPECT_EQ(importer->Columns()[1].value, "n2");
    EXPECT_FALSE(Child<QPushButton>(importer, "autoButton")->isEnabled());
    Press(importer, "okButton");  // nothing assigned yet
    const auto* none = Message("No Fields Selected for Import!");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->request.text, "You must select one or more fields to import.");
    AssignServiceNameAndPassword(importer);
    RunImport(importer);

    const auto* stopped = Message("Import Stopped");
    ASSERT_NE(stopped, nullptr);
    EXPECT_TRUE(stopped->request.text.startsWith("Line 3 of "));
    EXPECT_TRUE(stopped->request.text.endsWith(
        "||Line 3 was not imported; 2 record(s) were added before it."))
        << stopped->request.text.toStdString();
    const std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Clipped("P_:Service"), "svc1");
    EXPECT_EQ(PlainPassword(records[0]), "pw1");  // enciphered on the way in
    // Neither service nor address: the number of records so far.
    EXPECT_EQ(records[1].Clipped("P_:Service"), "Service #000001");
    EXPECT_EQ(records[1].Clipped("P_:Name"), "n2");
    EXPECT_EQ(PlainPassword(records[1]), "pw2");
}

// The stop names what is wrong with the line: a line longer than the import reads is not a
// quoted field left open, though the cut leaves its quote open.
TEST_F(ExchangeTest, AMalformedLineIsToldByWhatIsWrongWithIt) {
    const struct {
        const char* what;
        std::string line;
        const char* problem;
    } cases[] = {
        {"too long", "svc2,n2,\"" + std::string(CsvFile::kMaxLineLength, 'x') + "\"",
         "it is longer than 262144 characters"},
        {"quote left open", "svc2,n2,\"pw2", "a quoted field is not closed"},
        {"text after a quote", "svc2,\"n2\"x,pw2", "text follows the closing quote of a field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteCsv("bad.csv", "svc1,n1,pw1\r\n" + c.line + "\r\n");
        const auto* stopped = ImportStopped(path);
        ASSERT_NE(stopped, nullptr);
        EXPECT_EQ(stopped->request.text.toStdString(),
                  "Line 2 of " + path + " is not a valid comma-separated line: " + c.problem +
                      ".||Line 2 was not imported; 1 record(s) were added before it.");
        ASSERT_EQ(Access(DataFileId::Passwords).file().Delete(Records().at(0)), true);
    }
    EXPECT_TRUE(HelpPageSays("import.html",
                             "A line that is not valid comma-separated text (a quoted field left "
                             "open, text after a field's closing quote, a line longer than 262144 "
                             "characters) or does not fit its picture stops the import, and "
                             "\"Import Stopped\" tells which line, what is wrong with it and how "
                             "many records were added before it."));
}

// The services an open password list shows, in its order, each with its value of `field`.
std::vector<std::string> ListRows(BrowsePasswords* browse, const char* field = "P_:Name") {
    std::vector<std::string> rows;
    const BrowseModel& model = browse->List()->Model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const Record& record = model.RecordAt(row);
        rows.push_back(record.Clipped("P_:Service") + "/" + record.Clipped(field));
    }
    return rows;
}

// What an import added shows at once in every open list of its user, and in no other.
TEST_F(ExchangeTest, ImportedRecordsShowInTheUsersOpenLists) {
    Add(kBank);
    const QPointer<BrowsePasswords> first = OpenLoggedIn(1);
    const QPointer<BrowsePasswords> second = OpenLoggedIn(1);
    const QPointer<BrowsePasswords> bobs = OpenLoggedIn(2);
    ASSERT_TRUE(first && second && bobs);
    ASSERT_EQ(ListRows(first), (std::vector<std::string>{"Bank/alice"}));

    ImportPasswords* importer = StartImport(WriteCsv("in.csv", "Mail,al,pw1\r\nShop,al2,pw2\r\n"));
    ASSERT_NE(importer, nullptr);
    AssignServiceNameAndPassword(importer);
    RunImport(importer);

    for (const QPointer<BrowsePasswords>& list : {first, second}) {
        EXPECT_EQ(ListRows(list), (std::vector<std::string>{"Bank/alice", "Mail/al", "Shop/al2"}));
    }
    EXPECT_TRUE(ListRows(bobs).empty());
}

// A receive shows the records it added and the ones it updated in the user's open lists.
TEST_F(ExchangeTest, ReceivedRecordsShowInTheUsersOpenLists) {
    for (const auto& [service, notes] : {std::pair{"Bank", "new"}, {"Mail", "mail"}}) {
        Add({.user = "alice",
             .service = service,
             .name = "al",
             .password = "pw",
             .notes = notes,
             .lastChangeDate = 79990});
    }
    const QString file = QString::fromStdString(CsvPath("quillock.syn"));
    auto run = [&](const char* button) {
        messages_.AnswerFile(file);
        QPointer<Synchronize> window = OpenSynchronize(*app_);
        ASSERT_TRUE(window);
        Press(window, button);
        ChooseUser("alice");
        ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }, 15000));
    };
    run("sendButton");
    // Here Mail is gone and Bank was changed before the file's copy was.
    FileManager& passwords = Access(DataFileId::Passwords);
    Record mail = *Stored("alice", "Mail");
    ASSERT_EQ(passwords.DeleteRecordSilently(mail), CompletionLevel::Benign);
    Record bank = *Stored("alice", "Bank");
    bank.SetText("P_:Notes", "old");
    bank.SetNumber("P_:LastChangeDate", 70000);
    ASSERT_EQ(passwords.UpdateRecordSilently(bank), CompletionLevel::Benign);
    const QPointer<BrowsePasswords> list = OpenLoggedIn(1);
    ASSERT_TRUE(list);
    ASSERT_EQ(ListRows(list, "P_:Notes"), (std::vector<std::string>{"Bank/old"}));

    run("receiveButton");
    EXPECT_EQ(ListRows(list, "P_:Notes"), (std::vector<std::string>{"Bank/new", "Mail/mail"}));
}

// A NUL would end a text field where it stands but stay inside the password: whichever field
// holds one, quoted or not, its line is refused and the field named.
TEST_F(ExchangeTest, ANulInAnyFieldRefusesItsLineNamingTheField) {
    using namespace std::string_literals;
    const struct {
        std::string line;
        const char* field;
    } cases[] = {
        {"sv\0c2,n2,pw2"s, "Field_1"},
        {"svc2,\"n\0 2\",pw2"s, "Field_2"},
        {"svc2,n2,pw\0x"s, "Field_3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string path = WriteCsv("nul.csv", "svc1,n1,pw1\r\n" + c.line + "\r\n");
        const auto* stopped = ImportStopped(path);
        ASSERT_NE(stopped, nullptr);
        EXPECT_EQ(stopped->request.text.toStdString(),
                  "Line 2 of " + path + ": the field " + c.field +
                      " holds a NUL character.||Line 2 was not imported; 1 record(s) were added "
                      "before it.");
        std::vector<Record> records = Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].Clipped("P_:Service"), "svc1");
        ASSERT_EQ(Access(DataFileId::Passwords).file().Delete(records[0]), true);
    }
    EXPECT_TRUE(HelpPageSays("import.html",
                             "A field of any column that holds a NUL character stops the import "
                             "at its line in the same way, and the message names the field."));
}

// Another program changed the cipher after this one started: imported passwords are
// enciphered under the cipher the records are under when they are written.
TEST_F(ExchangeTest, ImportedPasswordsTakeTheCipherInUse) {
    ChangeCipherElsewhere(dictionary_, app_->CipherKey(), cph::kBlowfish, cph::kTripleDes);
    ImportPasswords* importer = StartImport(WriteCsv("new.csv", "svc1,n1,pw1\r\nsvc2,n2,pw2\r\n"));
    ASSERT_NE(importer, nullptr);
    AssignServiceNameAndPassword(importer);
    RunImport(importer);
    const std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(PlainPassword(records[0], cph::kTripleDes), "pw1");
    EXPECT_EQ(PlainPassword(records[1], cph::kTripleDes), "pw2");
}

// An export carries passwords as they are stored, enciphered: imported where another
// encryption type is in use (a fresh installation has none) they could never be read again.
// The import stops at the first such line, adding nothing of it.
TEST_F(ExchangeTest, AnExportedPasswordUnderAnotherEncryptionTypeStopsTheImport) {
    PasswordFields blowfish;
    const std::string plain = Padded("pw1");
    std::copy(plain.begin(), plain.end(), blowfish.password.begin());
    blowfish.confirmPassword = blowfish.password;
    ASSERT_TRUE(EncryptPassword(app_->CipherKey(), cph::kBlowfish, blowfish.password,
                                blowfish.confirmPassword)
                    .Succeeded());
    const std::string stored = EncodeStoredPassword(
        std::string_view(reinterpret_cast<const char*>(blowfish.password.data()), plain.size()));
    const std::string line = "svc1,n1,\"" + stored + "\"\r\n";

    // Under the cipher it was written with, the line imports as it was.
    EXPECT_EQ(ImportStopped(WriteCsv("same.csv", line)), nullptr);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(PlainPassword(Records()[0]), "pw1");

    for (const int32_t other : {int32_t(cph::kTripleDes), int32_t(0)}) {
        SCOPED_TRACE(std::string(CipherMethodName(other)));
        MoveToFreshFolder();
        ChangeCipherElsewhere(dictionary_, app_->CipherKey(), cph::kBlowfish, other);
        const std::string path = WriteCsv("other.csv", line);
        const auto* stopped = ImportStopped(path);
        ASSERT_NE(stopped, nullptr);
        EXPECT_EQ(stopped->request.text.toStdString(),
                  "Line 1 of " + path +
                      ": its password was enciphered with another encryption type than this "
                      "installation's (" +
                      std::string(CipherMethodName(other)) +
                      "). Set the exporting installation's encryption type in Edit, Options "
                      "and import the file again.||Line 1 was not imported; 0 record(s) were "
                      "added before it.");
        EXPECT_TRUE(Records().empty());
    }
}

TEST_F(ExchangeTest, ADuplicateIsRefusedAfterThreeTriesAndEndsTheRun) {
    const std::string path = WriteCsv("dup.csv",
                                      "\"svc1\",\"n1\",\"pw1\",\"\"\r\n"
                                      "\"\",\"n1\",\"x\",\"https://a.example\"\r\n"
                                      "\"\",\"\",\"p\",\"https://skipped.example\"\r\n"
                                      "\"SVC1\",\"N1\",\"pw\",\"\"\r\n"
                                      "\"svc9\",\"n9\",\"p\",\"\"\r\n");
    ImportPasswords* importer = StartImport(path);
    ASSERT_NE(importer, nullptr);
    AssignServiceNameAndPassword(importer);
    Assign(importer, 3, 3);  // P_:URL
    messages_.Answer(MessageButton::Cancel);
    RunImport(importer);

    const auto* numbering = Message("Auto Increment Error");
    ASSERT_NE(numbering, nullptr);
    EXPECT_EQ(numbering->request.buttons, MessageButtons::RetryCancel);
    const auto* failed = Message("Cannot ADD to Passwords!");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->request.text,
              "Error #40 - Creates duplicate key||Line 4 was not imported; 2 record(s) were "
              "added before it.");
    const std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Clipped("P_:Service"), "svc1");
    EXPECT_EQ(records[1].Clipped("P_:Service"), "https://a.example");
}

TEST_F(ExchangeTest, HelpOpensTheImportPageAndKeepsTheAssignments) {
    UseHelpBook(QuillockHelp());
    ImportPasswords* importer = StartImport(WriteCsv("help.csv", "\"svc1\",\"name\"\r\n"));
    ASSERT_NE(importer, nullptr);
    Assign(importer, 0, 2);
    Press(importer, "helpButton");
    EXPECT_EQ(TakeHelpPageShown(), "import.html");
    EXPECT_TRUE(importer->isVisible());
    EXPECT_EQ(importer->Sources()[2], "Field_1");
    UseHelpBook({});
    Press(importer, "cancelButton");
}

TEST_F(ExchangeTest, CancelEndsTheRunAndSaysHowFarItGot) {
    ImportPasswords* importer =
        StartImport(WriteCsv("two.csv", "\"svc1\",\"name\"\r\n\"svc2\",\"name\"\r\n"));
    ASSERT_NE(importer, nullptr);
    // Cancel pressed before the first tick: nothing is added, and the user is told so.
    const auto* cancelled = CancelImport(importer);
    ASSERT_NE(cancelled, nullptr);
    EXPECT_EQ(cancelled->request.text,
              "0 record(s) were added; the lines from line 1 on were not imported.");
    EXPECT_TRUE(Records().empty());
}

// A stop in the middle of a long import keeps what was added and says exactly that: the
// records another program then reads are those the message counts, and the line it names as
// the first not imported is the next one.
TEST_F(ExchangeTest, CancelInTheMiddleKeepsAndTellsExactlyWhatWasAdded) {
    std::string lines;
    for (int i = 0; i < 20000; ++i) {
        lines += "\"svc" + std::to_string(i) + "\",\"name\"\r\n";
    }
    ImportPasswords* importer = StartImport(WriteCsv("many.csv", lines));
    ASSERT_NE(importer, nullptr);
    const int before = int(Records().size());
    const auto* cancelled = CancelImport(importer, [&] { return importer->Added() >= 60; });
    ASSERT_NE(cancelled, nullptr);
    RawDatabase other(Folder() / kMainDataFileName, kTestCipherKey);
    const int added = std::stoi(other.Text("SELECT count(*) FROM Pwd")) - before;
    EXPECT_GE(added, 60);
    EXPECT_LT(added, 20000) << "the run ended before the stop";
    EXPECT_EQ(cancelled->request.text.toStdString(),
              std::to_string(added) + " record(s) were added; the lines from line " +
                  std::to_string(added + 1) + " on were not imported.");
}

TEST_F(ExchangeTest, ExportFieldsAreChosenOrderedAndGivenPictures) {
    Add(kMail);
    QPointer<ExportPasswords> exporter = OpenExportPasswords(*app_);
    ASSERT_TRUE(exporter);
    ChooseUser("alice");
    ASSERT_TRUE(WaitUntil([&] { return Child<QPushButton>(exporter, "okButton")->isEnabled(); }));
    auto* all = Child<QListWidget>(exporter, "allFields");
    auto* chosen = Child<QListWidget>(exporter, "exportFields");
    auto names = [&] {
        std::vector<QString> fields;
        for (const auto& row : exporter->ExportFields()) {
            fields.push_back(row.field);
        }
        return fields;
    };

    chosen->selectAll();
    Press(exporter, "removeButton");
    EXPECT_TRUE(exporter->ExportFields().empty());
    Press(exporter, "okButton");
    const auto* none = Message("No Fields Selected for Export!");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->request.text, "You must select one or more fields to export.");
    ASSERT_TRUE(exporter);

    // Tagged rows are added in the list's order, and only once.
    all->clearSelection();
    all->item(4)->setSelected(true);
    all->item(2)->setSelected(true);
    Press(exporter, "addButton");
    Press(exporter, "addButton");
    EXPECT_EQ(names(), (std::vector<QString>{"P_:Service", "P_:Name"}));
    chosen->setCurrentRow(1);
    Press(exporter, "upButton");
    EXPECT_EQ(names(), (std::vector<QString>{"P_:Name", "P_:Service"}));
    EXPECT_EQ(Child<QLabel>(exporter, "pictureKind")->text(), "Alpha-numeric");

    all->clearSelection();
    all->item(6)->setSelected(true);
    Press(exporter, "addButton");
    chosen->setCurrentRow(2);
    Press(exporter, "pictureButton");
    AskPictureWindow* ask = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (ask = Showing<AskPictureWindow>()) != nullptr; }));
    Child<QLineEdit>(ask, "pictureEntry")->setText("d10");
    Press(ask, "okButton");
    const auto* invalid = Message("Invalid Picture!");
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->request.text, "Pictures must begin with \"@\"");
    ASSERT_TRUE(Showing<AskPictureWindow>() != nullptr);
    // F1 there opens the export's page, which tells its pictures.
    UseHelpBook(QuillockHelp());
    EXPECT_EQ(HelpPageAfterF1(ask), "export.html");
    UseHelpBook({});
    Child<QLineEdit>(ask, "pictureEntry")->setText("@d10");
    Press(ask, "okButton");
    ASSERT_TRUE(WaitUntil([&] { return Showing<AskPictureWindow>() == nullptr; }));
    EXPECT_EQ(exporter->ExportFields()[2].picture, "@d10");
    EXPECT_EQ(Child<QLabel>(exporter, "pictureKind")->text(), "@d10");

    const std::string path = CsvPath("chosen.csv");
    messages_.AnswerFile(QString::fromStdString(path));
    Press(exporter, "okButton");
    ASSERT_TRUE(WaitUntil([&] { return !exporter; }));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "\"al\",\"Mail, \"\"work\"\"\",\"" + *Format(80000.0, "@d10") + "\"\r\n");
    EXPECT_EQ(Message("Done")->request.text, "1 record(s) exported.");
}

TEST_F(ExchangeTest, ACancelledLogInEndsTheExport) {
    QPointer<ExportPasswords> exporter = OpenExportPasswords(*app_);
    SelectUsers* select = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (select = Showing<SelectUsers>()) != nullptr; }));
    Child<QPushButton>(select, "cancelButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return !exporter; }));
    const auto* warning = Message("Warning");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->request.text, "Export Cancelled.");
    EXPECT_TRUE(messages_.FileDialogs().empty());
}

}  // namespace
}  // namespace ql::testing
