#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "listext/list_graph.h"
#include "platform/ui/window_manager.h"

class QLabel;
class QPushButton;

namespace ql {

// The drawing of a category graph: one bar per category in the preference colours (the
// ninth bar takes the first colour again), the value upright on its bar, the count and
// the percent under it, "Count" and "Percent" before the first bar, and the axis.
class GraphCanvas : public QWidget {
  public:
    explicit GraphCanvas(QWidget* parent = nullptr);
    void SetCategories(std::vector<GraphCategory> categories);
    void SetPreferences(const GraphPreferences& preferences);
    const std::vector<GraphCategory>& Categories() const { return categories_; }
    const GraphPreferences& Preferences() const { return preferences_; }
    // The geometry of the drawing at its present size.
    GraphGeometry Geometry() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<GraphCategory> categories_;
    GraphPreferences preferences_;
    int largest_ = 1;
};

// The graph window of one list column: its caption ("12 Categories of Field: Service"),
// its filter line ("Filter: ..."), the drawing, and the buttons OK, "Pre&ferences" and
// "&To Clipboard". The window opens maximised.
class GraphWindow : public WindowManager {
    Q_OBJECT

  public:
    // `iniFileName` holds the "ListExtPreferences" colours and font.
    GraphWindow(std::vector<GraphCategory> categories, const QString& caption,
                const QString& filterLine, const QString& iniFileName, QWidget* parent = nullptr);

    // The preferences window: it is run with a function to call once it has closed, so the
    // graph takes its new colours and font. Without one the button is not shown.
    using PreferencesRunner = std::function<void(std::function<void()> closed)>;
    void SetPreferencesRunner(PreferencesRunner runner);

    GraphCanvas* Canvas() const { return canvas_; }
    // Re-reads the preferences and redraws in them.
    void ReloadPreferences();
    // Puts an image of the window, without its buttons, on the clipboard; the buttons come
    // back a second later.
    void CopyToClipboard();

  protected:
    int Initialize() override;
    bool HandleWindowEvent(QEvent* event) override;
    bool HandleFieldEvent(QWidget* control, QEvent* event) override;
    void HandleAcceptedControl(QWidget* control) override;

  private:
    void ShowButtons(bool on);

    std::vector<GraphCategory> categories_;
    QString caption_;
    QString filterLine_;
    QString iniFileName_;
    PreferencesRunner preferences_;
    GraphCanvas* canvas_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* prefs_ = nullptr;
    QPushButton* clip_ = nullptr;
    int clipTimer_ = 0;
    bool maximised_ = false;
};

}  // namespace ql
