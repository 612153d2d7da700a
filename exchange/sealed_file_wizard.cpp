/*
 * Builds and drives the form shared by the sealed-file wizards. The constructor keeps the texts,
 * Initialize builds the window, sets up the tab colours and the resizer, and HandleAcceptedControl
 * routes each accepted control to the file lookup, the OK check, help or the base class.
 * Subclasses supply TakeOk and read the entries through the protected accessors. The confirmation
 * entry exists only when the texts give a confirm prompt, so ConfirmationAgrees answers false for
 * a wizard without one.
 */
#include "exchange/sealed_file_wizard.h"

#include <sodium.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/runtime/clip_right.h"
#include "platform/runtime/message_service.h"
#include "platform/ui/stored_size.h"
#include "platform/ui/window_color.h"
#include "platform/ui/window_resizer.h"

namespace ql {

SealedFileWizard::SealedFileWizard(Dictionary& dictionary, const Clock& clock,
                                   SealedFileWizardTexts texts, QWidget* parent)
    : WindowManager(texts.procedure, parent),
      dictionary_(dictionary),
      clock_(clock),
      texts_(std::move(texts)) {
    // Qt::Window makes the wizard a top-level window of its own, even when a parent is given.
    setWindowFlags(Qt::Window);
}

int SealedFileWizard::Initialize() {
    // A nonzero level from the base initialisation is passed on unchanged, and the window is not
    // built.
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    BuildWindow();
    tabColors_.Init(*this, kNoColor, kNoColor, true, false, false, kNoColor, kNoColor);
    tabColors_.Refresh();
    WindowResizer resizer;
    resizer.Init(*this, QSize(260, 130));
    // Focus starts on the file entry, the first thing the form asks for.
    file_->setFocus();
    return 0;
}

void SealedFileWizard::BuildWindow() {
    setWindowTitle(texts_.title);
    auto* layout = new QVBoxLayout(this);
    sheet_ = new QTabWidget(this);
    sheet_->setObjectName(QStringLiteral("sheet"));
    layout->addWidget(sheet_, 1);

    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    auto* form = new QGridLayout;
    auto* intro = new QLabel(texts_.introduction, page);
    intro->setObjectName(QStringLiteral("introduction"));
    intro->setWordWrap(true);
    form->addWidget(intro, 0, 0, 1, 2);

    auto* filePrompt = new QLabel(texts_.filePrompt, page);
    form->addWidget(filePrompt, 1, 0, 1, 2);
    file_ = new QLineEdit(page);
    file_->setObjectName(QStringLiteral("fileEntry"));
    // The entries are capped at their stored widths: 255 for the file name and 128 for each
    // password entry.
    LimitToStoredSize(*file_, 255);
    filePrompt->setBuddy(file_);
    lookup_ = new QPushButton(QStringLiteral("..."), page);
    lookup_->setObjectName(QStringLiteral("lookupButton"));
    lookup_->setAutoDefault(false);
    form->addWidget(file_, 2, 0);
    form->addWidget(lookup_, 2, 1);

    // A password entry shown as dots, under its prompt at the form's row.
    const auto passwordEntry = [&](const QString& promptText, const char* name, int line) {
        auto* prompt = new QLabel(promptText, page);
        form->addWidget(prompt, line, 0, 1, 2);
        auto* entry = new QLineEdit(page);
        entry->setObjectName(QLatin1String(name));
        LimitToStoredSize(*entry, 128);
        entry->setEchoMode(QLineEdit::Password);
        prompt->setBuddy(entry);
        form->addWidget(entry, line + 1, 0, 1, 2);
        return entry;
    };
    password_ = passwordEntry(texts_.passwordPrompt, "passwordEntry", 3);
    password_->setPlaceholderText(tr("Enter a password here."));

    delete_ = new QCheckBox(texts_.deleteBox, page);
    delete_->setObjectName(QStringLiteral("deleteBox"));
    delete_->setChecked(true);
    form->addWidget(delete_, 5, 0, 1, 2);
    if (!texts_.confirmPrompt.isEmpty()) {
        // The original goes only when the password is known to be the one meant: the sealed
        // copy's key comes from it, and no other password opens the copy.
        confirm_ = passwordEntry(texts_.confirmPrompt, "confirmEntry", 6);
        // Unchecking the box disables the confirmation entry, since confirming is asked only while
        // the original is to be deleted. The box starts checked, so the entry starts enabled.
        connect(delete_, &QCheckBox::toggled, confirm_, &QWidget::setEnabled);
    }
    // Row 8 lies below the last entry (rows 6 and 7 when confirming), so this stretch keeps the
    // form's rows packed at the top.
    form->setRowStretch(8, 1);
    row->addLayout(form, 1);

    auto* picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("picture"));
    // A picture resource that fails to load leaves the label empty rather than failing the build.
    if (const QPixmap image(texts_.picture); !image.isNull()) {
        picture->setPixmap(image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    picture->setAlignment(Qt::AlignTop);
    row->addWidget(picture);
    sheet_->addTab(page, tr("Introduction"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = new QPushButton(tr("&OK"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    help_ = new QPushButton(tr("Help"), this);
    help_->setObjectName(QStringLiteral("helpButton"));
    help_->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    for (QPushButton* button : {ok_, cancel, help_}) {
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // Cancel closes the window through the base class with kRequestCancelled.
    SetCloseButton(cancel, kRequestCancelled);
}

void SealedFileWizard::HandleAcceptedControl(QWidget* control) {
    if (control == lookup_) {
        TakeLookup();
    } else if (control == ok_) {
        // A name that is empty after clipping trailing blanks warns and refocuses the entry
        // instead of calling TakeOk. The window closes only when TakeOk answers true.
        if (FileText().isEmpty()) {
            Messages().Show(texts_.title, texts_.fileMissing, MessageIcon::Exclamation,
                            MessageButtons::Ok);
            file_->setFocus();
        } else if (TakeOk()) {
            Close(kRequestCompleted);
        }
    } else if (control == help_) {
        OpenHelp();
    } else if (control == sheet_) {
        // Switching tabs repaints the tab colours.
        tabColors_.Refresh();
    } else {
        WindowManager::HandleAcceptedControl(control);
    }
}

void SealedFileWizard::TakeLookup() {
    // The selector starts from the current entry; cancelling it leaves the entry unchanged.
    const std::optional<QString> chosen =
        Messages().OpenFile(texts_.selectorTitle, texts_.selectorFilter, FileText());
    if (chosen) {
        file_->setText(*chosen);
    }
}

std::filesystem::path SealedFileWizard::FileName() const {
    // The path is built from the clipped text's UTF-8 bytes.
    return std::filesystem::path(FileText().toStdString());
}

QString SealedFileWizard::FileText() const {
    return ClipRight(file_->text());
}

std::string SealedFileWizard::Password() const {
    return password_->text().toStdString();
}

bool SealedFileWizard::DeleteAfter() const {
    return delete_->isChecked();
}

bool SealedFileWizard::ConfirmationAgrees() const {
    if (confirm_ == nullptr) {
        return false;
    }
    // Lengths are compared first because sodium_memcmp compares equal-length buffers. For example,
    // "abc" against "abcd" fails on size alone, and only same-sized texts get the constant-time
    // byte comparison.
    const QByteArray password = password_->text().toUtf8();
    const QByteArray confirm = confirm_->text().toUtf8();
    return password.size() == confirm.size() &&
           sodium_memcmp(password.constData(), confirm.constData(), size_t(password.size())) == 0;
}

QWidget* SealedFileWizard::PasswordEntry() const {
    return password_;
}

// Every sealed-file failure goes through this one stop-icon message with a single OK button.
void ShowSealedFileFailure(const QString& title, const QString& text) {
    Messages().Show(title, text, MessageIcon::Stop, MessageButtons::Ok);
}

}  // namespace ql
