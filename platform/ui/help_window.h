#pragma once

#include <QString>
#include <QStringList>

#include "platform/ui/window_manager.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;

namespace ql {

// The help window "Help": the program's help book (help.h) in a text browser, with Contents,
// Back and Forward, and a search over the book's pages whose results open the page at the
// first place found. Controls: "contentsButton", "backButton", "forwardButton",
// "searchEntry", "searchButton" (the default button), "resultsList", "pageView".
class HelpWindow : public WindowManager {
    Q_OBJECT

  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Turns to a page of the book ("options.html").
    void ShowPage(const QString& page);
    // The page shown, as "options.html".
    QString CurrentPage() const;

    // The pages of the book whose text holds every word of `text` (case-insensitive), in the
    // book's order; none for a text without words.
    static QStringList Search(const QString& text);

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;

  private:
    void RunSearch();
    void OpenResult(int row);
    void UpdateTitle();

    QPushButton* contents_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* forward_ = nullptr;
    QLineEdit* searchEntry_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QListWidget* results_ = nullptr;
    QTextBrowser* browser_ = nullptr;
    QString searched_;
};

}  // namespace ql
