#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <string>

#include "platform/ui/browse_model.h"
#include "platform/ui/view_manager.h"

class QAbstractButton;
class QKeyEvent;
class QTableView;

namespace ql {

class WindowManager;

// One list of a window over a ViewManager: fills the list from the view in the current
// sort order a page at a time, keeps the highlighted row in the window's record buffer,
// types ahead on the order's locator field, and refreshes keeping its place.
// Keys on the list: Up/Down/PageUp/PageDown move and read more pages as needed,
// Home and End (with Ctrl or without) go to the first and last record, typed text locates,
// Backspace takes a character off the locator. With update buttons set, Insert presses the
// insert button, Delete the delete button, and Enter or a double-click on a row the change
// button.
class BrowseManager : public QObject {
    Q_OBJECT

  public:
    // buffer (optional) receives the highlighted record.
    BrowseManager(WindowManager& window, QTableView* list, ViewManager& view,
                  Record* buffer = nullptr);

    BrowseModel& Model() { return model_; }
    ViewManager& Views() { return view_; }
    QTableView* List() const { return list_; }
    void AddColumn(const std::string& field, const QString& header, const std::string& picture);

    // Chooses a sort order and shows the list in it, keeping the highlighted record.
    bool SetSortOrder(int number);
    // Applies the current order, range and filters again and refills the list, keeping
    // the highlighted record where it still shows. Without force nothing happens while
    // the order is the one last applied.
    bool ReapplySortOrder(bool force);
    // Re-reads the list keeping its place (after records were added, changed or deleted).
    void ResetFromView(bool force);

    // Moves to the first record at or after the typed text in the current order.
    bool Locate(const QString& text);
    const QString& LocatorText() const { return locator_; }

    bool HasRows() const { return model_.rowCount() > 0; }
    int CurrentRow() const;
    // The highlighted record, or nullptr when the list is empty.
    const Record* CurrentRecord() const;
    bool SelectRow(int row);

    // The window's buttons that add, change and delete the list's records (any may be
    // nullptr); the list's keys press them while they are enabled.
    void SetUpdateButtons(QAbstractButton* insert, QAbstractButton* change,
                          QAbstractButton* remove);

  signals:
    // The highlighted record changed (and was copied into the buffer).
    void CurrentChanged();

  protected:
    // Puts the order on the view; a list with its own rules for choosing the order
    // overrides it and calls the base at the end.
    virtual bool ApplySortOrder();
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool Reload(const ViewPosition* keep);
    void ReportFailure();
    void TakeCurrent();
    bool HandleKey(QKeyEvent& event);
    bool PressUpdateButton(QAbstractButton* button, bool needsRow);
    FieldValue LocatorValue(const QString& text) const;

    WindowManager& window_;
    QTableView* list_;
    ViewManager& view_;
    Record* buffer_;
    BrowseModel model_;
    QString locator_;
    int appliedOrder_ = 0;
    QPointer<QAbstractButton> insert_, change_, remove_;
};

}  // namespace ql
