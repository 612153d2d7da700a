#pragma once

#include <QString>
#include <functional>

#include "platform/ui/window_manager.h"

class QLineEdit;
class QPushButton;

namespace ql {

// The window "Enter Picture...": the entry "pictureEntry" (30 characters) under the prompt
// "Picture:", with "okButton" and "cancelButton". OK takes the entry when it begins with "@"
// and the program can read it (else "Invalid Picture!" is told and the entry keeps the focus);
// Cancel or closing the window answers a blank text. F1 opens the help page of the window that
// asked.
class AskPictureWindow : public WindowManager {
    Q_OBJECT

  public:
    AskPictureWindow(QString picture, QWidget* parent = nullptr);

    // The answer: the entry after OK, blank otherwise.
    const QString& Answer() const { return answer_; }

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;

  private:
    QString picture_;
    QString answer_;
    QLineEdit* entry_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Asks for a display picture, window-modal to the caller; done receives the answer (blank
// when cancelled).
void AskPicture(QWidget* caller, const QString& picture, std::function<void(QString)> done);

}  // namespace ql
