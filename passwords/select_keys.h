#pragma once

#include <QString>

#include "core/helpers/lookup_hot_key.h"
#include "platform/ui/window_manager.h"

class QPushButton;

namespace ql {

class TextFileViewer;

// Where the key list ships: KEYCODES.TXT beside the program (written at build time from the
// send engine's key table).
QString KeyCodesPath();

// The window "List of Key Abbreviations": the lines of the key list in a fixed-pitch font
// ("viewer"), with "printButton" ("&Print..."), "searchButton" ("&Search...", from the
// highlighted line, else from the top) and "closeButton". A file that cannot be read is told
// by the viewer and keeps the window closed.
class SelectKeysWindow : public WindowManager {
    Q_OBJECT

  public:
    explicit SelectKeysWindow(QString fileName, QWidget* parent = nullptr);

    TextFileViewer* Viewer() const { return viewer_; }

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;
    bool HandleFieldEvent(QWidget* control, QEvent* event) override;
    int Shutdown() override;

  private:
    void Search();

    QString fileName_;
    TextFileViewer* viewer_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* search_ = nullptr;
    QString lastSearch_;
    LookupHotKey hotKey_;
};

// Runs the key list window-modal to the caller (the password form's "List All Keys").
// Returns the window, which deletes itself once closed.
SelectKeysWindow* SelectKeys(QWidget* caller, const QString& fileName = KeyCodesPath());

}  // namespace ql
