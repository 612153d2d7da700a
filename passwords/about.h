#pragma once

#include <QString>

#include "platform/ui/window_manager.h"

class QPushButton;

namespace ql {

class RecordLauncher;

// Where users of this program write for support, and its home page.
inline constexpr char kSupportMailAddress[] = "support@quillock.example";
inline constexpr char kHomePage[] = "https://quillock.example";

// The window "About Quillock": the program's picture, "Version " and the version, and the
// buttons "mailButton" ("E-mail for support"), "homePageButton" ("Visit our home page") and
// "returnButton" ("&Return to Quillock").
class About : public WindowManager {
    Q_OBJECT

  public:
    About(QString version, RecordLauncher& launcher, QWidget* parent = nullptr);

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;

  private:
    QString version_;
    RecordLauncher& launcher_;
    QPushButton* mail_ = nullptr;
    QPushButton* homePage_ = nullptr;
};

// Help > About: starts the window as an independent window. Returns it, or nullptr when it
// could not open.
About* OpenAbout(const QString& version, RecordLauncher& launcher);

}  // namespace ql
