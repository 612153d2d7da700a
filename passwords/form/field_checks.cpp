#include "passwords/form/field_checks.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace ql {
namespace {

bool Inside(const QWidget* widget, const QWidget* container) {
    return widget != nullptr && (widget == container || container->isAncestorOf(widget));
}

}  // namespace

FieldChecks::FieldChecks(QWidget& form, QWidget& cancel)
    : QObject(&form), form_(form), cancel_(&cancel) {}

void FieldChecks::WhenLeft(QWidget* field, Check check, QWidget* passing) {
    // The form's controls go one by one while the form is destroyed, and each that had the
    // focus hands it on as it goes: a control already gone means the form is going.
    connect(
        qApp, &QApplication::focusChanged, this,
        [this, field = QPointer<QWidget>(field), passing = QPointer<QWidget>(passing),
         hasPassing = passing != nullptr, check = std::move(check)](QWidget* from, QWidget* to) {
            if (!field || !cancel_ || (hasPassing && !passing)) {
                return;
            }
            if (Inside(from, field) && !Inside(to, field) && StaysInForm(to, passing)) {
                Run(check);
            }
        });
}

void FieldChecks::Accepted(const Check& check) {
    if (StaysInForm(QApplication::focusWidget(), nullptr)) {
        Run(check);
    }
}

bool FieldChecks::StaysInForm(const QWidget* to, const QWidget* passing) const {
    return to != nullptr && cancel_ && to->window() == &form_ && !Inside(to, cancel_) &&
           (passing == nullptr || !Inside(to, passing));
}

void FieldChecks::Run(const Check& check) {
    if (running_ || !form_.isVisible()) {
        return;
    }
    running_ = true;
    check();
    running_ = false;
}

}  // namespace ql
