/*
 * Builds and runs the List Properties window over a ListExtClass. The Columns list mirrors
 * ext_.shown_ and the Fields list mirrors ext_.all_, while ext_.currentCol_ (1-based, 0 for none)
 * names the column whose settings the lower controls show. Edits to a control go straight back
 * into that column or into the list view through ColumnChanged and BoxChanged. Adding, hiding,
 * moving or resetting columns changes the ext_ column vectors and then refills both lists through
 * FillLists. The binding_ flag is raised while the code fills controls itself, so the change
 * signals this fires are not written back, and the list's selected-column mark is borrowed while
 * the window is open and put back in Shutdown.
 */
#include "listext/list_properties_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <algorithm>

#include "listext/list_ext_class.h"

namespace ql {

namespace {

// Justification codes kept in a column's hjust and fjust; index i matches the i-th radio button of
// each group and the i-th entry of kJustNames.
constexpr char kJust[] = {'L', 'C', 'R', 'D'};
constexpr const char* kJustNames[] = {"Left", "Center", "Right", "Decimal"};
constexpr int kMaxCaption = 20;
constexpr int kMaxValue = 9999;

// All spin boxes share the upper bound kMaxValue; only the lower bound differs: 0 for offsets and
// width, -kMaxValue for the box position, and 1 for box size and line height.
QSpinBox* Spin(const char* name, int minimum, const QString& tip, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(minimum, kMaxValue);
    spin->setToolTip(tip);
    return spin;
}

QCheckBox* Check(const QString& text, const char* name, const QString& tip, QWidget* parent) {
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(QLatin1String(name));
    check->setToolTip(tip);
    return check;
}

}  // namespace

ListPropertiesWindow::ListPropertiesWindow(ListExtClass& ext, QWidget* parent)
    : WindowManager(QStringLiteral("ListProperties"), parent), ext_(ext) {}

// Builds the controls, disables what the feature mask forbids, and wires the change signals. It
// then loads the view's current geometry and the column lists; binding_ guards each step that
// fills controls.
int ListPropertiesWindow::Initialize() {
    WindowManager::Initialize();
    setWindowTitle(QStringLiteral("List Properties"));
    FormatList& list = *ext_.list_;
    // Kept so that Shutdown can restore the selected column the list had before Highlight moved it
    // to the current column.
    savedHighlight_ = list.SelectedColumn();
    auto* grid = new QGridLayout(this);

    columns_ = new QListWidget(this);
    columns_->setObjectName(QStringLiteral("columnList"));
    fields_ = new QListWidget(this);
    fields_->setObjectName(QStringLiteral("fieldList"));
    // Both lists always show a scroll bar and never open a context menu; a right click instead
    // runs add or hide through HandleFieldEvent.
    for (QListWidget* l : {columns_, fields_}) {
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        l->setContextMenuPolicy(Qt::PreventContextMenu);
    }
    grid->addWidget(new QLabel(QStringLiteral("Columns"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Fields"), this), 0, 2);
    grid->addWidget(columns_, 1, 0, 6, 1);
    grid->addWidget(fields_, 1, 2, 6, 1);

    // Each button made here is stored in buttons_ under its object name, which HandleFieldEvent
    // uses to post a button for a click or key; with autoDefault off, a focused button does not
    // become the default one.
    auto button = [this](const QString& text, const char* name, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        buttons_[QLatin1String(name)] = b;
        return b;
    };
    QStyle* style = this->style();
    // The column list runs top to bottom as the list's columns run left to right: the up
    // arrow moves the column left, the down arrow right, and each tip says so.
    QPushButton* left = button({}, "moveLeft", QStringLiteral("Move Column Left"));
    left->setIcon(style->standardIcon(QStyle::SP_ArrowUp));
    QPushButton* right = button({}, "moveRight", QStringLiteral("Move Column Right"));
    right->setIcon(style->standardIcon(QStyle::SP_ArrowDown));
    QPushButton* add = button({}, "add", QStringLiteral("Add Column to display list"));
    add->setIcon(style->standardIcon(QStyle::SP_ArrowLeft));
    QPushButton* hide = button({}, "hide", QStringLiteral("Hide column from display list"));
    hide->setIcon(style->standardIcon(QStyle::SP_ArrowRight));
    grid->addWidget(left, 1, 1);
    grid->addWidget(right, 2, 1);
    grid->addWidget(add, 3, 1);
    grid->addWidget(hide, 4, 1);

    // The current column.
    auto* column = new QGroupBox(QStringLiteral("Column"), this);
    auto* c = new QGridLayout(column);
    caption_ = new QLineEdit(column);
    caption_->setObjectName(QStringLiteral("caption"));
    caption_->setMaxLength(kMaxCaption);
    caption_->setToolTip(QStringLiteral("Change Column Header Text"));
    c->addWidget(caption_, 0, 0, 1, 4);
    hoffset_ = Spin("headerOffset", 0, QStringLiteral("Change Header Offset"), column);
    foffset_ = Spin("dataOffset", 0, QStringLiteral("Change Data Field Offset"), column);
    width_ = Spin("width", 0, QStringLiteral("Change Column Width"), column);
    auto* hjust = new QGroupBox(QStringLiteral("&Header"), column);
    auto* fjust = new QGroupBox(QStringLiteral("&Field"), column);
    auto* hl = new QHBoxLayout(hjust);
    auto* fl = new QHBoxLayout(fjust);
    for (size_t i = 0; i < 4; ++i) {
        hjust_[i] = new QRadioButton(QLatin1String(kJustNames[i]), hjust);
        hjust_[i]->setObjectName(QStringLiteral("header") + QLatin1String(kJustNames[i]));
        hl->addWidget(hjust_[i]);
        fjust_[i] = new QRadioButton(QLatin1String(kJustNames[i]), fjust);
        fjust_[i]->setObjectName(QStringLiteral("field") + QLatin1String(kJustNames[i]));
        fl->addWidget(fjust_[i]);
    }
    // A label shows its "&" as a key mark only with a buddy, which the key then reaches.
    const std::pair<const char*, QSpinBox*> numbers[] = {
        {"Off&set:", hoffset_}, {"Offse&t:", foffset_}, {"&Width:", width_}};
    // Rows 1 to 3 of the group hold the three number labels and spin boxes; the header and field
    // justification groups sit beside rows 1 and 2.
    for (int row = 1; row <= 3; ++row) {
        auto* label = new QLabel(QString::fromLatin1(numbers[row - 1].first), column);
        label->setBuddy(numbers[row - 1].second);
        c->addWidget(label, row, 0);
        c->addWidget(numbers[row - 1].second, row, 1);
    }
    c->addWidget(hjust, 1, 2, 1, 2);
    c->addWidget(fjust, 2, 2, 1, 2);
    fixed_ = Check(QStringLiteral("F&ixed"), "fixed",
                   QStringLiteral("Fix all columns to the left when horizontal Scrolling"), column);
    underline_ = Check(QStringLiteral("&Underline"), "underline",
                       QStringLiteral("Underline the current column"), column);
    border_ = Check(QStringLiteral("&Border"), "border", QStringLiteral("Right hand border line"),
                    column);
    resize_ = Check(QStringLiteral("&Resize"), "resize",
                    QStringLiteral("Allow Column Resize with Mouse"), column);
    c->addWidget(fixed_, 4, 0);
    c->addWidget(underline_, 4, 1);
    c->addWidget(border_, 4, 2);
    c->addWidget(resize_, 4, 3);
    auto* colors = new QPushButton(QStringLiteral("C&olors"), column);
    colors->setObjectName(QStringLiteral("colors"));
    colors->setToolTip(QStringLiteral("Assign New Colors to Column"));
    colors->setAutoDefault(false);
    // Made outside the button lambda because its parent is the Column group, but stored in
    // buttons_ the same way.
    buttons_[QStringLiteral("colors")] = colors;
    c->addWidget(colors, 3, 3);
    grid->addWidget(column, 7, 0, 1, 3);

    // The list box.
    auto* box = new QGroupBox(QStringLiteral("List Box"), this);
    auto* b = new QGridLayout(box);
    const char* boxNames[] = {"xPos", "yPos", "boxWidth", "boxHeight", "lineHeight"};
    const QString boxLabels[] = {QStringLiteral("&X Pos:"), QStringLiteral("&Y Pos:"),
                                 QStringLiteral("Wid&th:"), QStringLiteral("H&eight:"),
                                 QStringLiteral("&LineHeight:")};
    const QString boxTips[] = {
        QStringLiteral("Move Listbox Horizontally"), QStringLiteral("Move Listbox Vertically"),
        QStringLiteral("Adjust Width of Listbox"), QStringLiteral("Adjust Height of LIstbox"),
        QStringLiteral("Adjust Line Height")};
    // Indices 0 and 1 are the position and may go negative; indices 2 to 4 are sizes, which start
    // at 1.
    for (size_t i = 0; i < box_.size(); ++i) {
        box_[i] = Spin(boxNames[i], i < 2 ? -kMaxValue : 1, boxTips[i], box);
        auto* label = new QLabel(boxLabels[i], box);
        label->setBuddy(box_[i]);
        b->addWidget(label, int(i), 0);
        b->addWidget(box_[i], int(i), 1);
        // Without a movable list box its place and size are not offered.
        if (i < 4 && !ext_.allowResize_) {
            label->hide();
            box_[i]->hide();
        }
    }
    QPushButton* font =
        button(QStringLiteral("F&ont"), "font", QStringLiteral("Assign New Font to Listbox"));
    vscroll_ = Check(QStringLiteral("&Vertical Scroll"), "vscroll",
                     QStringLiteral("Display Vertical Scroll bar"), box);
    hscroll_ = Check(QStringLiteral("Hori&zontal Scroll"), "hscroll",
                     QStringLiteral("Display Horizontal Scroll bar"), box);
    b->addWidget(font, 0, 2);
    b->addWidget(vscroll_, 1, 2);
    b->addWidget(hscroll_, 2, 2);
    grid->addWidget(box, 8, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("&Default"), "default",
                              QStringLiteral("Reset listbox back to default")));
    QPushButton* close = button(QStringLiteral("&Close"), "close", {});
    SetCloseButton(close, kRequestCompleted);
    buttons->addWidget(close);
    grid->addLayout(buttons, 9, 0, 1, 3);

    // The controls the feature mask does not permit.
    const uint32_t mask = ext_.mask_;
    // Bits 0 to 3 enable the four field justifications and bits 5 to 8 the four header
    // justifications, in kJust order; for example, a mask of 33 (bits 0 and 5) leaves only Left
    // enabled in both groups.
    for (size_t i = 0; i < 4; ++i) {
        fjust_[i]->setEnabled((mask & (1u << i)) != 0);
        hjust_[i]->setEnabled((mask & (32u << i)) != 0);
    }
    // Each other gated control has a bit of its own. A control whose bit is clear stays disabled,
    // since nothing here enables it again.
    const std::pair<QWidget*, uint32_t> gated[] = {
        {foffset_, 16},     {hoffset_, 512},      {caption_, 1024},      {width_, 2048},
        {fixed_, 65536},    {underline_, 131072}, {border_, 262144},     {resize_, 524288},
        {box_[0], 2097152}, {box_[1], 4194304},   {box_[2], 8388608},    {box_[3], 16777216},
        {font, 33554432},   {box_[4], 67108864},  {hscroll_, 134217728}, {vscroll_, 268435456}};
    for (const auto& [control, bit] : gated) {
        control->setEnabled((mask & bit) != 0);
    }

    // Each spin step shows at once.
    for (QSpinBox* spin : {hoffset_, foffset_, width_}) {
        // Spin boxes act on every value change. The caption, check boxes and radio buttons reach
        // ColumnChanged or BoxChanged through HandleAcceptedControl instead.
        connect(spin, &QSpinBox::valueChanged, this, [this, spin] { ColumnChanged(spin); });
    }
    for (QSpinBox* spin : box_) {
        connect(spin, &QSpinBox::valueChanged, this, [this] { BoxChanged(); });
    }
    // Rows are 0-based and currentCol_ is 1-based, so row 2 selects column 3. Row -1 (an emptied
    // list) is ignored, and so are changes while binding_ is set, because FillLists then does the
    // same work once.
    connect(columns_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!binding_ && row >= 0) {
            ext_.currentCol_ = row + 1;
            ReadColumn();
            Highlight();
        }
    });
    // Picking a field leaves the column choice alone; the current column is only read and
    // highlighted again.
    connect(fields_, &QListWidget::currentRowChanged, this, [this] {
        if (!binding_) {
            ext_.currentCol_ = columns_->currentRow() + 1;
            ReadColumn();
            Highlight();
        }
    });

    // The layout as it is now.
    QTableView* view = list.View();
    // binding_ keeps BoxChanged from applying these values back to the view while the spin boxes
    // are loaded.
    binding_ = true;
    const QRect g = view->geometry();
    box_[0]->setValue(g.x());
    box_[1]->setValue(g.y());
    box_[2]->setValue(g.width());
    box_[3]->setValue(g.height());
    box_[4]->setValue(view->verticalHeader()->defaultSectionSize());
    // Any policy other than always-off counts as checked; BoxChanged writes a checked box back as
    // as-needed.
    hscroll_->setChecked(view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
    vscroll_->setChecked(view->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
    binding_ = false;
    ext_.SyncColumnsFromList(true);
    // A field's icon is 1 when the list currently shows it as a column, and FillLists draws that
    // as a check mark.
    for (ListColumn& field : ext_.all_) {
        field.icon = list.ColumnOfField(field.qnos) != 0 ? 1 : 0;
    }
    ext_.currentCol_ = ext_.shown_.empty() ? 0 : 1;
    FillLists(0, 0);
    return 0;
}

// Rebuilds both lists from ext_ and selects the given rows, clamped to the last row. With an empty
// list, count()-1 is -1, so no row is selected and currentCol_ becomes 0. The row-change handlers
// are muted by binding_, so ReadColumn and Highlight run only once, at the end.
void ListPropertiesWindow::FillLists(int columnRow, int fieldRow) {
    binding_ = true;
    columns_->clear();
    for (const ListColumn& c : ext_.shown_) {
        columns_->addItem(ext_.ColumnName(c));
    }
    fields_->clear();
    const QIcon check = style()->standardIcon(QStyle::SP_DialogApplyButton);
    for (const ListColumn& f : ext_.all_) {
        auto* item = new QListWidgetItem(ext_.ColumnName(f), fields_);
        if (f.icon == 1) {
            item->setIcon(check);
        }
    }
    columns_->setCurrentRow(std::min(columnRow, columns_->count() - 1));
    fields_->setCurrentRow(std::min(fieldRow, fields_->count() - 1));
    binding_ = false;
    ext_.currentCol_ = columns_->currentRow() + 1;
    ReadColumn();
    Highlight();
}

// Copies the current column into the controls under binding_, so their change signals do not write
// the values back; with no current column the controls keep what they show.
void ListPropertiesWindow::ReadColumn() {
    const ListColumn* row = ext_.ShownRow(ext_.currentCol_);
    if (row == nullptr) {
        return;
    }
    binding_ = true;
    caption_->setText(row->header);
    hoffset_->setValue(row->hoffset);
    foffset_->setValue(row->foffset);
    width_->setValue(row->widthDlu);
    for (size_t i = 0; i < 4; ++i) {
        hjust_[i]->setChecked(row->hjust == QLatin1Char(kJust[i]));
        fjust_[i]->setChecked(row->fjust == QLatin1Char(kJust[i]));
    }
    fixed_->setChecked(row->fixed);
    underline_->setChecked(row->uline);
    border_->setChecked(row->border);
    resize_->setChecked(row->resize);
    binding_ = false;
}

// Marks the current column as the list's selected column by its seq, or clears the mark with 0
// when there is no row or the row has no col. Both the cells and the header are repainted so the
// mark shows at once.
void ListPropertiesWindow::Highlight() {
    const ListColumn* row = ext_.ShownRow(ext_.currentCol_);
    ext_.list_->SetSelectedColumn(row != nullptr && row->col != 0 ? row->seq : 0);
    ext_.list_->View()->viewport()->update();
    ext_.list_->View()->horizontalHeader()->viewport()->update();
}

// Writes one control's value into the current shown column and pushes it to the list. Header
// offset and header justification re-apply header justification, data offset and data
// justification re-apply data justification, and every other change lays out the current column
// again. Nothing happens while binding_ is set or when the column is not displayed.
void ListPropertiesWindow::ColumnChanged(QWidget* control) {
    ListColumn* row = ext_.ShownRow(ext_.currentCol_);
    if (binding_ || row == nullptr || !row->display) {
        return;
    }
    bool header = false;
    bool data = false;
    if (control == caption_) {
        row->header = caption_->text();
    } else if (control == hoffset_) {
        row->hoffset = hoffset_->value();
        header = true;
    } else if (control == foffset_) {
        row->foffset = foffset_->value();
        data = true;
    } else if (control == width_) {
        row->widthDlu = width_->value();
    } else if (control == fixed_) {
        row->fixed = fixed_->isChecked();
    } else if (control == underline_) {
        row->uline = underline_->isChecked();
    } else if (control == border_) {
        row->border = border_->isChecked();
    } else if (control == resize_) {
        row->resize = resize_->isChecked();
    } else {
        // The control is none of the named fields; if it is none of the radio buttons either,
        // nothing was changed and nothing is applied.
        for (size_t i = 0; i < 4; ++i) {
            if (control == hjust_[i]) {
                row->hjust = QLatin1Char(kJust[i]);
                header = true;
            } else if (control == fjust_[i]) {
                row->fjust = QLatin1Char(kJust[i]);
                data = true;
            }
        }
        if (!header && !data) {
            return;
        }
    }
    if (header) {
        ext_.ApplyHeaderJustification();
    } else if (data) {
        ext_.ApplyDataJustification();
    } else {
        ext_.PutLayoutOnList(ext_.currentCol_);
    }
}

// Applies all five box values and both scroll flags together, whichever control changed. Position
// and size apply only while the list box may be resized, since those controls are hidden
// otherwise. The scroll choices are also kept in defHScroll_ and defVScroll_.
void ListPropertiesWindow::BoxChanged() {
    if (binding_) {
        return;
    }
    QTableView* view = ext_.list_->View();
    if (ext_.allowResize_) {
        view->setGeometry(box_[0]->value(), box_[1]->value(), box_[2]->value(), box_[3]->value());
    }
    view->verticalHeader()->setDefaultSectionSize(box_[4]->value());
    view->setHorizontalScrollBarPolicy(hscroll_->isChecked() ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(vscroll_->isChecked() ? Qt::ScrollBarAsNeeded
                                                           : Qt::ScrollBarAlwaysOff);
    ext_.defHScroll_ = hscroll_->isChecked();
    ext_.defVScroll_ = vscroll_->isChecked();
}

// Appends the selected field as the last column, numbered one past the shown count: with three
// columns shown, the new one gets seq and col 4 and is selected at row 3. A field already shown is
// not added twice, and a width of 0 is raised to 10.
void ListPropertiesWindow::AddField() {
    const int fieldRow = fields_->currentRow();
    if (fieldRow < 0 || fieldRow >= int(ext_.all_.size())) {
        return;
    }
    ListColumn& field = ext_.all_[size_t(fieldRow)];
    for (size_t i = 0; i < ext_.shown_.size(); ++i) {
        if (ext_.shown_[i].qnos == field.qnos) {
            // Already shown: its column is selected instead.
            columns_->setCurrentRow(int(i));
            QApplication::beep();
            return;
        }
    }
    ListColumn added = field;
    added.seq = added.col = int(ext_.shown_.size()) + 1;
    if (added.widthDlu == 0) {
        added.widthDlu = 10;
    }
    added.display = true;
    // Marks the field in ext_.all_ so that the refilled Fields list shows its check mark.
    field.icon = 1;
    ext_.shown_.push_back(added);
    ext_.BuildFormat();
    FillLists(int(ext_.shown_.size()) - 1, fieldRow);
}

// At least one column always stays shown. After hiding, the same row stays selected, or the new
// last row when the last one was hidden: hiding row 2 of three leaves two columns and selects row
// 1.
void ListPropertiesWindow::HideField() {
    if (ext_.shown_.size() < 2 || columns_->currentRow() < 0) {
        return;
    }
    const int row = columns_->currentRow();
    ext_.currentCol_ = row + 1;
    ext_.HideColumn();
    FillLists(std::min(row, int(ext_.shown_.size()) - 1), fields_->currentRow());
}

void ListPropertiesWindow::MoveColumn(bool towardsEnd) {
    // As a header drag does: the sort column is remembered by its field and found again
    // where the field now stands, so the sort and its mark stay on the same column.
    ext_.SyncColumnsFromList(false);
    // The move acts on the column selected in the Columns list; the refill then selects the row
    // that currentCol_ names after the move.
    ext_.currentCol_ = columns_->currentRow() + 1;
    if (towardsEnd) {
        ext_.MoveColumnRight();
    } else {
        ext_.MoveColumnLeft();
    }
    ext_.BuildFormat();
    ext_.SyncColumnsFromList(true);
    FillLists(ext_.currentCol_ - 1, fields_->currentRow());
}

// A right click on an item in either list selects the item and posts hide (Columns) or add
// (Fields); the click is consumed even when it lands on no item. With only Alt held, Up and Down
// move the column, Left hides, Right adds, and 1 and 2 focus the Fields and Columns lists.
bool ListPropertiesWindow::HandleFieldEvent(QWidget* control, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton &&
        (control == columns_ || control == fields_)) {
        auto* list = static_cast<QListWidget*>(control);
        const QPoint at = list->viewport()->mapFromGlobal(
            static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        if (QListWidgetItem* item = list->itemAt(at); item != nullptr) {
            list->setCurrentItem(item);
            PostAccepted(
                buttons_[list == columns_ ? QStringLiteral("hide") : QStringLiteral("add")]);
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must equal Alt exactly, so a chord such as Alt+Shift+Down goes on to the
        // base handler.
        if (key->modifiers() == Qt::AltModifier) {
            switch (key->key()) {
                case Qt::Key_Down:
                    PostAccepted(buttons_[QStringLiteral("moveRight")]);
                    return true;
                case Qt::Key_Up:
                    PostAccepted(buttons_[QStringLiteral("moveLeft")]);
                    return true;
                case Qt::Key_Left:
                    PostAccepted(buttons_[QStringLiteral("hide")]);
                    return true;
                case Qt::Key_Right:
                    PostAccepted(buttons_[QStringLiteral("add")]);
                    return true;
                case Qt::Key_1:
                    fields_->setFocus();
                    return true;
                case Qt::Key_2:
                    columns_->setFocus();
                    return true;
                default:
                    break;
            }
        }
    }
    return WindowManager::HandleFieldEvent(control, event);
}

// Dispatches buttons by object name, then the box and column controls by pointer; anything else
// goes to the base window.
void ListPropertiesWindow::HandleAcceptedControl(QWidget* control) {
    const QString name = control->objectName();
    if (name == QLatin1String("add")) {
        AddField();
    } else if (name == QLatin1String("hide")) {
        HideField();
    } else if (name == QLatin1String("moveRight")) {
        MoveColumn(true);
    } else if (name == QLatin1String("moveLeft")) {
        MoveColumn(false);
    } else if (name == QLatin1String("colors")) {
        // Colours apply to the column selected in the Columns list, which becomes current by its
        // seq.
        if (const ListColumn* row = ext_.ShownRow(columns_->currentRow() + 1); row != nullptr) {
            ext_.currentCol_ = row->seq;
            ext_.RunColumnColors(this);
        }
    } else if (name == QLatin1String("font")) {
        ext_.ChooseListFont(this);
    } else if (name == QLatin1String("default")) {
        // After a reset both lists are rebuilt, and the first column and first field are selected.
        ext_.ResetToDefault();
        FillLists(0, 0);
    } else if (control == vscroll_ || control == hscroll_ ||
               std::find(box_.begin(), box_.end(), control) != box_.end()) {
        BoxChanged();
    } else if (control == caption_ || control == hoffset_ || control == foffset_ ||
               control == width_ || control == fixed_ || control == underline_ ||
               control == border_ || control == resize_ ||
               std::find(hjust_.begin(), hjust_.end(), control) != hjust_.end() ||
               std::find(fjust_.begin(), fjust_.end(), control) != fjust_.end()) {
        ColumnChanged(control);
    } else {
        WindowManager::HandleAcceptedControl(control);
    }
}

// Restores the selected column the list had when the window opened, repaints the list and gives
// focus back to the list view.
int ListPropertiesWindow::Shutdown() {
    ext_.list_->SetSelectedColumn(savedHighlight_);
    ext_.list_->View()->viewport()->update();
    ext_.list_->View()->setFocus();
    return WindowManager::Shutdown();
}

}  // namespace ql
