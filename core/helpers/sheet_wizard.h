#pragma once

class QPushButton;
class QTabWidget;
class QWidget;

namespace ql {

// Turns a sheet into a wizard stepped through with Back, Next and OK. Tab numbers are
// the sheet's indexes (0 is the first tab). A window derives from it to check a tab
// before leaving it (ValidateTab) and to act after a step (OnBack, OnNext), and hands
// every accepted control to TakeAccepted.
class SheetWizard {
  public:
    virtual ~SheetWizard() = default;

    // In wizard mode the sheet shows no tab row and Back/Next step through it; otherwise
    // OK is shown and Back and Next are hidden. With okNextSharePlace only one of OK and
    // Next is shown at a time; with skipHidden the steps pass over hidden tabs.
    void Init(QTabWidget* sheet, QPushButton* back, QPushButton* next, bool wizardMode,
              bool validateOnNext, bool okNextSharePlace, bool skipHidden, QPushButton* ok);

    // Back, Next, or a tab chosen by any other means (which puts the current tab back).
    virtual void TakeAccepted(QWidget* control);
    // Buttons' states and defaults for the current tab; selects the current tab.
    virtual void UpdateButtons();
    virtual void OnBack() {}
    virtual void OnNext() {}
    // Non-zero keeps the wizard on the current tab (the check shows its own message).
    virtual int ValidateTab() { return 0; }

    // Steps forward; false when ValidateTab refused the current tab.
    bool Next();
    void Back();
    // Next while the wizard is active and the current tab is not the last, else OK.
    QPushButton* ActiveButton() const;

    int CurrentTab() const { return current_; }
    int FirstTab() const;
    int LastTab() const;
    bool Active() const { return active_; }

  private:
    bool IsTabShown(int index) const;
    void KeepWithinRange();

    QTabWidget* sheet_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* ok_ = nullptr;
    int current_ = 0;
    bool skipHidden_ = false;
    bool okNextSharePlace_ = false;
    bool validateOnNext_ = false;
    bool active_ = false;
};

}  // namespace ql
