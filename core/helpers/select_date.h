#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "platform/ui/window_manager.h"

class QLabel;
class QPushButton;

namespace ql {

class Clock;

// The years the date picker shows; stepping past one end wraps to the other.
inline constexpr int kFirstPickerYear = 1801;
inline constexpr int kLastPickerYear = 2099;

struct PickerMonth {
    int year = 0;
    int month = 0;  // 1..12
    friend bool operator==(const PickerMonth&, const PickerMonth&) = default;
};

// A month on the 6 x 7 grid of day buttons (Sunday first): the index of the button of
// the 1st (0..6), the number of days and the rows in use.
struct MonthLayout {
    int firstButton = 0;
    int days = 0;
    int rows = 0;
};
MonthLayout LayoutMonth(const PickerMonth& month);

// Stepping by years or months; beyond 1801 or 2099 the year wraps to the other end.
PickerMonth StepYear(PickerMonth month, int delta);
PickerMonth StepMonth(PickerMonth month, int delta);

// The calendar window "Select Date": 42 day buttons "day1".."day42", the caption
// "monthCaption" (month name and year), "todayButton", "cancelButton",
// "previousYearButton", "previousMonthButton", "nextMonthButton", "nextYearButton".
class SelectDateWindow : public WindowManager {
    Q_OBJECT

  public:
    // date 0 opens on today's month. An empty title gives "Select Date".
    SelectDateWindow(const QString& title, int32_t date, const Clock& clock,
                     QWidget* parent = nullptr);

    // The picked date, or the date given while nothing was picked.
    int32_t Result() const { return result_; }
    PickerMonth Shown() const { return shown_; }

  protected:
    int Initialize() override;
    bool HandleWindowEvent(QEvent* event) override;
    void HandleAcceptedControl(QWidget* control) override;

  private:
    void FillMonth();
    void Pick(int32_t date);

    QString title_;
    int32_t given_;
    const Clock& clock_;
    int32_t result_;
    PickerMonth shown_;
    int firstButton_ = 0;
    QLabel* caption_ = nullptr;
    std::array<QPushButton*, 42> days_{};
    QPushButton* today_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* previousYear_ = nullptr;
    QPushButton* previousMonth_ = nullptr;
    QPushButton* nextMonth_ = nullptr;
    QPushButton* nextYear_ = nullptr;
};

// Runs the date picker window-modal to the caller; done receives the picked date, or
// the given date when the window is cancelled.
void SelectDate(QWidget* caller, const QString& title, int32_t date, const Clock& clock,
                std::function<void(int32_t)> done);

}  // namespace ql
