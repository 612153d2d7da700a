/*
 * Builds the one-number editor: a prompt, a spin box and a Close button stacked in one column, all
 * in the caller's font, placed at the given global position. The caller learns of changes only
 * through the apply callback, called on every value change. Close ends the window with
 * kRequestCompleted.
 */
#include "listext/attribute_window.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ql {

AttributeWindow::AttributeWindow(Setup setup, QWidget* parent)
    : WindowManager(QStringLiteral("EditAttribute"), parent), setup_(std::move(setup)) {}

int AttributeWindow::Initialize() {
    WindowManager::Initialize();
    setWindowTitle(setup_.title);
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(setup_.prompt, this);
    prompt->setObjectName(QStringLiteral("prompt"));
    value_ = new QSpinBox(this);
    value_->setObjectName(QStringLiteral("value"));
    // The range is widened to take in the starting value, so 12000 with the default 0..9999 is
    // shown as it is rather than clamped to 9999.
    value_->setRange(std::min(setup_.minimum, setup_.value),
                     std::max(setup_.maximum, setup_.value));
    // Set before the valueChanged connection below, so showing the starting value does not call
    // apply.
    value_->setValue(setup_.value);
    prompt->setBuddy(value_);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    SetCloseButton(close, kRequestCompleted);
    for (QWidget* control : {static_cast<QWidget*>(this), static_cast<QWidget*>(prompt),
                             static_cast<QWidget*>(value_), static_cast<QWidget*>(close)}) {
        control->setFont(setup_.font);
    }
    layout->addWidget(prompt);
    layout->addWidget(value_);
    layout->addWidget(close);
    // Each step shows at once in the calling window.
    connect(value_, &QSpinBox::valueChanged, this, [this](int value) {
        if (setup_.apply) {
            setup_.apply(value);
        }
    });
    move(setup_.position);
    return 0;
}

}  // namespace ql
