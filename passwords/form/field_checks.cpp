#include "passwords/form/field_checks.h"

#include <QApplication>
#include <QWidget>

namespace ql {
namespace {

bool Inside(const QWidget* widget, const QWidget* container) {
    return widget != nullptr && (widget == container || container->isAncestorOf(widget));
}

}  // namespace

FieldChecks::FieldChecks(QWidget& form, QWidget& cancel)
    : QObject(&form), form_(form), cancel_(cancel) {}

void FieldChecks::WhenLeft(QWidget* field, Check check, QWidget* passing) {
    connect(qApp, &QApplication::focusChanged, this,
            [this, field, passing, check = std::move(check)](QWidget* from, QWidget* to) {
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
    return to != nullptr && to->window() == &form_ && !Inside(to, &cancel_) &&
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
