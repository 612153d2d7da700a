/*
 * Shows one record's fields read-only and deciphers its password with the window's own
 * CipherManager, which works in place on the two fixed-size buffers the window owns. Initialize
 * starts the cipher, registers both buffers with it and then builds the form. While the form is
 * built, DecipheredPassword copies the stored texts into the buffers, deciphers them and wipes
 * them again. Shutdown stops the cipher and hot key before the base class shuts down, and
 * DisplayAll creates and runs the window.
 */
#include "passwords/display_all.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/cipherlib/cipher_lib.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/wipe_text.h"
#include "platform/ui/window_resizer.h"

namespace ql {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The cursor goes back to the start so that a value wider than the box shows its beginning rather
// than its end.
QLineEdit* ReadOnlyEntry(QWidget* parent, const char* name, const QString& text) {
    auto* entry = new QLineEdit(text, parent);
    entry->setObjectName(QLatin1String(name));
    entry->setReadOnly(true);
    entry->setCursorPosition(0);
    return entry;
}

// Each notes box stays between 48 and 72 pixels tall, whatever the length of its text.
QPlainTextEdit* ReadOnlyMemo(QWidget* parent, const char* name, const QString& text) {
    auto* memo = new QPlainTextEdit(text, parent);
    memo->setObjectName(QLatin1String(name));
    memo->setReadOnly(true);
    memo->setMinimumHeight(48);
    memo->setMaximumHeight(72);
    return memo;
}

}  // namespace

// cipher_ is initialised from setup_, so setup_ must stay declared before cipher_, or the library
// pointer would be read before it is moved in.
DisplayAllWindow::DisplayAllWindow(const Record& record, DisplayAllSetup setup, QWidget* parent)
    : WindowManager(QStringLiteral("DisplayAll"), parent),
      record_(record),
      setup_(std::move(setup)),
      cipher_(setup_.cipherLibrary != nullptr ? *setup_.cipherLibrary : SystemCipherLibrary()) {}

// Both buffers are wiped again at destruction, whatever DecipheredPassword left in them.
DisplayAllWindow::~DisplayAllWindow() {
    cph::SecureWipe(password_.data(), password_.size());
    cph::SecureWipe(confirmPassword_.data(), confirmPassword_.size());
}

int DisplayAllWindow::Initialize() {
    // A failure of the base class is passed on unchanged, before the cipher is touched.
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    // A cipher that cannot start shows its own message and returns 3; any nonzero result keeps the
    // window from opening.
    if (cipher_.Init(setup_.cipherKey, 1, kCipherDefaultMode) != 0) {
        Messages().Show(tr("Error"), Q(cipher_.FailureMessage()), MessageIcon::Stop,
                        MessageButtons::Ok);
        return 3;
    }
    // The cipher deciphers these buffers in place, so DecipheredPassword must fill them before it
    // calls Decrypt.
    cipher_.AddField(std::span<char, kCipherFieldSize>(password_), true);
    cipher_.AddField(std::span<char, kCipherFieldSize>(confirmPassword_), true);
    cipher_.SetMethod(setup_.encType);

    setWindowTitle(tr("Display All Information"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // A number field that is zero shows an empty box rather than a formatted zero, and a value the
    // picture cannot format also shows empty.
    auto text = [this](const char* field) { return Q(record_.Clipped(field)); };
    auto number = [this](const char* field, const std::string& picture) {
        const int64_t value = record_.Number(field);
        return value == 0 ? QString() : Q(Format(double(value), picture).value_or(""));
    };
    form->addRow(tr("User:"), ReadOnlyEntry(this, "userEntry", text("P_:User")));
    form->addRow(tr("Service:"), ReadOnlyEntry(this, "serviceEntry", text("P_:Service")));
    form->addRow(tr("Name:"), ReadOnlyEntry(this, "nameEntry", text("P_:Name")));
    // The entry keeps its own copy of the password, so the local copy is wiped as soon as the row
    // is added.
    QString password = DecipheredPassword();
    form->addRow(tr("Password:"), ReadOnlyEntry(this, "passwordEntry", password));
    WipeText(password);
    form->addRow(tr("URL:"), ReadOnlyEntry(this, "urlEntry", text("P_:URL")));
    form->addRow(tr("Window:"), ReadOnlyEntry(this, "windowEntry", text("P_:WindowTitleToLocate")));
    form->addRow(tr("Send Text:"), ReadOnlyEntry(this, "sendTextEntry", text("P_:Paste")));
    form->addRow(tr("Notes:"), ReadOnlyMemo(this, "notesEntry", Q(record_.Text("P_:Notes"))));
    form->addRow(tr("More Notes:"),
                 ReadOnlyMemo(this, "moreNotesEntry", Q(record_.Text("P_:MoreNotes"))));
    form->addRow(tr("Last Change Date:"),
                 ReadOnlyEntry(this, "lastChangeDateEntry",
                               number("P_:LastChangeDate", setup_.datePicture.toStdString())));
    form->addRow(tr("Last Change Time:"),
                 ReadOnlyEntry(this, "lastChangeTimeEntry", number("P_:LastChangeTime", "@t3")));
    // Unlike the date and time, these show their raw value, so a zero appears as "0".
    form->addRow(tr("Seconds To Wait:"),
                 ReadOnlyEntry(this, "secondsToWaitEntry",
                               QString::number(record_.Number("P_:SecondsToWait"))));
    form->addRow(tr("Repeat Interval:"),
                 ReadOnlyEntry(this, "repeatIntervalEntry",
                               QString::number(record_.Number("P_:DoNotRepeatSeconds"))));
    auto* monitor = new QCheckBox(tr("Monitor"), this);
    monitor->setObjectName(QStringLiteral("monitorCheck"));
    monitor->setToolTip(tr("Monitor for automatic send to other appli"));
    monitor->setChecked(record_.Number("P_:Monitor") != 0);
    // Shown, not edited.
    monitor->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Together with the mouse transparency, this also keeps the keyboard from toggling the box.
    monitor->setFocusPolicy(Qt::NoFocus);
    form->addRow(QString(), monitor);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(tr("&OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // OK is the default button and closes the window with the response kRequestCompleted.
    SetCloseButton(ok, kRequestCompleted);

    hotKey_.Init(*this, 116);
    WindowResizer resizer;
    resizer.Init(*this, QSize(353, 176));
    // Whatever size the resizer left, the window ends at least 460 pixels wide and as tall as its
    // layout asks.
    resize(std::max(width(), 460), std::max(height(), sizeHint().height()));
    return 0;
}

QString DisplayAllWindow::DecipheredPassword() {
    const std::string password = record_.Text("P_:Password");
    const std::string confirm = record_.Text("P_:ConfirmPassword");
    // Space padding means a stored text shorter than the buffer leaves no earlier bytes behind it;
    // a longer one is cut at kCipherFieldSize.
    password_.fill(' ');
    confirmPassword_.fill(' ');
    std::copy_n(password.begin(), std::min(password.size(), password_.size()), password_.begin());
    std::copy_n(confirm.begin(), std::min(confirm.size(), confirmPassword_.size()),
                confirmPassword_.begin());
    QString result;
    // On failure the result stays empty, so the password box shows nothing.
    if (cipher_.Decrypt(false) != 0) {
        // What a failed decipher leaves is no password; the box stays empty.
        Messages().Show(tr("Error"), Q(cipher_.FailureMessage()), MessageIcon::Stop,
                        MessageButtons::Ok);
    } else {
        // Trailing spaces and NULs are the padding and are trimmed: a buffer holding "abc" and
        // then only spaces gives "abc". A password that really ends in spaces loses those spaces
        // too.
        size_t length = password_.size();
        while (length > 0 && (password_[length - 1] == ' ' || password_[length - 1] == 0)) {
            --length;
        }
        result = QString::fromUtf8(password_.data(), qsizetype(length));
    }
    // This runs on both paths, so the buffers never hold plaintext after the call returns.
    cph::SecureWipe(password_.data(), password_.size());
    cph::SecureWipe(confirmPassword_.data(), confirmPassword_.size());
    return result;
}

// The hot key sees each event first; only events it does not take reach the base class.
bool DisplayAllWindow::HandleFieldEvent(QWidget* control, QEvent* event) {
    return hotKey_.TakeEvent(control, event) || WindowManager::HandleFieldEvent(control, event);
}

int DisplayAllWindow::Shutdown() {
    cipher_.Kill();
    hotKey_.Kill();
    return WindowManager::Shutdown();
}

// The window is parented to the caller, and an empty done handler is skipped rather than called.
DisplayAllWindow* DisplayAll(QWidget* caller, const Record& record, DisplayAllSetup setup,
                             WindowManager::DoneHandler done) {
    auto* window = new DisplayAllWindow(record, std::move(setup), caller);
    window->Run(caller, [done = std::move(done)](int response) {
        if (done) {
            done(response);
        }
    });
    return window;
}

}  // namespace ql
