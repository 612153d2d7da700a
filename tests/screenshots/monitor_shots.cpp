/*
 * Builds the monitor program's windows for screenshots over a sample data folder under `scratch`.
 * FillMonitorFolder seeds that folder once, guarded by `samples.filled`, with one user and three
 * password records. MakeMonitorWindow starts a main window over the folder and hands it to the
 * caller. MakeMonitorEditor starts a fresh main window, clicks its Edit button and keeps the
 * window in `editorOwner`, so the next call or the MonitorSamples destructor deletes it.
 * MakeMonitorTrayIcons needs no data and lays the tray icons out in a grid.
 */
#include "monitor_shots.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "core/settings/settings_store.h"
#include "monitor/monitor_icons.h"
#include "monitor/monitor_window.h"
#include "passwords/form/update_passwords.h"
#include "platform/runtime/ini_file_manager.h"

namespace ql {

namespace {

// Initializes `samples.errors` and `samples.dictionary` over `scratch/monitor` and stores new
// records on every call, so callers run it only once per MonitorSamples.
void FillMonitorFolder(MonitorSamples& samples, const QDir& scratch, const Clock& clock) {
    ErrorManager& errors = samples.errors;
    Dictionary& dictionary = samples.dictionary;
    scratch.mkpath("monitor");
    DataFileSettings files;
    files.folder = scratch.filePath("monitor").toStdString();
    files.cipherKey = std::string(64, '7');
    errors.Initialize();
    dictionary.Initialize(errors, files, clock);
    FileManager& config = dictionary.Access(DataFileId::Configuration);
    config.Open(true);
    SettingsStore(config).PutConfigValue("20", "QL_GD");
    FileManager& users = dictionary.Access(DataFileId::Users);
    users.EnsureFileOpen();
    Record user = users.NewRecord();
    users.ClearAndPrime(user);
    user.SetText("U_:Name", "Alice");
    user.SetText("U_:Password", "Not Required");
    users.StorePrimedRecordSilently(user);
    FileManager& passwords = dictionary.Access(DataFileId::Passwords);
    passwords.EnsureFileOpen();
    struct Sample {
        const char* service;
        const char* name;
        const char* url;
        bool watched;
        int expiredDaysAgo;
    };
    // Three records, each last changed 30 days before today: Bank is unwatched and expired 12 days
    // ago, Mail is watched, and Wiki is plain.
    for (const Sample& s : {Sample{"Bank", "alice.b", "https://bank.example", false, 12},
                            Sample{"Mail", "alice", "https://mail.example", true, 0},
                            Sample{"Wiki", "alice", "https://wiki.example", false, 0}}) {
        Record r = passwords.NewRecord();
        passwords.ClearAndPrime(r);
        r.SetText("P_:User", "Alice");
        r.SetText("P_:Service", s.service);
        r.SetText("P_:Name", s.name);
        r.SetText("P_:URL", s.url);
        r.SetText("P_:Notes", s.watched ? "typed in as its log-in window opens" : "");
        // The title is the service name plus " log-in", so Mail's record looks for "Mail log-in".
        r.SetText("P_:WindowTitleToLocate", std::string(s.service) + " log-in");
        r.SetNumber("P_:Monitor", s.watched ? 1 : 0);
        r.SetNumber("P_:LastChangeDate", clock.Today() - 30);
        // A zero `expiredDaysAgo` means no expiry, so only Bank gets an expiry date; the other two
        // keep whatever ClearAndPrime left in the field.
        if (s.expiredDaysAgo != 0) {
            r.SetNumber("P_:ExpiryDate", clock.Today() - s.expiredDaysAgo);
        }
        passwords.StorePrimedRecordSilently(r);
    }
}

}  // namespace

// `data()` is null once the window has been destroyed elsewhere, and deleting null does nothing.
// This body runs before the members are destroyed, so the window goes before the dictionary it
// reads.
MonitorSamples::~MonitorSamples() {
    delete editorOwner.data();
}

// The folder is filled on the first call only. A window whose Start fails is returned as null
// without being deleted, and a started window is not tracked in `samples`.
QWidget* MakeMonitorWindow(MonitorSamples& samples, const QDir& scratch, const Clock& clock) {
    if (!samples.filled) {
        FillMonitorFolder(samples, scratch, clock);
        samples.filled = true;
    }
    auto* window = new MonitorWindow(samples.dictionary, clock, samples.desktop);
    if (!window->Start()) {
        return nullptr;
    }
    window->resize(640, 260);
    return window;
}

QWidget* MakeMonitorEditor(MonitorSamples& samples, const QDir& scratch, const Clock& clock,
                           int page) {
    // Only one editor's main window exists at a time: the previous one, and the editor parented
    // under it, is deleted before the next is built.
    delete samples.editorOwner.data();
    // qlmon keeps its windows' places in a file of its own: its editor opens as on a fresh
    // installation, not where quillock's form was left.
    for (const char* entry : {"XPos", "YPos", "Width", "Height", "Maximized"}) {
        GlobalIniManager().Put(QStringLiteral("UpdatePasswords"), QLatin1String(entry), {});
    }
    // The cast holds because MakeMonitorWindow returns either a MonitorWindow or null.
    auto* window = static_cast<MonitorWindow*>(MakeMonitorWindow(samples, scratch, clock));
    if (window == nullptr) {
        return nullptr;
    }
    // The window is recorded before the Edit click, so it is still owned even when no editor turns
    // up below.
    samples.editorOwner = window;
    window->findChild<QPushButton*>(QStringLiteral("Edit"))->click();
    // The editor is looked up as a child of the main window, so deleting `editorOwner` also
    // removes the editor.
    auto* editor = window->findChild<UpdatePasswordsWindow*>();
    if (editor != nullptr) {
        // Page 0 is the sheet's first page; the gallery's "MonitorEditor-Send" shot asks for page
        // 3.
        editor->findChild<QTabWidget*>(QStringLiteral("sheet"))->setCurrentIndex(page);
    }
    return editor;
}

// Two rows of nine 32×32 labels: column 0 holds the idle icon and columns 1 to 8 the animation
// steps. Row 0 passes `red` as false and row 1 as true. Each tooltip is the icon's name.
QWidget* MakeMonitorTrayIcons() {
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Tray icons"));
    auto* grid = new QGridLayout(window);
    for (int red = 0; red < 2; ++red) {
        const auto put = [&](int column, const QString& name) {
            auto* icon = new QLabel(window);
            icon->setPixmap(TrayIcon(name).pixmap(32, 32));
            icon->setToolTip(name);
            grid->addWidget(icon, red, column);
        };
        put(0, IdleTrayIconName(red != 0));
        for (int step = 1; step <= 8; ++step) {
            put(step, AnimationIconName(step, red != 0));
        }
    }
    window->show();
    return window;
}

}  // namespace ql
