#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <vector>

class QWidget;
class QTabWidget;

namespace ql {

// Colours the tabs of a window's sheets so that the selected tab stands out, and with
// include-children the controls on each tab page as well. Colours are stored colour
// values (window_color.h); kNoColor leaves the toolkit's colour.
class TabColorClass {
  public:
    void Init(QWidget& window, int32_t selectedTabColor, int32_t selectedTextColor,
              bool boldSelected, bool includeChildren, bool noWizard, int32_t unselectedTextColor,
              int32_t unselectedTabColor);
    // Recolours every tab by whether it is its sheet's selected tab.
    void Refresh();
    void Kill();

    // The style sheet that gives a sheet's tab row its fill and weight: the selected tab
    // bold (weight 700) when asked, the others normal (400); other font styles are kept.
    QString TabRowStyle() const;

  private:
    struct Child {
        QWidget* control;
        QWidget* page;
        QTabWidget* sheet;
    };

    void ColorChild(const Child& child, bool selected);

    QWidget* window_ = nullptr;
    std::vector<QTabWidget*> sheets_;
    std::vector<Child> children_;
    QColor selectedTab_, selectedText_, unselectedTab_, unselectedText_;
    bool boldSelected_ = false;
    bool includeChildren_ = false;
    bool noWizard_ = false;
};

}  // namespace ql
