#pragma once

#include <QString>

#include "listext/list_ext_preferences.h"
#include "platform/ui/window_manager.h"

class QLabel;
class QListWidget;

namespace ql {

// The graph "Preferences" window: the order of the sixteen graph colours and the legend
// font. "&OK" takes the list's order; on every close the colours and the font are written
// to the settings file, so a reorder is kept only through OK while "&Reset" and a font
// change are kept in any case.
class PreferencesWindow : public WindowManager {
    Q_OBJECT

  public:
    explicit PreferencesWindow(QString iniFileName, QWidget* parent = nullptr);

    const ListExtPreferences& Values() const { return values_; }

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;
    int Shutdown() override;

  private:
    void FillColorList();
    void ShowSample();
    void MoveRow(int step);
    void ChangeFont();

    QString iniFileName_;
    ListExtPreferences values_;
    QListWidget* colorList_ = nullptr;
    QLabel* sample_ = nullptr;
};

}  // namespace ql
