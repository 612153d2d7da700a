// Every window of the programs, built with sample data: the screenshot program renders them
// and the layout test opens each one.
#include "window_gallery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include "core/dictionary/damaged_file.h"
#include "core/dictionary/dictionary.h"
#include "core/helpers/select_date.h"
#include "core/helpers/work_behind_progress.h"
#include "core/login/browse_users.h"
#include "core/login/confirm_password.h"
#include "core/login/select_users.h"
#include "core/login/update_users.h"
#include "core/login/user_password.h"
#include "core/options/options_window.h"
#include "core/settings/settings_store.h"
#include "exchange/ask_picture.h"
#include "exchange/csv_file.h"
#include "exchange/decrypt_file.h"
#include "exchange/encrypt_file_wizard.h"
#include "exchange/export_passwords.h"
#include "exchange/import_passwords.h"
#include "exchange/sync_password.h"
#include "exchange/sync_window.h"
#include "help/help_books.h"
#include "monitor/monitor_about.h"
#include "monitor/monitor_options.h"
#include "monitor/monitor_settings.h"
#include "monitor_shots.h"
#include "passwords/about.h"
#include "passwords/add_password_wizard.h"
#include "passwords/application.h"
#include "passwords/browse_passwords.h"
#include "passwords/countdown.h"
#include "passwords/display_all.h"
#include "passwords/form/generate_password.h"
#include "passwords/form/update_password_adv_set.h"
#include "passwords/form/update_passwords.h"
#include "passwords/form/word_source.h"
#include "passwords/main_frame.h"
#include "passwords/record_launcher.h"
#include "passwords/select_keys.h"
#include "passwords/send/key_names.h"
#include "passwords/splash.h"
#include "platform/desktop/fake/fake_desktop.h"
#include "platform/report/print_jobs.h"
#include "platform/report/print_service.h"
#include "platform/report/report_preview.h"
#include "platform/report/report_writer.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/qt_message_service.h"
#include "platform/storage/data_file.h"
#include "platform/ui/browse_manager.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/help.h"
#include "platform/ui/help_window.h"
#include "platform/ui/record_processor.h"
#include "platform/ui/text_file_viewer.h"
#include "platform/ui/window_manager.h"
#include "reports/custom_report_window.h"
#include "reports/fixed_report_layouts.h"
#include "reports/report_progress.h"

namespace ql {
namespace {

// One fixed clock shared by every sample, built on the first call, so dates and times in the
// windows come out the same on each run.
const FakeClock& SampleClock() {
    static const FakeClock clock(DayNumberFromDate({2026, 3, 14}), 4500000);
    return clock;
}

// A sample list: the framework's browse over a small data file.
const TableSchema& SampleSchema() {
    // Built once by an immediately invoked lambda. The schema is static because the browse's file,
    // records and view refer to it for as long as they live.
    static const TableSchema schema = [] {
        TableSchema s;
        s.label = "Samples";
        s.prefix = "S_";
        s.table = "Samples";
        s.fields = {{"Service", FieldType::String, 40},
                    {"Name", FieldType::String, 40},
                    {"Changed", FieldType::Date}};
        // A single key on Service; the browse's only sort order below uses it.
        s.keys = {{"S_:KEYSERVICE", "Service", {{"S_:Service"}}, false, true}};
        return s;
    }();
    return schema;
}

// A framework browse window over its own small data file. Initialize creates or opens
// `SAMPLES.TPS` in the scratch folder, adds five records, builds a table view with three columns
// and sorts by service. It returns 3 when the file cannot be opened and 0 otherwise.
class SampleBrowse : public WindowManager {
  public:
    explicit SampleBrowse(const QDir& scratch)
        : WindowManager("SampleBrowse"), file_(SampleSchema()), scratch_(scratch) {}

  protected:
    int Initialize() override {
        WindowManager::Initialize();
        // `.create = true` makes the file when it is missing; a failed open ends the window's
        // start with a nonzero result.
        if (!file_.Open(scratch_.filePath("SAMPLES.TPS").toStdString(), "", {.create = true})) {
            return 3;
        }
        const char* rows[][2] = {{"Bank", "jsmith"},
                                 {"Mail", "john.smith"},
                                 {"Cloud storage", "js@example.com"},
                                 {"Library", "0012345"},
                                 {"Shop", "johnny"}};
        Record record(SampleSchema());
        // Change dates advance by row: month 1+i and day 3+4*i, so the fifth row (i=4) gets month
        // 5, day 19.
        for (int i = 0; i < 5; ++i) {
            record.Clear();
            record.SetText("S_:Service", rows[i][0]);
            record.SetText("S_:Name", rows[i][1]);
            record.SetNumber("S_:Changed", DayNumberFromDate({2026, 1 + i, 3 + 4 * i}));
            file_.Add(record);
        }
        setWindowTitle("Sample list");
        auto* layout = new QVBoxLayout(this);
        auto* list = new QTableView(this);
        list->setObjectName("list");
        layout->addWidget(list);
        // The view manager is made only after `file_` is open, and the BrowseManager keeps using
        // it, so it is owned by the window rather than being a local.
        views_ = std::make_unique<ViewManager>(file_);
        views_->AddSortOrder("S_:KEYSERVICE", "S_:Service");
        auto* browse = new BrowseManager(*this, list, *views_);
        browse->AddColumn("S_:Service", "Service", "@s30");
        browse->AddColumn("S_:Name", "Name", "@s30");
        browse->AddColumn("S_:Changed", "Last Change Date", "@d6");
        // Applies the one sort order added above, so the rows appear by service name.
        browse->ReapplySortOrder(true);
        resize(460, 220);
        return 0;
    }

  private:
    // `file_` is declared before `views_`, so it is destroyed after the ViewManager that reads it.
    DataFile file_;
    QDir scratch_;
    std::unique_ptr<ViewManager> views_;
};

// The password windows over a small data folder of their own, with one user.
class SamplePasswordData {
  public:
    // Lays out a data folder in `scratch/data`, loads the stored settings, stores one user and
    // adds a fake desktop window whose title begins with the "Sign in" that the primed record
    // looks for. The construction order follows the dependencies: the dictionary, then the
    // settings store, then the words, and the services bundle last.
    explicit SamplePasswordData(const QDir& scratch) {
        DataFileSettings files;
        files.folder = scratch.filePath("data").toStdString();
        QDir().mkpath(QString::fromStdString(files.folder.string()));
        files.cipherKey = std::string(64, '7');
        dictionary_.Initialize(GlobalErrorManager(), files, SampleClock());
        // The store lives on the heap so it can be built only after the dictionary is initialized,
        // and before LoadSettings fills `settings_` from it.
        store_ = std::make_unique<SettingsStore>(dictionary_.Access(DataFileId::Configuration));
        LoadSettings(*store_, settings_);
        dictionary_.Access(DataFileId::Users).EnsureFileOpen();
        user_.SetText("U_:Name", "alice");
        user_.SetText("U_:LastNameUsed", "alice@example.com");
        dictionary_.Access(DataFileId::Users).StorePrimedRecord(user_);
        desktop_.AddWindow("Sign in - https://mail.example.com/login");
        clipboard_.SetText("Meeting notes for Tuesday");
        words_ = std::make_unique<WordSource>(dictionary_.Access(DataFileId::Words));
        // The bundle holds references to the dictionary, desktop, clipboard, store, settings and
        // words of this object, so it must not outlive them.
        services_ = std::make_unique<PasswordFormServices>(PasswordFormServices{
            dictionary_, SampleClock(), desktop_, clipboard_, *store_, settings_, files.cipherKey,
            nullptr, nullptr, *words_, [](QWidget*) {}});
        // Primed once and shared by every password-form shot. Changes made by one shot, such as
        // the window contents set for the advanced settings, stay in it for the shots that follow.
        dictionary_.Access(DataFileId::Passwords).ClearAndPrime(record_);
        record_.SetText("P_:WindowTitleToLocate", "Sign in*");
    }

    PasswordFormServices& services() { return *services_; }
    Record& user() { return user_; }
    Record& record() { return record_; }

  private:
    // Members are destroyed in reverse order, so `services_` and `words_` go before the store and
    // dictionary they point into.
    Dictionary dictionary_;
    std::unique_ptr<SettingsStore> store_;
    Settings settings_;
    FakeDesktop desktop_;
    SystemClipboard clipboard_;
    Record user_{UsersSchema()};
    Record record_{PasswordsSchema()};
    std::unique_ptr<WordSource> words_;
    // Declared last so it is destroyed first, while everything it refers to still exists.
    std::unique_ptr<PasswordFormServices> services_;
};

}  // namespace

// The programs and data files behind the windows, made as the windows need them. Members end
// in the reverse order: the programs before the data files they use.
struct WindowGallery::Samples {
    // The frame's program, for the windows it starts.
    ErrorManager errors;
    // The frame's data files. They are declared before `app`, so the program is destroyed before
    // them.
    Dictionary dictionary;
    FakeDesktop desktop;
    SystemClipboard clipboard;
    // Set by MakeFrame when the "Main" shot runs. The shots that need the program return null
    // while it is unset.
    std::unique_ptr<Application> app;
    // Keeps MakeBrowse from storing its four sample records a second time.
    bool passwordsFilled = false;
    // Users of the log-in windows; the password windows' own data folder.
    std::unique_ptr<Dictionary> users;
    // Made on the first password-form shot; see PasswordData.
    std::unique_ptr<SamplePasswordData> passwords;
    MonitorSettings monitorSettings;
    // Declared after `dictionary`, so the monitor's windows and its own dictionary are torn down
    // before the frame's files.
    MonitorSamples monitor;
    // Last member, so it is destroyed first.
    report::QtPrintService printing;
};

namespace {

using Samples = WindowGallery::Samples;

// The frame over a scratch data folder with two users, monitoring one of them.
QWidget* MakeFrame(Samples& samples, const QDir& scratch) {
    // Initializes the gallery's shared error manager and dictionary, so it runs once per gallery;
    // Shots has a single "Main" entry.
    ErrorManager& errors = samples.errors;
    Dictionary& dictionary = samples.dictionary;
    DataFileSettings files;
    // A folder of its own: the log-in windows' sample users live in the scratch folder.
    scratch.mkpath("frame");
    files.folder = scratch.filePath("frame").toStdString();
    files.cipherKey = std::string(64, '7');
    errors.Initialize();
    dictionary.Initialize(errors, files, SampleClock());
    FileManager& users = dictionary.Access(DataFileId::Users);
    // Alice and Bob, both without passwords, are added only when opening the users file reports
    // Benign.
    if (users.EnsureFileOpen() == CompletionLevel::Benign) {
        for (const char* name : {"Alice", "Bob"}) {
            Record r = users.NewRecord();
            users.ClearAndPrime(r);
            r.SetText("U_:Name", name);
            SetNoPassword(r);
            users.StorePrimedRecordSilently(r);
        }
    }
    // `app` is set before Start, so later shots find a program even when the frame fails to start.
    samples.app = std::make_unique<Application>(dictionary, SampleClock(), samples.desktop,
                                                samples.clipboard);
    Application& app = *samples.app;
    auto* frame = new Main(app);
    if (!frame->Start()) {
        return nullptr;
    }
    // The BrowsePasswords command is given a procedure that does nothing, so the frame does not
    // run its own browse during the shots.
    frame->SetProcedure(FrameCommand::BrowsePasswords, [] {});
    // Records Alice as an open user in the program's queues before the tick below runs.
    app.queues().NoteUserOpened("Alice");
    // Delivers one timer event with the frame's tick timer id straight away, so the tick's work is
    // done before the picture rather than whenever the timer fires.
    QTimerEvent tick(frame->TickTimerId());
    QApplication::sendEvent(frame, &tick);
    // Closes any top-level window named "Splash" other than the frame, so it does not stay on the
    // screen behind the frame's picture.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != frame && w->objectName() == QLatin1String("Splash")) {
            w->close();
        }
    }
    return frame;
}

// Sample users in a data folder of the scratch directory, made on first use.
RelationManager& SampleUsers(Samples& samples, const QDir& scratch) {
    // Made on first use and kept in `samples.users`. Unlike the frame's data, this folder is the
    // scratch directory itself, and the sync and seef files sit beside it.
    if (samples.users == nullptr) {
        samples.users = std::make_unique<Dictionary>();
        Dictionary* made = samples.users.get();
        DataFileSettings settings;
        settings.folder = scratch.path().toStdString();
        settings.cipherKey = std::string(64, '7');
        settings.syncFile = settings.folder / kDefaultSyncFileName;
        settings.seefFile = settings.folder / kDefaultSeefFileName;
        made->Initialize(GlobalErrorManager(), settings, SampleClock());
        RelationManager& users = made->Relate(DataFileId::Users);
        users.OpenWithRelated();
        // Four users: the empty password of "Default User" and "bob" means no password, while
        // "ann" and "carol" get one.
        const char* names[][2] = {
            {"Default User", ""}, {"ann", "apple"}, {"bob", ""}, {"carol", "kiwi"}};
        for (const auto& [name, password] : names) {
            Record user = users.file().NewRecord();
            users.file().ClearAndPrime(user);
            user.SetText("U_:Name", name);
            // Tests for an empty string by its first character.
            if (*password == 0) {
                SetNoPassword(user);
            } else {
                SetUserPassword(user, password);
            }
            // The change stamps come from the fixed sample clock, so the forms show the same date
            // and time on every run.
            user.SetNumber("U_:LastDateChanged", SampleClock().Today());
            user.SetNumber("U_:LastTimeChanged", SampleClock().Hundredths());
            user.SetNumber("U_:PasswordSize", 12);
            user.SetText("U_:PasswordType", "Alphanumeric");
            users.file().StorePrimedRecord(user);
        }
    }
    // Every call returns the same relation, so repeated calls within one shot all work on one set
    // of users.
    return samples.users->Relate(DataFileId::Users);
}

// Looks the user up by name through `U_:KEYNAME`. The fetch's result is not checked, so the caller
// gets the record exactly as it stands after the fetch.
Record SampleUser(Samples& samples, const QDir& scratch, const char* name) {
    FileManager& users = SampleUsers(samples, scratch).file();
    Record user = users.NewRecord();
    user.SetText("U_:Name", name);
    users.FetchSilently("U_:KEYNAME", user);
    return user;
}

// Opens the user form on "bob" at sheet page `tab`. For kInsertRecord the fetched record is
// cleared and primed, so the form opens as it does for adding a new user.
QWidget* SampleUpdateUsers(Samples& samples, QWidget& caller, const QDir& scratch, int tab,
                           int request = WindowManager::kChangeRecord) {
    Record user = SampleUser(samples, scratch, "bob");
    if (request == WindowManager::kInsertRecord) {
        SampleUsers(samples, scratch).file().ClearAndPrime(user);
    }
    auto* form = new UpdateUsers(SampleUsers(samples, scratch), user, SampleClock(), &caller);
    form->SetRequest(request);
    form->Run(&caller, {});
    form->findChild<QTabWidget*>("sheet")->setCurrentIndex(tab);
    return form;
}

// A password browse of "Alice" over the frame's data folder, with a few records enciphered
// under the field cipher in use.
QWidget* MakeBrowse(Samples& samples) {
    // Needs the program made by the "Main" shot, which runs earlier in Shots.
    if (samples.app == nullptr) {
        return nullptr;
    }
    Application& app = *samples.app;
    FileManager& passwords = app.dictionary().Access(DataFileId::Passwords);
    // Filling is tried only once the passwords file opens as Benign, and `passwordsFilled` stops a
    // second browse shot from adding the rows again.
    if (!samples.passwordsFilled && passwords.EnsureFileOpen() == CompletionLevel::Benign) {
        samples.passwordsFilled = true;
        const char* rows[][4] = {{"Bank", "https://bank.example", "jsmith", "Branch 12"},
                                 {"Mail", "https://mail.example", "john.smith", ""},
                                 {"Cloud storage", "https://cloud.example", "js@example.com", ""},
                                 {"Library", "", "0012345", "Card on the fridge"}};
        for (const auto& row : rows) {
            Record r = passwords.NewRecord();
            passwords.ClearAndPrime(r);
            r.SetText("P_:User", "Alice");
            r.SetText("P_:Service", row[0]);
            r.SetText("P_:URL", row[1]);
            r.SetText("P_:Name", row[2]);
            r.SetText("P_:Notes", row[3]);
            r.SetText("P_:Password", "not shown");
            r.SetNumber("P_:LastChangeDate", SampleClock().Today() - 30);
            passwords.StorePrimedRecordSilently(r);
        }
    }
    // Set together with the clipboard text before the browse opens, so it takes them into account.
    app.autoLoginUser = 1;
    app.clipboard().SetText(QStringLiteral("Meeting notes for Tuesday"));
    BrowsePasswords* browse = OpenBrowsePasswords(app);
    // Pumps events until the browse reports a session, for at most 200 rounds; after that the
    // browse is returned whether or not it has one.
    for (int i = 0; browse != nullptr && !browse->Session() && i < 200; ++i) {
        QApplication::processEvents();
    }
    return browse;
}

// The import's field assignment for "Alice" over a small file with a header line.
QWidget* MakeImport(Samples& samples, const QDir& scratch) {
    // Needs the program made by the "Main" shot.
    if (samples.app == nullptr) {
        return nullptr;
    }
    // A header line and one data row, each ending in CRLF.
    QFile file(scratch.filePath(QStringLiteral("IMPORT.CSV")));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("\"Service\",\"Name\",\"Password\"\r\n\"Bank\",\"jsmith\",\"7#kQ2!vmP\"\r\n") <
            0) {
        return nullptr;
    }
    file.close();
    auto csv = std::make_unique<CsvFile>();
    const int64_t size = csv->OpenImport(file.fileName());
    // A zero size, or a zero result from the first ReadLine (the header line), means there is
    // nothing to assign, so no window is made.
    if (size == 0 || csv->ReadLine() == 0) {
        return nullptr;
    }
    std::vector<ImportPasswords::Column> columns;
    for (const char* field : {"Service", "Name", "Password"}) {
        // `columns.size() + 1` is read before each push, so the columns are named Field_1, Field_2
        // and Field_3, each with picture `@S1000` and tied to Service, Name and Password in turn.
        columns.push_back({QStringLiteral("Field_") + QString::number(columns.size() + 1),
                           QStringLiteral("@S1000"), QLatin1String(field)});
    }
    // A session with only the user's name set, which is as much as the import window is given
    // about Alice.
    UserSession alice;
    alice.user.SetText("U_:Name", "Alice");
    auto* window =
        new ImportPasswords(*samples.app, alice, std::move(csv), size, std::move(columns), false);
    return window->Start() ? window : nullptr;
}

// Made on first use and shared by every password-form shot, including the wizard.
SamplePasswordData& PasswordData(Samples& samples, const QDir& scratch) {
    if (samples.passwords == nullptr) {
        samples.passwords = std::make_unique<SamplePasswordData>(scratch);
    }
    return *samples.passwords;
}

// The Options window of the sample frame, on one of its tabs.
QWidget* SampleOptions(Samples& samples, int tab) {
    // The shots open tab 1, then 2 (encryption), then 4 (reports). The backup and
    // close-other-windows callbacks do nothing.
    if (samples.app == nullptr) {
        return nullptr;
    }
    Application& app = *samples.app;
    OptionsWindow* window =
        OpenOptions({.passwords = app.dictionary().Access(DataFileId::Passwords),
                     .store = app.settingsStore(),
                     .settings = app.settings(),
                     .cipherKey = app.CipherKey(),
                     .makeBackup = [] {},
                     .closeOtherWindows = [](QWidget*) {}});
    if (window != nullptr) {
        window->findChild<QTabWidget*>("sheet")->setCurrentIndex(tab);
    }
    return window;
}

// The add-password wizard, stepped forward to `page` after the buttons `clicks` were pressed.
QWidget* SampleWizard(Samples& samples, QWidget& caller, const QDir& scratch,
                      std::vector<const char*> clicks, int page) {
    // The wizard's window-handle callback always returns 0, and its result callback ignores the
    // outcome.
    SamplePasswordData& data = PasswordData(samples, scratch);
    auto* wizard =
        AddPassword(&caller, {data.services(), DesktopLauncher(), [] { return WindowHandle(0); }},
                    data.user(), [](int) {});
    // Lets the wizard finish building before buttons are pressed.
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
    }
    for (const char* name : clicks) {
        wizard->findChild<QAbstractButton*>(QLatin1String(name))->click();
    }
    auto* next = wizard->findChild<QAbstractButton*>(QStringLiteral("nextButton"));
    // Presses Next until the wizard reaches `page` or Next is disabled. The second test ends the
    // loop when a page cannot be passed, so the wizard may stop short of `page`.
    while (wizard->CurrentPage() < page && next->isEnabled()) {
        next->click();
    }
    return wizard;
}

// A message box as the program shows it, left open without waiting for an answer.
QWidget* ShowMessageBox(const MessageRequest& request) {
    // Ownership leaves the unique_ptr here. With WA_DeleteOnClose, closing the box deletes it.
    QMessageBox* box = MakeMessageBox(request, nullptr).release();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return box;
}

// What a check or a key rebuild shows while it works, part of the way through.
QWidget* ShowWorkProgress(const QString& title, const QString& text) {
    // The value is set once and nothing drives it further, so the dialog stays at a fixed point
    // part of the way through.
    QProgressDialog* window = MakeWorkProgress(title, text, nullptr).release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setValue(420);
    window->show();
    return window;
}

// The program's own data files, as File > Tools > Check Data Files reads them.
std::vector<const FileManager*> ProgramFiles(Dictionary& dictionary) {
    // One pointer per id in `kProgramFileIds`, in that order. The pointers stay valid only while
    // `dictionary` lives.
    std::vector<const FileManager*> files;
    for (const DataFileId id : kProgramFileIds) {
        files.push_back(&dictionary.Access(id));
    }
    return files;
}

// A message service that shows each message as the program would and answers OK at once, so
// that the box stays on the screen for its picture.
class ShowingMessages final : public MessageService {
  public:
    // Keeps only the most recent box, so when several messages come, `shown` ends as the last one.
    MessageButton Show(const MessageRequest& request) override {
        shown = ShowMessageBox(request);
        return MessageButton::Ok;
    }
    // No file is ever chosen, so any request for a file is answered as cancelled.
    std::optional<QString> AskFile(const FileDialogRequest&) override { return std::nullopt; }
    // Ending the program is ignored, so a message that would quit leaves the gallery running.
    void EndProgram(int) override {}

    QWidget* shown = nullptr;
};

}  // namespace

// The samples live as long as the gallery, and every lambda in Shots captures them by reference.
WindowGallery::WindowGallery() : samples_(std::make_unique<Samples>()) {}

// Ten rounds of event processing let layouts, resizes and deferred events settle before a window
// is grabbed or after one is closed.
void SettleWindows() {
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
    }
}

// Runs the shots in list order. For each one, a fresh, shown 640×480 caller acts as parent, the
// window is made and settled, and `look` is called with it, even when it is null. The window is
// then closed.
void WindowGallery::ShowEach(const QDir& scratch,
                             const std::function<void(const Shot&, QWidget*)>& look) {
    for (const Shot& shot : Shots()) {
        QWidget caller;
        caller.resize(640, 480);
        caller.show();
        QWidget* window = shot.make(caller, scratch);
        if (window != nullptr) {
            SettleWindows();
        }
        look(shot, window);
        if (window == nullptr) {
            continue;
        }
        window->close();
        // A parented window goes with `caller` when the loop body ends, and window procedures
        // delete themselves once closed. Only other top-level windows are deleted here.
        if (window->parent() == nullptr && qobject_cast<WindowManager*>(window) == nullptr) {
            delete window;  // a window procedure deletes itself once closed
        }
        SettleWindows();
    }
}

WindowGallery::~WindowGallery() = default;

// Order matters: "Main" must come before the shots that read `s.app`. The monitor shots share
// `s.monitor`, and the two MonitorEditor shots each delete the editor made before them.
std::vector<Shot> WindowGallery::Shots() {
    Samples& s = *samples_;
    return {
        {"Main", [&s](QWidget&, const QDir& scratch) { return MakeFrame(s, scratch); }},
        {"SelectDate",
         [](QWidget& caller, const QDir&) -> QWidget* {
             // The date window opens as a child of `caller`, so it is found there instead of being
             // returned.
             SelectDate(&caller, "Expiry Date", DayNumberFromDate({2026, 3, 14}), SampleClock(),
                        [](int32_t) {});
             return caller.findChild<SelectDateWindow*>();
         }},
        {"TextFileViewer",
         [](QWidget&, const QDir& scratch) -> QWidget* {
             // Twelve lines: "F" and the number, then an empty argument padded to width 8 minus
             // the number's digits, then 111 plus the number. For i=1 that is "F1", seven spaces
             // and "112"; for i=12 it is "F12", six spaces and "123".
             QFile file(scratch.filePath("KEYCODES.TXT"));
             file.open(QIODevice::WriteOnly);
             for (int i = 1; i <= 12; ++i) {
                 file.write(QStringLiteral("F%1%2%3\n")
                                .arg(i)
                                .arg(QString(), 8 - QString::number(i).size())
                                .arg(111 + i)
                                .toLatin1());
             }
             file.close();
             auto* viewer = new TextFileViewer;
             viewer->Load(file.fileName());
             viewer->resize(360, 260);
             viewer->show();
             return viewer;
         }},
        {"BrowseList",
         [](QWidget&, const QDir& scratch) -> QWidget* {
             // A window whose Start fails is not returned.
             auto* window = new SampleBrowse(scratch);
             return window->Start() ? window : nullptr;
         }},
        {"ConfirmPassword",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             // Asks for ann's password; the sample users give her "apple".
             ConfirmUserPassword(&caller, SampleUser(s, scratch, "ann"), [](int) {});
             return caller.findChild<ConfirmPassword*>();
         }},
        {"SelectUsers",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             // The chosen session is ignored; only the window is wanted.
             SelectUser(&caller, SampleUsers(s, scratch), [](std::optional<UserSession>) {});
             return caller.findChild<SelectUsers*>();
         }},
        {"BrowseUsers",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             return OpenUserSetup(&caller, SampleUsers(s, scratch), SampleClock());
         }},
        {"UpdateUsers",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             return SampleUpdateUsers(s, caller, scratch, 0);
         }},
        {"UpdateUsers-Adding",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             return SampleUpdateUsers(s, caller, scratch, 0, WindowManager::kInsertRecord);
         }},
        {"UpdateUsersPreferences",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             return SampleUpdateUsers(s, caller, scratch, 1);
         }},
        {"UpdatePasswords",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             SamplePasswordData& data = PasswordData(s, scratch);
             // The form opens for inserting, on the shared primed record and the sample user.
             return UpdatePasswords(&caller, data.services(), data.user(), data.record(),
                                    WindowManager::kInsertRecord, [](int) {});
         }},
        {"UpdatePasswords-Send",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             SamplePasswordData& data = PasswordData(s, scratch);
             auto* form = UpdatePasswords(&caller, data.services(), data.user(), data.record(),
                                          WindowManager::kInsertRecord, [](int) {});
             // Same form, opened on sheet page 3.
             form->findChild<QTabWidget*>("sheet")->setCurrentIndex(3);
             return form;
         }},
        {"GeneratePassword",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             SamplePasswordData& data = PasswordData(s, scratch);
             // Passes only the parts of the services bundle that the generator takes: words, users
             // file, settings store and clipboard.
             return GeneratePassword(
                 &caller,
                 {data.services().words, data.services().dictionary.Access(DataFileId::Users),
                  data.services().settingsStore, data.services().clipboard},
                 data.user(), data.record(), [](int) {});
         }},
        {"UpdatePasswordAdvSet",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             SamplePasswordData& data = PasswordData(s, scratch);
             // This value is written into the shared record and stays there for the shots that
             // follow.
             data.record().SetText("P_:WindowContents", "Sign in");
             auto* window = new UpdatePasswordAdvSetWindow(data.record());
             window->Run(&caller, [](int) {});
             return window;
         }},
        {"BrowsePasswords", [&s](QWidget&, const QDir&) -> QWidget* { return MakeBrowse(s); }},
        {"AddPasswordWizard",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             return SampleWizard(s, caller, scratch, {}, AddPasswordWizard::kIntroduction);
         }},
        {"AddPasswordWizard-Password",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             return SampleWizard(s, caller, scratch, {"kindAutomaticSend"},
                                 AddPasswordWizard::kPassword);
         }},
        {"AddPasswordWizard-Interaction",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             return SampleWizard(s, caller, scratch, {}, AddPasswordWizard::kInteraction);
         }},
        {"AddPasswordWizard-Send",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             return SampleWizard(s, caller, scratch, {"sendOther"}, AddPasswordWizard::kSend);
         }},
        {"DisplayAll",
         [&s](QWidget& caller, const QDir& scratch) -> QWidget* {
             SamplePasswordData& data = PasswordData(s, scratch);
             // A copy, so the fields set here do not reach the shared record that other shots use.
             Record record = data.record();
             record.SetText("P_:User", "alice");
             record.SetText("P_:Service", "Mail");
             record.SetText("P_:Name", "alice@example.com");
             record.SetText("P_:Password", "correct horse");
             record.SetText("P_:URL", "https://mail.example.com");
             record.SetText("P_:Paste", "[Name][Tab][Password][Enter]");
             record.SetText("P_:Notes", "Second factor on the phone.");
             record.SetNumber("P_:LastChangeDate", SampleClock().Today());
             record.SetNumber("P_:LastChangeTime", SampleClock().Hundredths());
             record.SetNumber("P_:SecondsToWait", 2);
             // Uses the same 64-character cipher key as the sample data folders.
             return DisplayAll(&caller, record, {std::string(64, '7'), 0});
         }},
        {"SelectKeys",
         [](QWidget& caller, const QDir& scratch) -> QWidget* {
             QFile file(scratch.filePath("KEYS.TXT"));
             file.open(QIODevice::WriteOnly);
             // Writes the program's own key-code text so SelectKeys has a file to read.
             file.write(QByteArray::fromStdString(KeyCodesText()));
             file.close();
             return SelectKeys(&caller, file.fileName());
         }},
        {"Options", [&s](QWidget&, const QDir&) -> QWidget* { return SampleOptions(s, 1); }},
        {"Options-Encryption",
         [&s](QWidget&, const QDir&) -> QWidget* { return SampleOptions(s, 2); }},
        {"Options-Reports",
         [&s](QWidget&, const QDir&) -> QWidget* { return SampleOptions(s, 4); }},
        {"ExportPasswords",
         [&s](QWidget&, const QDir&) -> QWidget* {
             // Needs the program made by the "Main" shot.
             return s.app != nullptr ? OpenExportPasswords(*s.app) : nullptr;
         }},
        {"ImportPasswords",
         [&s](QWidget&, const QDir& scratch) -> QWidget* { return MakeImport(s, scratch); }},
        {"Synchronize",
         [&s](QWidget&, const QDir&) -> QWidget* {
             return s.app != nullptr ? OpenSynchronize(s.app->dictionary()) : nullptr;
         }},
        {"EncryptFile",
         [&s](QWidget&, const QDir&) -> QWidget* {
             return s.app != nullptr ? OpenEncryptFile(s.app->dictionary(), SampleClock())
                                     : nullptr;
         }},
        {"About",
         [](QWidget&, const QDir&) -> QWidget* { return OpenAbout(QStringLiteral("1.0")); }},
        {"Splash",
         [](QWidget&, const QDir&) -> QWidget* {
             auto* splash = new Splash;
             return splash->Start() ? splash : nullptr;
         }},
        {"Countdown",
         [](QWidget&, const QDir&) -> QWidget* {
             // Runs on the fixed sample clock with a finish callback that does nothing.
             auto* countdown = new Countdown(SampleClock(), [] {});
             return countdown->Start() ? countdown : nullptr;
         }},
        {"SyncPassword",
         [](QWidget& caller, const QDir&) -> QWidget* {
             // The window is a child of `caller`, so it is found there instead of being returned.
             AskSyncPassword(&caller, [](std::optional<std::string>) {});
             return caller.findChild<SyncPassword*>();
         }},
        {"AskPicture",
         [](QWidget& caller, const QDir&) -> QWidget* {
             AskPicture(&caller, QStringLiteral("@d17"), [](QString) {});
             return caller.findChild<AskPictureWindow*>();
         }},
        {"DecryptFile",
         [&s](QWidget&, const QDir&) -> QWidget* {
             return s.app != nullptr ? OpenDecryptFile(s.app->dictionary(), SampleClock())
                                     : nullptr;
         }},
        {"MonitorOptions",
         [&s](QWidget& caller, const QDir&) -> QWidget* {
             if (s.app == nullptr) {
                 return nullptr;
             }
             // Reads and writes the frame's settings store, with the gallery's MonitorSettings as
             // its values.
             auto* options = new MonitorOptions(s.app->settingsStore(), s.monitorSettings);
             options->Run(&caller, [](int) {});
             return options;
         }},
        {"MonitorMain",
         [&s](QWidget&, const QDir& scratch) -> QWidget* {
             // The first monitor shot also fills the monitor's sample folder.
             return MakeMonitorWindow(s.monitor, scratch, SampleClock());
         }},
        {"MonitorTrayIcons", [](QWidget&, const QDir&) { return MakeMonitorTrayIcons(); }},
        {"MonitorAbout", [](QWidget&, const QDir&) -> QWidget* { return OpenMonitorAbout(); }},
        {"ReportProgress",
         [](QWidget&, const QDir&) -> QWidget* {
             // Begin receives a work step that does nothing and a finish step that closes the
             // progress window. ShowPercent then fixes the bar at 42 percent for the picture.
             const report::ReportStrings strings = report::LoadReportStrings(
                 "Do you wish to PREVIEW this Report?", "Preview", "", "");
             auto* progress = new ReportProgress(strings, true);
             progress->Begin([] {}, [progress] { progress->Finish(); });
             progress->ShowPercent(42);
             return progress;
         }},
        {"ReportPreview",
         [](QWidget&, const QDir&) -> QWidget* {
             report::ReportLayout layout = MasterReportLayout();
             layout.FindControl("title")->text = "Master Password Report for jsmith";
             report::ReportWriter writer(std::move(layout));
             writer.SetDateTime(SampleClock().Today(), SampleClock().Hundredths());
             // Prints a group header, five detail bands and a group footer, then hands the pages
             // to the preview through a shared pointer.
             writer.Print(report::BandKind::GroupHeader);
             const char* rows[][5] = {
                 {"Bank", "https://bank.example", "jsmith", "7#kQ2!vmP", "Card ending 4242"},
                 {"Cloud storage", "https://cloud.example", "js@example.com", "tulip-orbit-93",
                  "Two-factor codes are in the drawer.\nRecovery key printed in March."},
                 {"Library", "https://library.example", "0012345", "1234", ""},
                 {"Mail", "https://mail.example", "john.smith", "Wq9$e2LrTz", "Work account"},
                 {"Shop", "https://shop.example", "johnny", "s3cure-basket", ""}};
             for (const auto& row : rows) {
                 report::BandValues values;
                 values.Set("P_:Service", row[0]);
                 values.Set("P_:URL", row[1]);
                 values.Set("P_:Name", row[2]);
                 values.Set("P_:Password", row[3]);
                 values.Set("P_:Notes", QString::fromUtf8(row[4]));
                 // Every row is dated 30 days before the sample clock's today.
                 values.Set("P_:LastChangeDate", QString::number(SampleClock().Today() - 30));
                 values.Set("P_:LastChangeTime", "3600001");
                 values.Set("P_:Monitor", "1");
                 values.Set("P_:SecondsToWait", "3");
                 values.Set("P_:Paste", "[Name][Tab][Password][Enter]");
                 writer.Print(report::BandKind::Detail, values);
             }
             writer.Print(report::BandKind::GroupFooter);
             auto pages = std::make_shared<const report::ReportPages>(writer.TakePages());
             auto* preview =
                 new report::ReportPreview(pages, report::PreviewRequest{"Master Password Report"});
             preview->setAttribute(Qt::WA_DeleteOnClose);
             preview->resize(760, 640);
             preview->show();
             return preview;
         }},
        {"CustomReport",
         [](QWidget&, const QDir&) -> QWidget* {
             CustomReportDesign design;
             // A saved custom report design with four chosen controls, ordered by Level and with
             // totals on.
             design.controls = {4, 6, 7, 12};
             design.order = "Level";
             design.options.total = true;
             auto* window = new CustomReportWindow(design);
             return window->Start() ? window : nullptr;
         }},
        {"PrintSetup",
         [&s](QWidget& caller, const QDir&) -> QWidget* {
             s.printing.EditSetup(&caller);
             // The setup dialog opens as a child of `caller` and is found by its object name.
             return caller.findChild<QPrintDialog*>("PrintSetup");
         }},
        {"RecordProcessor",
         [](QWidget& caller, const QDir&) -> QWidget* {
             auto* pass = new RecordProcessor(&caller, "Exporting Passwords");
             pass->SetText("Exporting records...");
             pass->SetTotal(400);
             pass->SetBatchSize(1);
             // The counter is shared so every call of the step lambda sees the same count. Calls 1
             // to 399 return Continue and the 400th returns Finished.
             auto count = std::make_shared<int>(0);
             pass->Start(
                 [count] {
                     return ++*count < 400 ? RecordProcessor::Step::Continue
                                           : RecordProcessor::Step::Finished;
                 },
                 [](RecordProcessor::Outcome, int64_t) {});
             // With a batch size of 1, these 170 rounds of event processing leave the run part of
             // the way through.
             for (int i = 0; i < 170; ++i) {
                 QApplication::processEvents();
             }
             return pass;
         }},
        {"CheckingDataFiles",
         [&s](QWidget&, const QDir&) -> QWidget* {
             if (s.app == nullptr) {
                 return nullptr;
             }
             // The text lists the program's own data files, as the check would name them.
             return ShowWorkProgress(QStringLiteral("Checking Data Files"),
                                     CheckingText(ProgramFiles(s.app->dictionary())));
         }},
        {"RebuildingKeys",
         [&s](QWidget&, const QDir&) -> QWidget* {
             if (s.app == nullptr) {
                 return nullptr;
             }
             return ShowWorkProgress(
                 QStringLiteral("Rebuilding Keys"),
                 RebuildingText(DataFileName(s.app->dictionary().Access(DataFileId::Passwords))));
         }},
        {"CheckDataFilesResult",
         [&s](QWidget&, const QDir&) -> QWidget* {
             if (s.app == nullptr) {
                 return nullptr;
             }
             // Installed only within this lambda. CheckProgramFiles's result box stays on the
             // screen and is returned, or null when no message was shown.
             ShowingMessages messages;
             ScopedMessageService scoped(messages);
             CheckProgramFiles(s.app->dictionary());
             return messages.shown;
         }},
        {"PrintError",
         [](QWidget&, const QDir&) -> QWidget* {
             // A queue stopped at the printer, as the print system reports it.
             report::PrintJobState stopped;
             stopped.job = 3;
             stopped.printer = 5;
             stopped.printerMessage = QStringLiteral("Paused");
             return ShowMessageBox(
                 {QStringLiteral("Print Error"),
                  report::JobFailureText(QStringLiteral("Office_LaserJet"),
                                         QStringLiteral("Master Password Report for jsmith"),
                                         stopped),
                  MessageIcon::Stop, MessageButtons::Ok, MessageButton::Ok});
         }},
        {"MonitorEditor",
         [&s](QWidget&, const QDir& scratch) -> QWidget* {
             // Page 0 here and page 3 for the "-Send" shot; each call first deletes the editor
             // made before it.
             return MakeMonitorEditor(s.monitor, scratch, SampleClock(), 0);
         }},
        {"MonitorEditor-Send",
         [&s](QWidget&, const QDir& scratch) -> QWidget* {
             return MakeMonitorEditor(s.monitor, scratch, SampleClock(), 3);
         }},
        {"Help",
         [](QWidget&, const QDir&) -> QWidget* {
             // Opens the help at its frame page, then fills the search entry with "backup" and
             // presses Search, so the picture shows a search result.
             UseHelpBook(QuillockHelp());
             HelpWindow* help = ShowHelp(QStringLiteral("frame.html"));
             if (help != nullptr) {
                 help->findChild<QLineEdit*>(QStringLiteral("searchEntry"))
                     ->setText(QStringLiteral("backup"));
                 help->findChild<QPushButton*>(QStringLiteral("searchButton"))->click();
             }
             return help;
         }},
    };
}

}  // namespace ql
