/*
 * Holds the month arithmetic of the date picker and the picker window itself. LayoutMonth places a
 * month on a Sunday-first 6 x 7 grid, and StepYear and StepMonth move the shown month within
 * 1801..2099, wrapping at the ends. SelectDateWindow builds its buttons in Initialize, and
 * FillMonth relabels the 42 day buttons each time shown_ changes. HandleAcceptedControl sends each
 * button press to navigation, to Pick or to cancel; both Pick and cancel set result_ and close the
 * window. SelectDate creates a window and passes its Result to the callback when the window ends.
 */
#include "core/helpers/select_date.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/runtime/clip_right.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/picture.h"

namespace ql {

MonthLayout LayoutMonth(const PickerMonth& month) {
    MonthLayout layout;
    // The remainder of the 1st's day number by 7 is used directly as its grid column.
    layout.firstButton = DayNumberFromDate({month.year, month.month, 1}) % 7;
    layout.days = DaysInMonth(month.year, month.month);
    // Ceiling of the cells in use divided by 7: a 1st in column 6 with 31 days gives (6 + 31 + 6)
    // / 7 = 6 rows, and a 1st in column 0 with 28 days gives 34 / 7 = 4 rows.
    layout.rows = (layout.firstButton + layout.days + 6) / 7;
    return layout;
}

namespace {

int WrapYear(int year) {
    const int span = kLastPickerYear - kFirstPickerYear + 1;
    // The outer "+ span, % span" keeps the result non-negative for years below the range: with a
    // span of 299, year 1800 gives (-1 % 299 + 299) % 299 = 298, which is 2099.
    return kFirstPickerYear + (((year - kFirstPickerYear) % span) + span) % span;
}

}  // namespace

PickerMonth StepYear(PickerMonth month, int delta) {
    month.year = WrapYear(month.year + delta);
    return month;
}

PickerMonth StepMonth(PickerMonth month, int delta) {
    // Months are counted as one running index. December 2099 + 1 gives 25200, whose year 2100
    // wraps to 1801 and whose remainder 0 is month 1; January 1801 - 1 gives 21611, which is year
    // 1800 (wrapping to 2099) and month 12.
    const int index = month.year * 12 + (month.month - 1) + delta;
    // January 1801 steps back to December 2099 and the reverse, as the years do.
    return {WrapYear(index / 12), index % 12 + 1};
}

SelectDateWindow::SelectDateWindow(const QString& title, int32_t date, const Clock& clock,
                                   QWidget* parent)
    : WindowManager(QStringLiteral("SelectDate"), parent),
      title_(title),
      given_(date),
      clock_(clock),
      result_(date) {}

int SelectDateWindow::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    // The wrap means a given date outside 1801..2099 opens on a wrapped year; HandleWindowEvent
    // then finds that month differs from the given date's and sets no focus.
    const CivilDate start = DateFromDayNumber(given_ != 0 ? given_ : clock_.Today());
    shown_ = {WrapYear(start.year), start.month};
    const QString title = ClipRight(title_);
    setWindowTitle(title.isEmpty() ? tr("Select Date") : title);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // With autoDefault off, no button becomes the dialog's default just by taking the focus.
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    previousYear_ = button("previousYearButton", QStringLiteral("<<"));
    previousMonth_ = button("previousMonthButton", QStringLiteral("<"));
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("monthCaption"));
    caption_->setAlignment(Qt::AlignCenter);
    nextMonth_ = button("nextMonthButton", QStringLiteral(">"));
    nextYear_ = button("nextYearButton", QStringLiteral(">>"));
    top->addWidget(previousYear_);
    top->addWidget(previousMonth_);
    top->addWidget(caption_, 1);
    top->addWidget(nextMonth_);
    top->addWidget(nextYear_);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int d = 0; d < 7; ++d) {
        auto* label = new QLabel(tr(weekdays[d]), this);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, 0, d);
    }
    for (int i = 0; i < 42; ++i) {
        // The temporary byte array holding "dayN" lives until the end of this full statement, so
        // the name pointer is still valid when the lambda sets the object name.
        days_[i] = button(QStringLiteral("day%1").arg(i + 1).toLatin1().constData(), QString());
        // Wide enough for three digits plus 16 pixels of padding.
        days_[i]->setFixedWidth(days_[i]->fontMetrics().horizontalAdvance(QStringLiteral("000")) +
                                16);
        grid->addWidget(days_[i], 1 + i / 7, i % 7);
    }
    layout->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    today_ = button("todayButton", tr("&Today"));
    cancel_ = button("cancelButton", tr("Cancel"));
    bottom->addStretch();
    bottom->addWidget(today_);
    bottom->addWidget(cancel_);
    layout->addLayout(bottom);

    FillMonth();
    return 0;
}

void SelectDateWindow::FillMonth() {
    const MonthLayout month = LayoutMonth(shown_);
    firstButton_ = month.firstButton;
    const int32_t first = DayNumberFromDate({shown_.year, shown_.month, 1});
    for (int i = 0; i < 42; ++i) {
        // With the 1st in column 3, buttons 0..2 give day numbers of 0 or less and are hidden, and
        // button 3 shows day 1.
        const int day = i - month.firstButton + 1;
        QPushButton* b = days_[i];
        if (day < 1 || day > month.days) {
            b->setText(QString());
            b->setToolTip(QString());
            b->setEnabled(false);
            b->hide();
            continue;
        }
        b->setText(QString::number(day));
        // The tooltip is the day formatted with "d17"; if Format gives no value, the tooltip is
        // blank.
        b->setToolTip(QString::fromStdString(Format(first + day - 1, "d17").value_or("")));
        b->setEnabled(true);
        b->show();
    }
    // The month's name: the long date of the 1st up to its first blank, then the year.
    const QString longDate = QString::fromStdString(Format(first, "d4").value_or(""));
    const qsizetype blank = longDate.indexOf(QLatin1Char(' '));
    // If the long date has no blank, the whole text and one blank come before the year.
    caption_->setText((blank < 0 ? longDate + QLatin1Char(' ') : longDate.left(blank + 1)) +
                      QString::number(shown_.year));
}

bool SelectDateWindow::HandleWindowEvent(QEvent* event) {
    // Focus goes to the given date's button only when the shown month is that date's month; its
    // index is firstButton_ + day - 1.
    if (event->type() == QEvent::Show && given_ != 0) {
        const CivilDate date = DateFromDayNumber(given_);
        if (date.year == shown_.year && date.month == shown_.month) {
            days_[firstButton_ + date.day - 1]->setFocus();
        }
    }
    return WindowManager::HandleWindowEvent(event);
}

void SelectDateWindow::Pick(int32_t date) {
    result_ = date;
    Close(kRequestCompleted);
}

void SelectDateWindow::HandleAcceptedControl(QWidget* control) {
    if (control == cancel_) {
        // Cancel returns the date first given.
        result_ = given_;
        Close(kRequestCancelled);
    } else if (control == today_) {
        Pick(clock_.Today());
    } else if (control == previousYear_ || control == nextYear_) {
        shown_ = StepYear(shown_, control == nextYear_ ? 1 : -1);
        FillMonth();
    } else if (control == previousMonth_ || control == nextMonth_) {
        shown_ = StepMonth(shown_, control == nextMonth_ ? 1 : -1);
        FillMonth();
    } else {
        // A button's index maps back to day i - firstButton_ + 1 of the shown month; controls that
        // are not day buttons go to the base class.
        for (int i = 0; i < 42; ++i) {
            if (control == days_[i]) {
                Pick(DayNumberFromDate({shown_.year, shown_.month, i - firstButton_ + 1}));
                return;
            }
        }
        WindowManager::HandleAcceptedControl(control);
    }
}

void SelectDate(QWidget* caller, const QString& title, int32_t date, const Clock& clock,
                std::function<void(int32_t)> done) {
    auto* window = new SelectDateWindow(title, date, clock);
    // The callback captures the window pointer and reads Result when Run reports completion,
    // whatever the close code.
    window->Run(caller, [window, done = std::move(done)](int) { done(window->Result()); });
}

}  // namespace ql
