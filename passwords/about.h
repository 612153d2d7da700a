#pragma once

#include <QString>

#include "platform/ui/window_manager.h"

namespace ql {

// The window "About Quillock": the program's picture, "Version " and the version, and the
// button "returnButton" ("&Return to Quillock"). There is no support address or home page to
// offer, so the window offers none.
class About : public WindowManager {
    Q_OBJECT

  public:
    explicit About(QString version, QWidget* parent = nullptr);

  protected:
    int Initialize() override;

  private:
    QString version_;
};

// Help > About: starts the window as an independent window. Returns it, or nullptr when it
// could not open.
About* OpenAbout(const QString& version);

}  // namespace ql
