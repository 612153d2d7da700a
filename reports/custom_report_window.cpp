/*
 * The custom report's design window builds four tab pages of widgets, fills them from the design
 * it was given, and on Finish reads the widgets back into design_. Fields move between the
 * available and chosen lists. Each list item carries its control number, so captions never decide
 * the result. conditions_ is a working copy kept row for row in step with conditionList_, so a
 * list row indexes the vector directly. Initialize needs BuildWindow before Fill and before
 * steps_.Init, since both use the widgets. design_ changes only when TakeFinish succeeds, so a
 * cancelled window leaves Design() as it was given.
 */
#include "reports/custom_report_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "passwords/form/date_entry.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/picture.h"
#include "platform/ui/window_resizer.h"

namespace ql {
namespace {

// Index of the Fields tab, which BuildWindow adds first; TakeFinish steps back to it when no field
// is chosen.
constexpr int kFieldsPage = 0;

// The item shows the caption but keeps the control number under Qt::UserRole; TakeFinish rebuilds
// design_.controls from that data.
QListWidgetItem* FieldItem(const CustomReportField& field) {
    auto* item = new QListWidgetItem(field.caption);
    item->setData(Qt::UserRole, field.control);
    return item;
}

// The object name is the one the window's header lists for the box.
QCheckBox* OptionBox(const QString& text, const char* name, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

// With autoDefault off, a button does not become the default button when it takes focus.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// design_ is declared before conditions_, so it is initialised first and conditions_ copies the
// moved-in member, not the moved-from parameter. Qt::Window makes it a window of its own even with
// a parent.
CustomReportWindow::CustomReportWindow(CustomReportDesign design, std::string datePicture,
                                       QWidget* parent)
    : WindowManager(QStringLiteral("Wizard:CustomReport"), parent),
      design_(std::move(design)),
      datePicture_(std::move(datePicture)),
      conditions_(design_.conditions) {
    setWindowFlags(Qt::Window);
}

// A nonzero level from the base is returned as is and nothing is built. The page and button
// pointers must exist before steps_.Init receives them.
int CustomReportWindow::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    BuildWindow();
    Fill();
    steps_.Init(sheet_, back_, next_, true, false, false, false, finish_);
    WindowResizer resizer;
    resizer.Init(*this, QSize(300, 170));
    available_->setFocus();
    return 0;
}

// The order of addTab fixes the page indices: Fields 0, Order 1, Options 2, Conditions 3.
// kFieldsPage relies on Fields coming first.
void CustomReportWindow::BuildWindow() {
    setWindowTitle(tr("Custom Report"));
    auto* layout = new QVBoxLayout(this);
    sheet_ = new QTabWidget(this);
    sheet_->setObjectName(QStringLiteral("sheet"));
    sheet_->addTab(BuildFieldsPage(), tr("Fields"));
    sheet_->addTab(BuildOrderPage(), tr("Order"));
    sheet_->addTab(BuildOptionsPage(), tr("Options"));
    sheet_->addTab(BuildConditionsPage(), tr("Conditions"));
    layout->addWidget(sheet_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    back_ = Button(tr("< &Back"), "backButton", this);
    next_ = Button(tr("&Next >"), "nextButton", this);
    finish_ = Button(tr("&Finish"), "finishButton", this);
    auto* cancel = Button(tr("Cancel"), "cancelButton", this);
    help_ = Button(tr("Help"), "helpButton", this);
    help_->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    for (QPushButton* button : {back_, next_, finish_, cancel, help_}) {
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    SetCloseButton(cancel, kRequestCancelled);
}

// The lists are created empty here; Fill puts the fields in them.
QWidget* CustomReportWindow::BuildFieldsPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* intro =
        new QLabel(tr("Choose the fields to print, in the order they go across the page."), page);
    intro->setWordWrap(true);
    grid->addWidget(intro, 0, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Fields:"), page), 1, 0);
    grid->addWidget(new QLabel(tr("On the report:"), page), 1, 2);
    available_ = new QListWidget(page);
    available_->setObjectName(QStringLiteral("availableList"));
    chosen_ = new QListWidget(page);
    chosen_->setObjectName(QStringLiteral("chosenList"));
    auto* moves = new QVBoxLayout;
    add_ = Button(tr("&Add >"), "addButton", page);
    remove_ = Button(tr("< &Remove"), "removeButton", page);
    up_ = Button(tr("&Up"), "upButton", page);
    down_ = Button(tr("&Down"), "downButton", page);
    moves->addStretch(1);
    for (QPushButton* button : {add_, remove_, up_, down_}) {
        moves->addWidget(button);
    }
    moves->addStretch(1);
    grid->addWidget(available_, 2, 0);
    grid->addLayout(moves, 2, 1);
    grid->addWidget(chosen_, 2, 2);
    return page;
}

// Row 0 is "(File order)", so row r > 0 stands for CustomReportOrders()[r - 1]; Fill and
// TakeFinish both use this offset of one.
QWidget* CustomReportWindow::BuildOrderPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(tr("Print the records in this order:"), page));
    order_ = new QListWidget(page);
    order_->setObjectName(QStringLiteral("orderList"));
    order_->addItem(tr("(File order)"));
    for (const CustomReportOrder& order : CustomReportOrders()) {
        order_->addItem(order.name);
    }
    layout->addWidget(order_, 1);
    return page;
}

// The check boxes take their states from the given design here, not in Fill.
QWidget* CustomReportWindow::BuildOptionsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    const CustomReportOptions& o = design_.options;
    head_ = OptionBox(tr("Column &headings in the page header"), "headBox", o.head, page);
    foot_ = OptionBox(tr("Report &date in the page footer"), "footBox", o.foot, page);
    page_ = OptionBox(tr("&Page numbers in the page footer"), "pageBox", o.page, page);
    total_ = OptionBox(tr("&Totals of the number fields at the end"), "totalBox", o.total, page);
    suppress_ = OptionBox(tr("&Suppress values that repeat the one above"), "suppressBox",
                          o.suppress, page);
    for (QCheckBox* box : {head_, foot_, page_, total_, suppress_}) {
        layout->addWidget(box);
    }
    layout->addStretch(1);
    return page;
}

// The field drop-down carries each field's control number as item data, which ShowComparisons and
// AddCondition look up.
QWidget* CustomReportWindow::BuildConditionsPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* intro = new QLabel(
        tr("Print only the records that meet all of these conditions (none: every record)."), page);
    intro->setWordWrap(true);
    grid->addWidget(intro, 0, 0, 1, 4);
    conditionList_ = new QListWidget(page);
    conditionList_->setObjectName(QStringLiteral("conditionList"));
    grid->addWidget(conditionList_, 1, 0, 1, 3);
    removeCondition_ = Button(tr("Remo&ve"), "removeConditionButton", page);
    grid->addWidget(removeCondition_, 1, 3, Qt::AlignTop);
    conditionField_ = new QComboBox(page);
    conditionField_->setObjectName(QStringLiteral("conditionField"));
    for (const CustomReportField* field : ConditionFields()) {
        conditionField_->addItem(field->caption, field->control);
    }
    comparison_ = new QComboBox(page);
    comparison_->setObjectName(QStringLiteral("conditionComparison"));
    conditionValue_ = new QLineEdit(page);
    conditionValue_->setObjectName(QStringLiteral("conditionValue"));
    addCondition_ = Button(tr("Add &Condition"), "addConditionButton", page);
    grid->addWidget(conditionField_, 2, 0);
    grid->addWidget(comparison_, 2, 1);
    grid->addWidget(conditionValue_, 2, 2);
    grid->addWidget(addCondition_, 2, 3);
    // The first addItem already selected row 0 before this connection existed, so the comparisons
    // are filled once by hand below.
    connect(conditionField_, &QComboBox::currentIndexChanged, this, [this] { ShowComparisons(); });
    ShowComparisons();
    // Rows are added in the order of conditions_, so row i describes conditions_[i].
    for (const CustomReportCondition& condition : conditions_) {
        conditionList_->addItem(Describe(condition));
    }
    conditionList_->setCurrentRow(0);
    return page;
}

// Clearing the value on each field change keeps a value typed for one kind of field from being
// added under another.
void CustomReportWindow::ShowComparisons() {
    const CustomReportField* field = CustomReportFieldOf(conditionField_->currentData().toInt());
    comparison_->clear();
    conditionValue_->clear();
    if (field == nullptr) {
        return;
    }
    comparison_->addItems(ComparisonsFor(*field));
    const CustomReportValueKind kind = ValueKindOf(*field);
    conditionValue_->setPlaceholderText(
        kind == CustomReportValueKind::Date ? DateEntryForm(datePicture_) : QString());
}

// "P_:Level", "at least", "3" reads "Level at least 3". A date is shown through the window's date
// picture and a time through the field's own picture; when Format gives nothing, the stored text
// is shown. Text is quoted. An unknown field gives an empty row, which still keeps rows aligned
// with conditions_.
QString CustomReportWindow::Describe(const CustomReportCondition& condition) const {
    const CustomReportField* field = CustomReportFieldNamed(condition.field);
    if (field == nullptr) {
        return {};
    }
    QString value = condition.value;
    const CustomReportValueKind kind = ValueKindOf(*field);
    if (kind == CustomReportValueKind::Date || kind == CustomReportValueKind::Time) {
        const std::string& picture =
            kind == CustomReportValueKind::Date ? datePicture_ : field->picture;
        value = QString::fromStdString(
            Format(condition.value.toStdString(), picture).value_or(value.toStdString()));
    } else if (kind == CustomReportValueKind::Text) {
        value = '"' + value + '"';
    }
    return field->caption + ' ' + condition.comparison + ' ' + value;
}

// Each kind checks the typed text and turns it into the stored form; a failure leaves value empty,
// and the note then names the expected form.
void CustomReportWindow::AddCondition() {
    const CustomReportField* field = CustomReportFieldOf(conditionField_->currentData().toInt());
    if (field == nullptr || comparison_->currentIndex() < 0) {
        return;
    }
    const QString typed = conditionValue_->text();
    // Text keeps the entry exactly as typed, untrimmed and possibly empty.
    std::optional<std::string> value = typed.toStdString();
    QString form;
    switch (ValueKindOf(*field)) {
        case CustomReportValueKind::Text:
            break;
        case CustomReportValueKind::Number: {
            bool number = false;
            typed.trimmed().toDouble(&number);
            // The stored number is the trimmed text, so " 3 " is kept as "3".
            value = number ? std::optional(typed.trimmed().toStdString()) : std::nullopt;
            form = tr("a number");
            break;
        }
        case CustomReportValueKind::Date:
            form = tr("a date as %1").arg(DateEntryForm(datePicture_));
            // A blank entry or one not in the date picture is refused; otherwise Deformat turns it
            // into the stored day number.
            if (typed.trimmed().isEmpty() || !IsDateOfPicture(typed.trimmed(), datePicture_)) {
                value.reset();
            } else {
                value = Deformat(typed.trimmed().toStdString(), datePicture_);
            }
            break;
        case CustomReportValueKind::Time:
            form = tr("a time");
            // A blank time is refused; otherwise its stored value is whatever Deformat makes of it
            // through the field's picture.
            value = typed.trimmed().isEmpty()
                        ? std::nullopt
                        : Deformat(typed.trimmed().toStdString(), field->picture);
            break;
    }
    // The typed text stays in the entry and focus returns to it, so the user can correct it.
    if (!value) {
        Messages().Show(tr("Custom Report"), tr("Type %1 for %2.").arg(form, field->caption),
                        MessageIcon::Exclamation, MessageButtons::Ok);
        conditionValue_->setFocus();
        return;
    }
    conditionValue_->clear();
    // Appending to both conditions_ and the list keeps row i describing conditions_[i].
    conditions_.push_back(
        {field->name, comparison_->currentText(), QString::fromStdString(*value)});
    conditionList_->addItem(Describe(conditions_.back()));
    conditionList_->setCurrentRow(conditionList_->count() - 1);
}

// The current row indexes conditions_ directly, because both are kept in the same order.
void CustomReportWindow::RemoveCondition() {
    const int row = conditionList_->currentRow();
    if (row < 0) {
        return;
    }
    conditions_.erase(conditions_.begin() + row);
    // takeItem hands the item back to the caller, so it is deleted here.
    delete conditionList_->takeItem(row);
}

void CustomReportWindow::Fill() {
    // The fields not chosen are offered by caption.
    std::vector<const CustomReportField*> fields;
    for (const CustomReportField& field : CustomReportFields()) {
        fields.push_back(&field);
    }
    // The fields are sorted by caption without regard to case, e.g. "Level" before "name" before
    // "Service".
    std::ranges::sort(fields, [](const CustomReportField* a, const CustomReportField* b) {
        return a->caption.compare(b->caption, Qt::CaseInsensitive) < 0;
    });
    for (const CustomReportField* field : fields) {
        // Only fields not already on the report are offered.
        if (std::ranges::find(design_.controls, field->control) == design_.controls.end()) {
            available_->addItem(FieldItem(*field));
        }
    }
    for (int control : design_.controls) {
        // A control with no field is dropped, so it will be missing from the design that Finish
        // writes.
        if (const CustomReportField* field = CustomReportFieldOf(control)) {
            chosen_->addItem(FieldItem(*field));
        }
    }
    available_->setCurrentRow(0);
    chosen_->setCurrentRow(0);
    const CustomReportOrder* order = CustomReportOrderNamed(design_.order);
    // The order's index in CustomReportOrders() plus one for the "(File order)" row; e.g. the
    // third order gives row 3. A blank or unknown name selects row 0.
    order_->setCurrentRow(order == nullptr ? 0 : int(order - CustomReportOrders().data()) + 1);
}

// A list arrives here as the control when it is double-clicked, so a double click moves its
// current field across just as the buttons do. Any other control goes to the base class.
void CustomReportWindow::HandleAcceptedControl(QWidget* control) {
    if (control == add_ || control == available_) {
        MoveChosen(available_, chosen_);
    } else if (control == remove_ || control == chosen_) {
        MoveChosen(chosen_, available_);
    } else if (control == up_) {
        Shift(-1);
    } else if (control == down_) {
        Shift(1);
    } else if (control == addCondition_) {
        AddCondition();
    } else if (control == removeCondition_) {
        RemoveCondition();
    } else if (control == back_ || control == next_ || control == sheet_) {
        steps_.TakeAccepted(control);
    } else if (control == finish_) {
        if (TakeFinish()) {
            Close(kRequestCompleted);
        }
    } else if (control == help_) {
        OpenHelp();
    } else {
        WindowManager::HandleAcceptedControl(control);
    }
}

void CustomReportWindow::MoveChosen(QListWidget* from, QListWidget* to) {
    const int row = from->currentRow();
    if (row < 0) {
        return;
    }
    QListWidgetItem* item = from->takeItem(row);
    // A field going back is inserted before the first caption that does not sort below it, keeping
    // the offered list in caption order; a chosen field goes to the end.
    if (to == available_) {
        // Back among the offered fields in caption order.
        int at = 0;
        while (at < to->count() &&
               to->item(at)->text().compare(item->text(), Qt::CaseInsensitive) < 0) {
            ++at;
        }
        to->insertItem(at, item);
    } else {
        to->addItem(item);
    }
    to->setCurrentItem(item);
    // The selection stays at the same row or moves to the new last one; e.g. taking row 2 of three
    // leaves row 1 selected, and an emptied list gets -1.
    from->setCurrentRow(std::min(row, from->count() - 1));
}

void CustomReportWindow::Shift(int by) {
    const int row = chosen_->currentRow();
    const int to = row + by;
    // Up on the first row, down on the last, or no selection does nothing.
    if (row < 0 || to < 0 || to >= chosen_->count()) {
        return;
    }
    QListWidgetItem* item = chosen_->takeItem(row);
    chosen_->insertItem(to, item);
    chosen_->setCurrentRow(to);
}

bool CustomReportWindow::TakeFinish() {
    // With nothing chosen, the wizard steps back page by page until the Fields tab is current,
    // then its buttons are refreshed.
    if (chosen_->count() == 0) {
        Messages().Show(tr("Custom Report"), tr("Choose at least one field for the report."),
                        MessageIcon::Exclamation, MessageButtons::Ok);
        while (steps_.CurrentTab() > kFieldsPage) {
            steps_.Back();
        }
        steps_.UpdateButtons();
        available_->setFocus();
        return false;
    }
    design_.controls.clear();
    for (int row = 0; row < chosen_->count(); ++row) {
        design_.controls.push_back(chosen_->item(row)->data(Qt::UserRole).toInt());
    }
    // Row 0 or no selection (-1) gives the file's own order; row r gives the (r - 1)th order.
    const int order = order_->currentRow();
    design_.order = order > 0 ? CustomReportOrders()[size_t(order - 1)].name : QString();
    design_.options = {head_->isChecked(), foot_->isChecked(), page_->isChecked(),
                       total_->isChecked(), suppress_->isChecked()};
    // The working conditions become the design's only when Finish succeeds.
    design_.conditions = conditions_;
    return true;
}

}  // namespace ql
