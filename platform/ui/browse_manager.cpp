/*
 * Binds a QTableView to a BrowseModel over a ViewManager's view and keeps the window's record
 * buffer in step with the highlighted row. Every change of the current row ends in TakeCurrent,
 * which copies the record into the buffer and emits CurrentChanged. Reordering and refreshing go
 * through Reload, which asks the model for a window either from the first record or around a
 * remembered position and then selects the row the model answers. Key presses on the list reach
 * HandleKey through the event filter; the typed locator text is kept between keys and cleared by
 * the navigation keys.
 */
#include "platform/ui/browse_manager.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "platform/runtime/message_service.h"
#include "platform/storage/data_file.h"
#include "platform/ui/window_manager.h"

namespace ql {

BrowseManager::BrowseManager(WindowManager& window, QTableView* list, ViewManager& view,
                             Record* buffer)
    : QObject(&window),
      window_(window),
      list_(list),
      view_(view),
      buffer_(buffer),
      model_(view.view(), view.file().schema(), this) {
    list_->setModel(&model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list_->verticalHeader()->hide();
    // A list row is one line: a long value is cut at the column edge, never wrapped.
    list_->setWordWrap(false);
    list_->horizontalHeader()->setStretchLastSection(true);
    // Tab leaves the list for the window's next control: a row is chosen as a whole, so
    // walking its cells would only trap a keyboard user in the list.
    list_->setTabKeyNavigation(false);
    list_->installEventFilter(this);
    // setModel gives the list a new selection model, so this connection has to come after it.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { TakeCurrent(); });
    // Reaching the top of the rows held reads the page before them.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // With ScrollPerItem the bar's value counts rows: at value 0, when 100 rows are read in
        // front, the bar moves to 100 so the same rows stay on screen.
        if (value == list_->verticalScrollBar()->minimum() && !model_.AtStart()) {
            const int added = model_.ExtendBackward();
            list_->verticalScrollBar()->setValue(value + added);
        }
    });
    connect(list_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            PressUpdateButton(change_, true);
        }
    });
    window_.AddBrowse(this);
}

void BrowseManager::SetUpdateButtons(QAbstractButton* insert, QAbstractButton* change,
                                     QAbstractButton* remove) {
    insert_ = insert;
    change_ = change;
    remove_ = remove;
}

// True whenever a button is set, pressed or not, so the key is taken; false only without a button,
// which leaves the key to the table.
bool BrowseManager::PressUpdateButton(QAbstractButton* button, bool needsRow) {
    if (button == nullptr) {
        return false;
    }
    if (button->isEnabled() && (!needsRow || HasRows())) {
        button->click();
    }
    return true;
}

void BrowseManager::AddColumn(const std::string& field, const QString& header,
                              const std::string& picture) {
    model_.AddColumn(field, header, picture);
}

bool BrowseManager::ApplySortOrder() {
    if (!view_.Apply()) {
        ReportFailure();
        return false;
    }
    // Recorded only after a successful apply, so a failed order is not taken as applied and is
    // tried again.
    appliedOrder_ = view_.CurrentOrder();
    return true;
}

bool BrowseManager::SetSortOrder(int number) {
    view_.SetOrder(number);
    return ReapplySortOrder(false);
}

bool BrowseManager::ReapplySortOrder(bool force) {
    if (!force && appliedOrder_ == view_.CurrentOrder()) {
        return true;
    }
    locator_.clear();
    // A copy is needed because the pointer refers into the model's rows, which the apply and the
    // reload replace.
    const Record* current = CurrentRecord();
    std::optional<Record> keep;
    if (current != nullptr) {
        keep = *current;
    }
    if (!ApplySortOrder()) {
        model_.Clear();
        TakeCurrent();
        return false;
    }
    if (keep) {
        // The position is taken in the new order, so the list reopens on the same record wherever
        // it now falls.
        const ViewPosition position = view_.view().PositionOf(*keep);
        return Reload(&position);
    }
    return Reload(nullptr);
}

void BrowseManager::ResetFromView(bool force) {
    // While appliedOrder_ still holds 0, as it does before the first successful apply, the order
    // is put on the view in full.
    if (appliedOrder_ == 0 || force) {
        ReapplySortOrder(true);
        return;
    }
    const Record* current = CurrentRecord();
    if (current == nullptr) {
        Reload(nullptr);
        return;
    }
    const ViewPosition position = view_.view().PositionOf(*current);
    Reload(&position);
}

// Without keep the list opens on its first record; with it, on the row LoadAt answers. Answers
// false only when the view failed; an empty list answers true.
bool BrowseManager::Reload(const ViewPosition* keep) {
    int row = 0;
    if (keep != nullptr) {
        row = model_.LoadAt(*keep);
    } else if (!model_.LoadFirst()) {
        row = -1;
    }
    if (model_.Failed()) {
        ReportFailure();
    }
    if (row < 0 || !HasRows()) {
        TakeCurrent();
        return !model_.Failed();
    }
    SelectRow(row);
    return true;
}

void BrowseManager::ReportFailure() {
    const StorageError& error = view_.view().LastError();
    // An error already shown to the user is not shown again.
    if (error.told) {
        return;
    }
    Messages().Show(QString::fromStdString(view_.file().schema().label),
                    QString::fromStdString(error.message), MessageIcon::Stop, MessageButtons::Ok);
}

int BrowseManager::CurrentRow() const {
    const QModelIndex index = list_->currentIndex();
    return index.isValid() ? index.row() : -1;
}

const Record* BrowseManager::CurrentRecord() const {
    const int row = CurrentRow();
    return row < 0 || row >= model_.rowCount() ? nullptr : &model_.RecordAt(row);
}

bool BrowseManager::SelectRow(int row) {
    if (row < 0 || row >= model_.rowCount()) {
        return false;
    }
    const QModelIndex index = model_.index(row, 0);
    list_->setCurrentIndex(index);
    list_->scrollTo(index);
    // setCurrentIndex emits currentRowChanged only when the row number changes, yet after a reload
    // the same row may hold another record, so the buffer is refreshed here too; when the row does
    // change, CurrentChanged is emitted twice.
    TakeCurrent();
    return true;
}

void BrowseManager::TakeCurrent() {
    const Record* current = CurrentRecord();
    if (buffer_ != nullptr) {
        if (current != nullptr) {
            *buffer_ = *current;
        } else {
            buffer_->Clear();
        }
    }
    emit CurrentChanged();
}

// A numeric locator field takes the text as an integer, and text that is not a number gives 0.
// Otherwise the text is upper-cased when the order component on the locator field is marked
// noCase: with UPPER(Name), typing "smi" locates "SMI". Without a locator field no component
// matches and the text is kept as typed.
FieldValue BrowseManager::LocatorValue(const QString& text) const {
    const TableSchema& schema = view_.file().schema();
    const std::string& field = view_.Order(view_.CurrentOrder()).locatorField;
    const int index = field.empty() ? -1 : schema.FieldIndex(field);
    if (index >= 0 && IsNumberType(schema.fields[size_t(index)].type)) {
        return int64_t(text.toLongLong());
    }
    // Text orders of a list compare without regard to case; the typed text is put in
    // the form the order compares.
    const std::vector<OrderPart>& order = view_.view().order();
    const auto part = std::find_if(order.begin(), order.end(), [index](const OrderPart& p) {
        return index >= 0 && p.field == size_t(index);
    });
    const bool noCase = part != order.end() && part->noCase;
    return (noCase ? text.toUpper() : text).toStdString();
}

bool BrowseManager::Locate(const QString& text) {
    // The text is stored before the search, so a locate that finds nothing still keeps it for
    // Backspace to shorten.
    locator_ = text;
    if (text.isEmpty()) {
        return Reload(nullptr);
    }
    ViewPosition position;
    // Only one value is given, so only the first component of the order positions the list.
    position.values.push_back(LocatorValue(text));
    const int row = model_.LoadAt(position);
    if (model_.Failed()) {
        ReportFailure();
        return false;
    }
    if (row < 0) {
        TakeCurrent();
        return false;
    }
    return SelectRow(row);
}

// True when the key is handled here and the table must not see it; false lets the table move the
// row itself.
bool BrowseManager::HandleKey(QKeyEvent& event) {
    const int key = event.key();
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
        (event.modifiers() & Qt::ControlModifier)) {
        // Ctrl+Tab leaves the list as Tab does (the widget takes only the plain key for
        // focus moves), instead of turning the sheet's page round the list.
        QKeyEvent plain(QEvent::KeyPress, key, event.modifiers() & Qt::ShiftModifier);
        // The new event passes this filter again without Ctrl, falls through to false and reaches
        // the table's own Tab handling; Shift is kept so Ctrl+Shift+Tab moves back.
        QCoreApplication::sendEvent(list_, &plain);
        return true;
    }
    const int row = CurrentRow();
    // Rows that fit the viewport, at least one: a 400-pixel viewport with 24-pixel rows gives 16.
    const int page = std::max(1, list_->viewport()->height() / std::max(1, list_->rowHeight(0)));
    // End and Home move through the records, not the columns, with Ctrl or without.
    if (key == Qt::Key_Home) {
        locator_.clear();
        Reload(nullptr);
        return true;
    }
    if (key == Qt::Key_End) {
        locator_.clear();
        if (model_.LoadLast()) {
            SelectRow(model_.rowCount() - 1);
        } else {
            ReportFailure();
        }
        return true;
    }
    if (key == Qt::Key_Down || key == Qt::Key_PageDown) {
        locator_.clear();
        // At row 90 of 100 with a page of 16 the move could pass the last held row, so the next
        // page is read first; false still lets the table make the move.
        if (row + page >= model_.rowCount()) {
            model_.ExtendForward();
        }
        return false;
    }
    if (key == Qt::Key_Up || key == Qt::Key_PageUp) {
        locator_.clear();
        if (row - page < 0) {
            model_.ExtendBackward();
        }
        return false;
    }
    // Only a keypad modifier is allowed, so the keypad's Enter counts as plain.
    const bool plain = !(event.modifiers() & ~Qt::KeypadModifier);
    if (plain && key == Qt::Key_Insert) {
        return PressUpdateButton(insert_, false);
    }
    if (plain && key == Qt::Key_Delete) {
        return PressUpdateButton(remove_, true);
    }
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        return PressUpdateButton(change_, true);
    }
    // With an empty locator Backspace goes on to the table.
    if (key == Qt::Key_Backspace && !locator_.isEmpty()) {
        Locate(locator_.left(locator_.size() - 1));
        return true;
    }
    const QString text = event.text();
    // Shift is allowed so capitals and shifted characters type into the locator.
    if (!text.isEmpty() && text[0].isPrint() &&
        !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        Locate(locator_ + text);
        return true;
    }
    return false;
}

bool BrowseManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        return HandleKey(*static_cast<QKeyEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ql
