/*
 * A small window that edits one list column's caption: it shows the current caption in a line edit
 * under a prompt, next to an OK button, at a given place and in a given font. Each accepted change
 * is handed to the `apply` callback, and OK also closes the window.
 */
#include "listext/header_text_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ql {

HeaderTextWindow::HeaderTextWindow(const QString& header, const QString& caption, const QFont& font,
                                   const QPoint& position,
                                   std::function<void(const QString&)> apply, QWidget* parent)
    : WindowManager(QStringLiteral("EditHeaderText"), parent),
      header_(header),
      caption_(caption),
      font_(font),
      position_(position),
      apply_(std::move(apply)) {}

int HeaderTextWindow::Initialize() {
    // The base set-up runs first; the controls are then built on this window and it is moved to
    // `position_`.
    WindowManager::Initialize();
    setFont(font_);
    // The title is cut to kMaxTitle characters, so the 13-character prefix leaves room for only
    // the first 7 characters of the column name.
    setWindowTitle((QStringLiteral("Header Text: ") + header_).left(kMaxTitle));
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("Header Text:"), this);
    entry_ = new QLineEdit(this);
    entry_->setObjectName(QStringLiteral("headerText"));
    entry_->setMaxLength(kMaxLength);
    entry_->setText(caption_);
    // Read back after setMaxLength, so a caption longer than 25 characters counts as the cut text.
    // Accepting it unchanged then calls `apply_` with nothing.
    applied_ = entry_->text();
    prompt->setBuddy(entry_);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setAutoDefault(false);
    layout->addWidget(prompt);
    layout->addWidget(entry_);
    layout->addWidget(ok);
    move(position_);
    return 0;
}

void HeaderTextWindow::Apply() {
    // Repeated accepts of the same text call `apply_` once; the callback runs only when the entry
    // differs from the caption last applied.
    if (entry_->text() != applied_) {
        applied_ = entry_->text();
        apply_(applied_);
    }
}

void HeaderTextWindow::HandleAcceptedControl(QWidget* control) {
    if (control == entry_) {
        Apply();
    } else if (control->objectName() == QLatin1String("ok")) {
        // A caption typed but not yet accepted is taken with OK.
        Apply();
        Close(kRequestCompleted);
    }
}

}  // namespace ql
