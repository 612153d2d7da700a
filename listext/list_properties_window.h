#pragma once

#include <QString>
#include <array>
#include <map>

#include "platform/ui/window_manager.h"

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;

namespace ql {

class ListExtClass;

// The "List Properties" window: which fields the list shows and in which order, each
// column's caption, width, justification, offsets and flags, and the list box's place,
// size, line height, font and scroll bars. Every change shows in the list at once; the
// controls the list's feature mask does not permit are disabled.
class ListPropertiesWindow : public WindowManager {
    Q_OBJECT

  public:
    explicit ListPropertiesWindow(ListExtClass& ext, QWidget* parent = nullptr);

  protected:
    int Initialize() override;
    bool HandleFieldEvent(QWidget* control, QEvent* event) override;
    void HandleAcceptedControl(QWidget* control) override;
    int Shutdown() override;

  private:
    void FillLists(int columnRow, int fieldRow);
    void ReadColumn();
    void Highlight();
    void ColumnChanged(QWidget* control);
    void BoxChanged();
    void AddField();
    void HideField();
    void MoveColumn(bool towardsEnd);

    ListExtClass& ext_;
    int savedHighlight_ = 0;
    bool binding_ = false;
    QListWidget* columns_ = nullptr;
    QListWidget* fields_ = nullptr;
    QLineEdit* caption_ = nullptr;
    QSpinBox* hoffset_ = nullptr;
    QSpinBox* foffset_ = nullptr;
    QSpinBox* width_ = nullptr;
    std::array<QRadioButton*, 4> hjust_{};
    std::array<QRadioButton*, 4> fjust_{};
    QCheckBox* fixed_ = nullptr;
    QCheckBox* underline_ = nullptr;
    QCheckBox* border_ = nullptr;
    QCheckBox* resize_ = nullptr;
    std::array<QSpinBox*, 5> box_{};  // x, y, width, height, line height
    QCheckBox* vscroll_ = nullptr;
    QCheckBox* hscroll_ = nullptr;
    std::map<QString, QAbstractButton*> buttons_;
};

}  // namespace ql
