/*
 * Tests of the Options window over the dictionary fixture, plus tests of ChooseFontWithDialog.
 * Each fixture test stores configuration rows with StoreSettings and may add enciphered password
 * records with AddRecord. It then opens the window with Open, works its controls by object name,
 * and checks the stored rows, the Settings object and the records. Open wires the window's
 * callbacks to counters and to a preset font, so backups, close requests and the font dialog are
 * observed without real UI. Readable counts records that decipher under a given EncType to the
 * plain fields AddRecord remembered in plain_, keyed by record ID.
 */
#include "core/options/options_window.h"
#include "core/options/report_font.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDialog>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>

#include "core/cipher/failing_cipher_library.h"
#include "core/dictionary/dictionary_fixture.h"
#include "core/options/date_formats.h"
#include "platform/storage/view.h"
#include "support/cipher_change.h"
#include "support/help_page.h"
#include "support/stored_user.h"

namespace ql::testing {
namespace {

// The Options window over a real QL_DATA.TPS: settings rows, password records enciphered
// under the stored EncType, and the Settings object the program would hold.
class OptionsWindowTest : public DictionaryFixture {
  protected:
    // All three files must open, each Open returning a false value, before the SettingsStore is
    // built on the configuration file; a failed open stops the test before any window exists.
    void SetUp() override {
        DictionaryFixture::SetUp();
        ASSERT_FALSE(Passwords().Open(true));
        ASSERT_FALSE(Access(DataFileId::Configuration).Open(true));
        ASSERT_FALSE(Access(DataFileId::Users).Open(true));
        store_ = std::make_unique<SettingsStore>(Access(DataFileId::Configuration));
    }
    // The window is closed and events drained first, so its deferred deletion runs while the store
    // and files it was given still exist; the store is then released before the fixture it was
    // built from.
    void TearDown() override {
        if (window_) {
            window_->close();
        }
        Process();
        store_.reset();
        DictionaryFixture::TearDown();
    }

    FileManager& Passwords() { return Access(DataFileId::Passwords); }

    // Three rounds are needed because a round can post new events, such as a deferred delete after
    // a close; QPointer window_ only becomes null once that delete has run.
    static void Process() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Stores the rows as a loaded program would have them and the Settings it would hold.
    void StoreSettings(const std::map<std::string, std::string>& rows) {
        // PutConfigValue takes the value first and the key second. The Settings fields are then
        // read back from the store, so they hold every row present, not only these:
        // StoreSettings(kStored) gives encType 1 and dateFormat "d6". Fields not read here, such
        // as clipboardClearSeconds, keep their starting values.
        for (const auto& [key, value] : rows) {
            store_->PutConfigValue(value, key);
        }
        settings_.version = kProgramVersion;
        settings_.encType = int(store_->GetConfigNumber("EncType"));
        settings_.dateFormat = store_->GetConfigValue("DateFormat");
        settings_.fontType = store_->GetConfigValue("FontType");
        settings_.fontSize = store_->GetConfigValue("FontSize");
        settings_.fontColour = store_->GetConfigValue("FontColour");
        settings_.fontStyle = store_->GetConfigValue("FontStyle");
    }

    // A password record enciphered under the stored EncType; remembers its plain password.
    void AddRecord(const std::string& service, const std::string& name, const std::string& url,
                   const std::string& password, const std::string& notes = {}) {
        // The password is padded with spaces to the fixed cipher field size and must fit in it;
        // fields keeps the plain copy and stored is enciphered in place under the test key and
        // settings_.encType.
        PasswordFields fields;
        fields.password.fill(' ');
        std::copy(password.begin(), password.end(), fields.password.begin());
        fields.confirmPassword = fields.password;
        PasswordFields stored = fields;
        ASSERT_TRUE(EncryptPassword(kTestCipherKey, settings_.encType, stored.password,
                                    stored.confirmPassword)
                        .Succeeded());
        Record record = Passwords().NewRecord();
        // A user of its own each: blank services would otherwise break the unique key.
        const std::string user = "user " + std::to_string(plain_.size());
        StoreUser(dictionary_.Access(DataFileId::Users), user);
        record.SetText("P_:User", user);
        record.SetText("P_:Service", service);
        record.SetText("P_:Name", name);
        record.SetText("P_:URL", url);
        record.SetText("P_:Notes", notes);
        record.SetText("P_:Password", Bytes(stored.password));
        record.SetText("P_:ConfirmPassword", Bytes(stored.confirmPassword));
        // The ID is read after storing, so plain_ is keyed by the number the file assigned.
        ASSERT_EQ(Passwords().StorePrimedRecord(record), CompletionLevel::Benign);
        plain_[record.Number("P_:ID")] = fields;
    }
    // Views the whole fixed-size field as chars, embedded zero bytes included, so SetText receives
    // every enciphered byte.
    static std::string_view Bytes(const std::array<uint8_t, kCipherFieldSize>& field) {
        return {reinterpret_cast<const char*>(field.data()), field.size()};
    }

    // Reads up to 1000 records from the start of the file; no test here adds more than 12.
    std::vector<Record> Records() {
        View view(Passwords().file());
        std::vector<Record> rows;
        EXPECT_TRUE(view.First(1000, rows));
        return rows;
    }
    // The records whose two fields decipher under encType to what was stored.
    int Readable(int32_t encType) {
        int readable = 0;
        for (const Record& row : Records()) {
            PasswordFields fields;
            const std::string password = row.Text("P_:Password");
            const std::string confirm = row.Text("P_:ConfirmPassword");
            // The raw text is copied into fixed arrays as the window would hold them. plain_.at
            // throws for a record not added through AddRecord, so every row must come from
            // AddRecord.
            std::copy(password.begin(), password.end(), fields.password.begin());
            std::copy(confirm.begin(), confirm.end(), fields.confirmPassword.begin());
            if (DecryptPassword(kTestCipherKey, encType, fields.password, fields.confirmPassword)
                    .Succeeded() &&
                fields == plain_.at(row.Number("P_:ID"))) {
                ++readable;
            }
        }
        return readable;
    }

    // A null library leaves the cipher choice to OpenOptions. The returned window_ is null when
    // the window did not open, as with a failing InitLib. chooseFont records the font the window
    // offered in shownFont_ and answers whatever chosenFont_ the test set.
    OptionsWindow* Open(CipherLibrary* library = nullptr) {
        window_ = OpenOptions({.passwords = Passwords(),
                               .store = *store_,
                               .settings = settings_,
                               .cipherKey = kTestCipherKey,
                               .makeBackup = [this] { ++backups_; },
                               .closeOtherWindows = [this](QWidget*) { ++closeRequests_; },
                               .chooseFont =
                                   [this](QWidget*, const ChosenFont& current) {
                                       shownFont_ = current;
                                       return chosenFont_;
                                   },
                               .errors = &errors_,
                               .cipherLibrary = library});
        Process();
        return window_;
    }
    // A missing control is reported as a test failure naming it, and null is returned.
    template <typename W>
    W* Control(const char* name) {
        W* control = window_->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    int Spin(const char* name) { return Control<QSpinBox>(name)->value(); }
    bool Checked(const char* name) { return Control<QAbstractButton>(name)->isChecked(); }
    // Events are processed after the click so the slot's effects, including a closing window, have
    // settled before the test checks.
    void Click(const char* name) {
        Control<QAbstractButton>(name)->click();
        Process();
    }
    // Presses OK and waits for the window to close (after any conversion).
    void PressOk() {
        Click("okButton");
        EXPECT_TRUE(QTest::qWaitFor([this] { return window_.isNull(); }, 20000));
    }
    std::string Row(const char* key) { return store_->GetConfigValue(key); }

    // A cipher library with one step failing, kept until the window has closed.
    FailingCipherLibrary& Failing(const char* step, int failOnCall = 0) {
        return failing_.emplace(step, failOnCall);
    }

    // Held by pointer so it is built in SetUp only after the configuration file is open.
    std::unique_ptr<SettingsStore> store_;
    std::optional<FailingCipherLibrary> failing_;
    Settings settings_;
    QPointer<OptionsWindow> window_;
    // Plain password fields by P_:ID, filled by AddRecord and compared by Readable.
    std::map<int64_t, PasswordFields> plain_;
    // Counts calls to the makeBackup callback.
    int backups_ = 0;
    // Counts calls to the closeOtherWindows callback; the tests expect one only when OK converts
    // records to another cipher.
    int closeRequests_ = 0;
    // What the chooseFont callback answers; set before clicking fontButton.
    std::optional<ChosenFont> chosenFont_;
    std::optional<ChosenFont> shownFont_;
};

// A full set of stored rows used as the starting configuration. EncType 1 is the cipher the
// records of the later tests are enciphered under.
const std::map<std::string, std::string> kStored = {
    {"QL_Skip", "1"},      {"QL_CI", "45"},      {"QL_IT", "30"},       {"QL_HC", "1"},
    {"QL_GD", "60"},       {"QL_BS", "4"},       {"QL_MA", "0"},        {"EncType", "1"},
    {"QL_Tray", "3"},      {"DateFormat", "d6"}, {"FontType", "Serif"}, {"FontSize", "14"},
    {"FontStyle", "4796"},  // bold and italic
    {"FontColour", "255"},  // red
};

// Every control is checked against the kStored row it shows, including the 14 date formats offered
// and the sample label's font and colour.
TEST_F(OptionsWindowTest, OpensWithTheStoredValuesInItsControls) {
    StoreSettings(kStored);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(window_->windowTitle(), "Quillock Options");
    EXPECT_EQ(window_->ProcedureName(), "Setup");
    EXPECT_TRUE(Checked("skipCopyPaste"));
    EXPECT_TRUE(Checked("hideClipboard"));
    EXPECT_EQ(Spin("clearClipboardSeconds"), 45);
    EXPECT_EQ(Spin("inactivityMinutes"), 30);
    EXPECT_EQ(Spin("sendInterval"), 60);
    EXPECT_EQ(Spin("groupSize"), 4);
    EXPECT_FALSE(Checked("monitorAtStart"));
    EXPECT_TRUE(Checked("encType1"));
    EXPECT_EQ(Control<QRadioButton>("encType4")->text(), "MDC/SHS");
    EXPECT_EQ(Control<QComboBox>("dateFormat")->currentText(), "31/10/1959");
    EXPECT_EQ(Control<QComboBox>("dateFormat")->count(), 14);
    const QLabel* sample = Control<QLabel>("sampleText");
    EXPECT_EQ(sample->text(), "Sample Text");
    EXPECT_EQ(sample->font().family(), "Serif");
    EXPECT_EQ(sample->font().pointSize(), 14);
    EXPECT_TRUE(sample->font().bold());
    EXPECT_TRUE(sample->font().italic());
    EXPECT_TRUE(sample->styleSheet().contains("#ff0000"));
    // Opening changes no setting of the program.
    EXPECT_EQ(settings_.clipboardClearSeconds, 0);
}

// Each control's range, and the corrections made to stored values when the window opens.
TEST_F(OptionsWindowTest, KeepsEachSettingWithinItsLimits) {
    // Each range is checked on a fresh window over empty rows, closed again before the next one
    // opens.
    struct Range {
        const char* control;
        int lowest;
        int highest;
    };
    for (const Range& r :
         {Range{"clearClipboardSeconds", 0, 9999}, Range{"inactivityMinutes", 0, 120},
          Range{"sendInterval", 25, 250}, Range{"groupSize", 1, 10}}) {
        StoreSettings({});
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(Control<QSpinBox>(r.control)->minimum(), r.lowest) << r.control;
        EXPECT_EQ(Control<QSpinBox>(r.control)->maximum(), r.highest) << r.control;
        window_->close();
        Process();
    }
    struct Case {
        std::map<std::string, std::string> rows;
        const char* control;
        int shown;
        std::map<std::string, std::string> written;  // rows the opening corrected
    };
    // Values below a minimum are corrected in the row when the window opens, as QL_GD 20 becomes
    // 25. Values above a maximum are only clamped in the control, so QL_GD 300 shows 250 but the
    // row stays 300 until OK writes 250.
    const Case cases[] = {
        // The send engine's floor: a pause below it is shown and stored as 25.
        {{{"QL_GD", "20"}}, "sendInterval", 25, {{"QL_GD", "25"}}},
        {{{"QL_GD", "0"}}, "sendInterval", 25, {{"QL_GD", "25"}}},
        {{{"QL_GD", "300"}}, "sendInterval", 250, {{"QL_GD", "300"}}},
        // No group size: 7, and monitoring on at start, as the load does.
        {{{"QL_BS", "0"}, {"QL_MA", "0"}}, "groupSize", 7, {{"QL_BS", "7"}, {"QL_MA", "1"}}},
        {{{"QL_BS", "15"}}, "groupSize", 10, {{"QL_BS", "15"}}},
        {{{"QL_CI", "20000"}}, "clearClipboardSeconds", 9999, {{"QL_CI", "20000"}}},
        {{{"QL_IT", "500"}}, "inactivityMinutes", 120, {{"QL_IT", "500"}}},
        {{{"QL_IT", "-4"}}, "inactivityMinutes", 0, {{"QL_IT", "-4"}}},
    };
    for (const Case& c : cases) {
        // The trace names the first row of the case only.
        SCOPED_TRACE(c.rows.begin()->first + "=" + c.rows.begin()->second);
        StoreSettings(c.rows);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(Spin(c.control), c.shown);
        for (const auto& [key, value] : c.written) {
            EXPECT_EQ(Row(key.c_str()), value) << key;
        }
        // OK stores what the control shows.
        PressOk();
        // QL_MA is a checkbox, not the case's spin box, so it is not compared with the shown
        // number.
        for (const auto& [key, value] : c.rows) {
            if (key == "QL_MA") {
                continue;
            }
            EXPECT_EQ(Row(key.c_str()), std::to_string(c.shown)) << key;
        }
        EXPECT_TRUE(messages_.Shown().empty());
    }
}

TEST_F(OptionsWindowTest, OkWritesEveryRowAndTheProgramsSettings) {
    StoreSettings(kStored);
    ASSERT_NE(Open(), nullptr);
    // Every control is moved away from its kStored value, so each expected row below can only come
    // from the window's OK.
    Control<QCheckBox>("skipCopyPaste")->setChecked(false);
    Control<QCheckBox>("hideClipboard")->setChecked(false);
    Control<QSpinBox>("clearClipboardSeconds")->setValue(9999);
    Control<QSpinBox>("inactivityMinutes")->setValue(0);
    Control<QSpinBox>("sendInterval")->setValue(250);
    Control<QSpinBox>("groupSize")->setValue(1);
    Control<QCheckBox>("monitorAtStart")->setChecked(true);
    Control<QComboBox>("dateFormat")->setCurrentText("Windows Default 2");
    QFont mono(QStringLiteral("Monospace"), 9);
    mono.setUnderline(true);
    // The callback answers this font; shownFont_ then proves the window offered the stored Serif
    // font and its colour.
    chosenFont_ = ChosenFont{mono, QColor(0, 0, 255)};
    Click("fontButton");
    ASSERT_TRUE(shownFont_.has_value());
    EXPECT_EQ(shownFont_->font.family(), "Serif");
    EXPECT_EQ(shownFont_->colour, QColor(255, 0, 0));
    EXPECT_EQ(Control<QLabel>("sampleText")->font().family(), "Monospace");
    PressOk();

    // QL_Version is written by OK as well, and "Windows Default 2" is stored as its token "d18".
    // EncType and QL_Tray are left as stored.
    const std::map<std::string, std::string> expected = {
        {"QL_Skip", "0"},      {"QL_CI", "9999"},
        {"QL_IT", "0"},        {"QL_HC", "0"},
        {"QL_GD", "250"},      {"QL_BS", "1"},
        {"QL_MA", "1"},        {"QL_Version", "3.04"},
        {"DateFormat", "d18"}, {"FontType", "Monospace"},
        {"FontSize", "9"},     {"FontColour", "16711680"},
        {"FontStyle", "8592"}, {"EncType", "1"},
        {"QL_Tray", "3"}};
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(Row(key.c_str()), value) << key;
    }
    EXPECT_EQ(settings_.skipCopyPaste, 0);
    EXPECT_EQ(settings_.clipboardClearSeconds, 9999);
    EXPECT_EQ(settings_.inactivityMinutes, 0);
    EXPECT_EQ(settings_.tray, 3);
    EXPECT_EQ(settings_.hideClipboard, 0);
    EXPECT_EQ(settings_.groupDelay, 250);
    EXPECT_EQ(settings_.groupSize, 1);
    EXPECT_EQ(settings_.monitorAtStart, 1);
    EXPECT_EQ(settings_.dateFormat, "d18");
    EXPECT_EQ(settings_.fontType, "Monospace");
    EXPECT_EQ(settings_.fontSize, "9");
    EXPECT_EQ(settings_.fontColour, "16711680");
    EXPECT_EQ(settings_.fontStyle, "8592");
    // The algorithm in use was kept: nothing converted, nothing asked of other windows.
    EXPECT_EQ(settings_.encType, 1);
    EXPECT_EQ(closeRequests_, 0);
    EXPECT_TRUE(messages_.Shown().empty());
}

// An unknown token stays shown as itself in the combo and is written back unchanged. The last line
// checks the token lookup answers "d17" for that name and token.
TEST_F(OptionsWindowTest, ADateFormatItDoesNotOfferIsShownAndKept) {
    StoreSettings({{"DateFormat", "d99"}});
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Control<QComboBox>("dateFormat")->currentText(), "d99");
    PressOk();
    EXPECT_EQ(Row("DateFormat"), "d99");
    EXPECT_EQ(settings_.dateFormat, "d99");
    EXPECT_EQ(DateFormatToken("Windows Default", "d99"), "d17");
}

// Twelve records go from cipher 1 to cipher 5, while another setting is changed in the same OK.
TEST_F(OptionsWindowTest, ANewAlgorithmReenciphersEveryRecordAndIsStoredWithThem) {
    StoreSettings(kStored);
    for (int i = 0; i < 12; ++i) {
        AddRecord("service " + std::to_string(i), "me", "", "secret " + std::to_string(i));
    }
    ASSERT_EQ(Readable(1), 12);
    ASSERT_NE(Open(), nullptr);
    Control<QSpinBox>("clearClipboardSeconds")->setValue(12);
    // Picking a cipher other than the stored one is what makes OK convert the records and ask
    // other windows to close.
    Click("encType5");
    PressOk();

    EXPECT_EQ(closeRequests_, 1);
    EXPECT_EQ(Row("EncType"), "5");
    EXPECT_EQ(settings_.encType, 5);
    EXPECT_EQ(Readable(5), 12);
    // The other settings were stored before the conversion started.
    EXPECT_EQ(settings_.clipboardClearSeconds, 12);
    ASSERT_EQ(Titles(), std::vector<QString>{"Conversion Complete"});
    EXPECT_EQ(messages_.Shown()[0].request.text,
              "12 records converted from the old encryption type (Blowfish) to the new "
              "encryption type (RC4).");
}

// The failure must leave EncType, the Settings and every record under cipher 1, with a failure
// message shown last.
TEST_F(OptionsWindowTest, AConversionThatFailsKeepsTheOldAlgorithmForEveryRecord) {
    StoreSettings(kStored);
    for (int i = 0; i < 3; ++i) {
        AddRecord("service " + std::to_string(i), "me", "", "secret");
    }
    // The window's own cipher object starts; the second record's encipherment fails.
    ASSERT_NE(Open(&Failing("EncryptBuf", 3)), nullptr);
    Click("encType3");
    PressOk();
    EXPECT_EQ(Row("EncType"), "1");
    EXPECT_EQ(settings_.encType, 1);
    EXPECT_EQ(Readable(1), 3);
    EXPECT_EQ(Titles().back(), "Conversion Failed");
}

// Another program changed the cipher after this one loaded its settings: the window shows,
// and converts from, the cipher the records are under now.
TEST_F(OptionsWindowTest, TheWindowShowsAndConvertsFromTheCipherTheRecordsAreUnderNow) {
    StoreSettings(kStored);
    AddRecord("mail", "me", "", "secret");
    AddRecord("bank", "me", "", "other secret");
    ChangeCipherElsewhere(dictionary_, kTestCipherKey, 1, 2);
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(Checked("encType2"));
    Click("encType5");
    PressOk();
    EXPECT_EQ(Row("EncType"), "5");
    EXPECT_EQ(settings_.encType, 5);
    EXPECT_EQ(Readable(5), 2);
}

// Every kind of change is made, a font pick and a cipher pick included, before Cancel; rows,
// Settings and records must all be as before.
TEST_F(OptionsWindowTest, CancelChangesNothing) {
    StoreSettings(kStored);
    AddRecord("mail", "me", "", "secret");
    const Settings before = settings_;
    ASSERT_NE(Open(), nullptr);
    Control<QCheckBox>("skipCopyPaste")->setChecked(false);
    Control<QSpinBox>("clearClipboardSeconds")->setValue(5);
    Control<QSpinBox>("sendInterval")->setValue(200);
    Control<QComboBox>("dateFormat")->setCurrentText("10/59");
    chosenFont_ = ChosenFont{QFont(QStringLiteral("Monospace"), 30), QColor()};
    Click("fontButton");
    Click("encType3");
    Click("cancelButton");
    // Click already processed events, so a closed window has been deleted without waiting.
    ASSERT_TRUE(window_.isNull());
    for (const auto& [key, value] : kStored) {
        EXPECT_EQ(Row(key.c_str()), value) << key;
    }
    EXPECT_EQ(settings_.encType, before.encType);
    EXPECT_EQ(settings_.clipboardClearSeconds, before.clipboardClearSeconds);
    EXPECT_EQ(settings_.fontType, before.fontType);
    EXPECT_EQ(settings_.dateFormat, before.dateFormat);
    EXPECT_EQ(Readable(1), 1);
    EXPECT_EQ(closeRequests_, 0);
    EXPECT_TRUE(messages_.Shown().empty());
}

// Of five records, those with no service, URL, name or password go, even with notes; the help page
// must describe the same rule.
TEST_F(OptionsWindowTest, ValidateRemovesOnlyRecordsWithNothingToShow) {
    StoreSettings(kStored);
    AddRecord("mail", "", "", "");                            // a service
    AddRecord("", "", "https://example.org", "");             // an address
    AddRecord("", "", "", "only a password");                 // a password
    AddRecord("", "", "", "", "notes do not keep a record");  // empty
    AddRecord("", "", "", "");                                // empty
    ASSERT_NE(Open(), nullptr);
    Click("validateButton");
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].request.title, "Status");
    EXPECT_EQ(messages_.Shown()[0].request.text,
              "Validation complete.  2 empty record(s) removed.");
    std::vector<std::string> left;
    for (const Record& row : Records()) {
        left.push_back(row.Clipped("P_:Service") + "|" + row.Clipped("P_:URL"));
    }
    // The two records kept without a service or URL leave "|", the password-only one among them.
    EXPECT_EQ(left, (std::vector<std::string>{"mail|", "|https://example.org", "|"}));
    EXPECT_EQ(Readable(1), 3);

    // A second run finds nothing more and reports 0.
    Click("validateButton");
    EXPECT_EQ(messages_.Shown().back().request.text,
              "Validation complete.  0 empty record(s) removed.");
    EXPECT_TRUE(HelpPageSays("options.html",
                             "removes the empty password records of every user (those without a "
                             "service, URL, name and password) and tells how many it removed."));
}

// With every decipherment failing, the record with a blank password cannot be read, and it must be
// kept rather than removed.
TEST_F(OptionsWindowTest, APasswordThatCannotBeDecipheredIsNotTakenForEmpty) {
    StoreSettings(kStored);
    AddRecord("", "", "", "");
    // Every decipherment fails from the window's first one on.
    ASSERT_NE(Open(&Failing("DecryptBuf")), nullptr);
    Click("validateButton");
    EXPECT_EQ(messages_.Shown().back().request.text,
              "Validation complete.  0 empty record(s) removed.");
    EXPECT_EQ(Records().size(), 1u);
}

// The backup button only calls makeBackup. With InitLib failing, Open answers null and exactly one
// "Encryption failed: " message is shown.
TEST_F(OptionsWindowTest, MakeBackupStartsTheBackupAndAFailedCipherKeepsTheWindowClosed) {
    StoreSettings(kStored);
    ASSERT_NE(Open(), nullptr);
    Click("backupButton");
    EXPECT_EQ(backups_, 1);
    window_->close();
    Process();

    EXPECT_EQ(Open(&Failing("InitLib")), nullptr);
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_TRUE(messages_.Shown()[0].request.text.startsWith("Encryption failed: "));
}

}  // namespace
}  // namespace ql::testing

namespace ql::testing {
namespace {

// ChooseFontWithDialog blocks in the modal dialog, so a zero-delay timer queued beforehand drives
// it once its event loop runs. The loop runs once accepting and once rejecting.
TEST(ChooseFontWithDialog, AnswersTheChosenFontWithTheColourKeptOrNothingWhenCancelled) {
    TestApplication();
    QWidget owner;
    owner.show();
    const ChosenFont current{QFont(QStringLiteral("Serif"), 12), QColor(255, 0, 0)};
    for (const bool accept : {true, false}) {
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Select Font...");
            auto* fonts = dialog->findChild<QFontDialog*>("fontChooser");
            ASSERT_NE(fonts, nullptr);
            EXPECT_EQ(fonts->currentFont().family(), "Serif");
            QFont chosen(QStringLiteral("Monospace"), 11);
            chosen.setItalic(true);
            fonts->setCurrentFont(chosen);
            accept ? dialog->accept() : dialog->reject();
        });
        const std::optional<ChosenFont> result = ChooseFontWithDialog(&owner, current);
        // Accepting answers the chosen font with the colour passed in; rejecting answers nothing.
        ASSERT_EQ(result.has_value(), accept);
        if (accept) {
            EXPECT_EQ(result->font.family(), "Monospace");
            EXPECT_EQ(result->font.pointSize(), 11);
            EXPECT_TRUE(result->font.italic());
            EXPECT_EQ(result->colour, QColor(255, 0, 0));
        }
    }
}

// Choosing 72 must answer 36, and every visible numeric row in the dialog's size lists must be at
// most 36.
TEST(ChooseFontWithDialog, OffersAndAnswersNoSizeAboveTheReportsLargest) {
    TestApplication();
    QWidget owner;
    owner.show();
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* fonts = dialog->findChild<QFontDialog*>("fontChooser");
        ASSERT_NE(fonts, nullptr);
        fonts->setCurrentFont(QFont(QStringLiteral("Serif"), 72));
        int offered = 0;
        for (QListView* list : fonts->findChildren<QListView*>()) {
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                bool number = false;
                // Rows that do not parse as numbers, such as family names, are skipped.
                const int size = list->model()->index(row, 0).data().toString().toInt(&number);
                if (number && !list->isRowHidden(row)) {
                    ++offered;
                    EXPECT_LE(size, 36);
                }
            }
        }
        EXPECT_GT(offered, 0);
        dialog->accept();
    });
    const auto result = ChooseFontWithDialog(&owner, {QFont(QStringLiteral("Serif"), 12), {}});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->font.pointSize(), 36);
    // A size kept from before is shown as the reports print it.
    EXPECT_EQ(ReportQFont({"Serif", "72", "", ""}, QFont()).pointSize(), 36);
}

}  // namespace
}  // namespace ql::testing
