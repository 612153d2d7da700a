/*
 * Keeps a current tab index and drives a QTabWidget from it. Next and Back move current_, skipping
 * hidden tabs if asked, and clamp it between the first and last tabs. UpdateButtons then sets the
 * enabled, default and visible states of Back, Next and OK and selects the tab. TakeAccepted runs
 * a step, then the derived hook, then UpdateButtons, in that order. Init must run first, because
 * the other methods use the pointers it stores.
 */
#include "core/helpers/sheet_wizard.h"

#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

#include "core/helpers/form_controls.h"

namespace ql {

void SheetWizard::Init(QTabWidget* sheet, QPushButton* back, QPushButton* next, bool wizardMode,
                       bool validateOnNext, bool okNextSharePlace, bool skipHidden,
                       QPushButton* ok) {
    sheet_ = sheet;
    back_ = back;
    next_ = next;
    ok_ = ok;
    validateOnNext_ = validateOnNext;
    okNextSharePlace_ = okNextSharePlace;
    skipHidden_ = skipHidden;
    // FirstTab reads skipHidden_, so that flag has to be set before this call.
    current_ = FirstTab();
    active_ = wizardMode;
    if (active_) {
        SetWizardStyle(sheet_, true);
        if (okNextSharePlace_) {
            ok_->hide();
        }
    } else {
        // UpdateButtons returns at once outside wizard mode, so the buttons' visibility set here
        // stays in place.
        ok_->show();
        back_->hide();
        next_->hide();
    }
    UpdateButtons();
}

bool SheetWizard::IsTabShown(int index) const {
    return sheet_->isTabVisible(index);
}

int SheetWizard::FirstTab() const {
    if (skipHidden_) {
        for (int i = 0; i < sheet_->count(); ++i) {
            if (IsTabShown(i)) {
                return i;
            }
        }
    }
    return 0;
}

int SheetWizard::LastTab() const {
    if (skipHidden_) {
        for (int i = sheet_->count() - 1; i >= 0; --i) {
            if (IsTabShown(i)) {
                return i;
            }
        }
    }
    // With no tabs, the last tab is still 0, so the clamp range never has its low end above its
    // high end.
    return std::max(0, sheet_->count() - 1);
}

void SheetWizard::KeepWithinRange() {
    // With three tabs of which tab 2 is hidden and skipHidden set, Next from tab 1 reaches 3 and
    // is clamped back to 1.
    current_ = std::clamp(current_, FirstTab(), LastTab());
}

bool SheetWizard::Next() {
    // A refusal leaves current_ unchanged.
    if (validateOnNext_ && ValidateTab() != 0) {
        return false;
    }
    int next = current_ + 1;
    if (skipHidden_) {
        while (next < sheet_->count() && !IsTabShown(next)) {
            ++next;
        }
    }
    current_ = next;
    KeepWithinRange();
    return true;
}

void SheetWizard::Back() {
    int previous = current_ - 1;
    if (skipHidden_) {
        while (previous >= 0 && !IsTabShown(previous)) {
            --previous;
        }
    }
    current_ = previous;
    KeepWithinRange();
}

QPushButton* SheetWizard::ActiveButton() const {
    // Outside wizard mode this is always OK.
    return active_ && current_ != LastTab() ? next_ : ok_;
}

void SheetWizard::UpdateButtons() {
    if (!active_) {
        return;
    }
    // Defaults, visibility and enabling are reset on every call before the first-tab and last-tab
    // cases adjust them, so no state from the previous tab carries over.
    next_->setDefault(true);
    ok_->setDefault(false);
    if (okNextSharePlace_) {
        ok_->hide();
        next_->show();
    }
    back_->setEnabled(true);
    next_->setEnabled(true);
    if (current_ == FirstTab()) {
        back_->setEnabled(false);
    }
    if (current_ == LastTab()) {
        if (okNextSharePlace_) {
            ok_->show();
            next_->hide();
        }
        next_->setDefault(false);
        ok_->setDefault(true);
        next_->setEnabled(false);
    }
    // Selecting the tab last also restores the current tab when the user chose another one some
    // other way.
    sheet_->setCurrentIndex(current_);
}

void SheetWizard::TakeAccepted(QWidget* control) {
    if (control == back_) {
        Back();
        OnBack();
        UpdateButtons();
    } else if (control == next_) {
        // The tab's check runs once per press, so a refusal shows its message once.
        const bool moved = Next();
        OnNext();
        UpdateButtons();
        if (!moved) {
            // The button is disabled only after UpdateButtons has enabled it again; it stays
            // disabled until the next UpdateButtons.
            ActiveButton()->setEnabled(false);
        }
    } else if (control == sheet_ || (control != nullptr && sheet_->indexOf(control) >= 0)) {
        UpdateButtons();
    }
}

}  // namespace ql
