/*
 * Lets a logged-in user pick which password fields to export, in what order and with which
 * pictures, and then writes that user's password records to a comma-separated file. Initialize
 * opens the Passwords and Users files, builds the lists and buttons, and queues a log-in to run
 * after it returns. Until a session exists the controls are disabled and every button press goes
 * to WindowManager. After log-in, chosen_ starts as a copy of available_; the buttons edit
 * chosen_, ShowChosen redraws it into the export list, and ShowKind describes the current row's
 * picture. OK writes an optional header line and then WriteRecords, which fetches records a page
 * at a time and writes one line each.
 */
#include "exchange/export_passwords.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/login/select_users.h"
#include "exchange/ask_picture.h"
#include "exchange/csv_file.h"
#include "exchange/csv_password_fields.h"
#include "passwords/application.h"
#include "platform/runtime/message_service.h"
#include "platform/storage/view.h"

namespace ql {
namespace {

// Number of records each View call fetches in WriteRecords.
constexpr size_t kPage = 100;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Uses the driver's own text when a driver error carries one, otherwise the generic text for the
// error code.
QString StorageText(const StorageError& error) {
    return Q(error.code == StorageErrorCode::DriverError && !error.driverText.empty()
                 ? error.driverText
                 : std::string(StorageErrorText(error.code)));
}

// Maps a column name back to its position in CsvPasswordFields, which is the field index
// CsvValueOf takes; -1 when no field has that name. Rows of chosen_ are built from that same
// table, so WriteRecords finds each of them.
int FieldIndexOf(const QString& name) {
    const auto& fields = CsvPasswordFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (name == QLatin1String(fields[i].name)) {
            return int(i);
        }
    }
    return -1;
}

// ExtendedSelection lets several rows be tagged at once; AddFields and RemoveFields act on every
// tagged row.
QListWidget* MakeList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

}  // namespace

// Text pictures show the caller's wording (the export passes "Alpha-numeric", the import
// "Alpha-num"), number pictures show "Numeric", and formatted pictures show themselves trimmed.
QString PictureKindText(const QString& picture, const QString& textKind) {
    switch (CsvKindOf(picture.toStdString())) {
        case CsvFieldKind::Text:
            return textKind;
        case CsvFieldKind::Number:
            return QStringLiteral("Numeric");
        case CsvFieldKind::Formatted:
            return picture.trimmed();
    }
    // Reached only when CsvKindOf yields a kind outside the three cases above.
    return picture;
}

ExportPasswords::ExportPasswords(Application& app, QWidget* parent)
    : WindowManager(QStringLiteral("ExportPasswords"), parent), app_(app) {}

ExportPasswords::~ExportPasswords() = default;

// A nonzero level from the base class is passed on unchanged; 3 means the passwords file and its
// related files could not be opened.
int ExportPasswords::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    Dictionary& dictionary = app_.dictionary();
    // Only files that were closed before this window opened are recorded, so Shutdown closes those
    // and leaves open the files other windows already had open.
    for (DataFileId id : {DataFileId::Passwords, DataFileId::Users}) {
        if (!dictionary.Access(id).IsOpen()) {
            openedFiles_.push_back(&dictionary.Access(id));
        }
    }
    if (dictionary.Relate(DataFileId::Passwords).OpenWithRelated() != CompletionLevel::Benign) {
        return 3;
    }
    setWindowTitle(QStringLiteral("Choose Fields for Export..."));
    all_ = MakeList(this, "allFields");
    export_ = MakeList(this, "exportFields");
    add_ = new QPushButton(QStringLiteral("&Add ->"), this);
    add_->setObjectName(QStringLiteral("addButton"));
    remove_ = new QPushButton(QStringLiteral("&Remove"), this);
    remove_->setObjectName(QStringLiteral("removeButton"));
    up_ = new QPushButton(QStringLiteral("Shift &Up"), this);
    up_->setObjectName(QStringLiteral("upButton"));
    down_ = new QPushButton(QStringLiteral("Shift &Down"), this);
    down_->setObjectName(QStringLiteral("downButton"));
    picture_ = new QPushButton(QStringLiteral("&Picture"), this);
    picture_->setObjectName(QStringLiteral("pictureButton"));
    kind_ = new QLabel(this);
    kind_->setObjectName(QStringLiteral("pictureKind"));
    header_ = new QCheckBox(QStringLiteral("Include &header record with field names"), this);
    header_->setObjectName(QStringLiteral("includeHeader"));
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("All Fields"), this), 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Export Fields"), this), 0, 2);
    layout->addWidget(all_, 1, 0);
    auto* middle = new QVBoxLayout;
    for (QPushButton* button : {add_, remove_, up_, down_, picture_}) {
        middle->addWidget(button);
    }
    middle->addStretch();
    layout->addLayout(middle, 1, 1);
    layout->addWidget(export_, 1, 2);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("Picture"), this));
    kindRow->addWidget(kind_, 1);
    layout->addLayout(kindRow, 2, 2);
    layout->addWidget(header_, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons, 4, 0, 1, 3);
    // Cancel closes the window with kRequestCancelled, and stays usable while the other controls
    // are disabled.
    SetCloseButton(cancel_, kRequestCancelled);

    // available_ keeps the table order, so row i of the all list is available_[i]; AddFields
    // depends on this.
    for (const CsvPasswordField& field : CsvPasswordFields()) {
        available_.push_back({QLatin1String(field.name), QLatin1String(field.picture)});
        all_->addItem(QLatin1String(field.name));
    }
    all_->setCurrentRow(0);
    connect(export_, &QListWidget::currentRowChanged, this, [this] { ShowKind(); });
    SetControlsEnabled(false);  // until somebody has logged in
    // Queued, so the log-in dialog appears only after Initialize has returned and the window has
    // finished starting.
    QMetaObject::invokeMethod(
        this, [this] { LogIn(); }, Qt::QueuedConnection);
    return 0;
}

// A missing session and a session with an empty name both close the window as cancelled. On
// success every field is chosen in table order and the first export row becomes current.
void ExportPasswords::LogIn() {
    SelectUser(
        this, app_.dictionary().Relate(DataFileId::Users),
        [this](std::optional<UserSession> session) {
            if (!session) {
                Messages().Show(QStringLiteral("Warning"), QStringLiteral("Export Cancelled."),
                                MessageIcon::Information, MessageButtons::Ok);
                Close(kRequestCancelled);
                return;
            }
            if (session->Name().empty()) {
                Messages().Show(QStringLiteral("Warning"), QStringLiteral("Export cancelled!"),
                                MessageIcon::Information, MessageButtons::Ok);
                Close(kRequestCancelled);
                return;
            }
            session_ = std::move(session);
            SetControlsEnabled(true);
            chosen_ = available_;
            ShowChosen(0);
            all_->setFocus();
        });
}

// cancel_ is left out, so the window can always be closed.
void ExportPasswords::SetControlsEnabled(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{all_, export_, add_, remove_, up_,
                                                            down_, picture_, header_, ok_}) {
        control->setEnabled(enabled);
    }
}

void ExportPasswords::HandleAcceptedControl(QWidget* control) {
    // Before log-in every control, OK included, gets only the base handling.
    if (!session_) {
        WindowManager::HandleAcceptedControl(control);
        return;
    }
    if (control == add_) {
        AddFields();
    } else if (control == remove_) {
        RemoveFields();
    } else if (control == up_) {
        Shift(-1);
    } else if (control == down_) {
        Shift(1);
    } else if (control == picture_) {
        ChangePicture();
    } else if (control == ok_) {
        Export();
    } else {
        WindowManager::HandleAcceptedControl(control);
    }
}

// Rebuilds the export list from chosen_ and clamps the requested row: with 5 rows, 7 selects row 4
// and -1 selects row 0. With chosen_ empty no row is current, and ShowKind clears the label.
void ExportPasswords::ShowChosen(int current) {
    export_->clear();
    for (const FieldRow& row : chosen_) {
        export_->addItem(row.field);
    }
    if (!chosen_.empty()) {
        export_->setCurrentRow(std::clamp(current, 0, int(chosen_.size()) - 1));
    }
    ShowKind();
}

// The label is empty when no row is current or the row lies past the end of chosen_.
void ExportPasswords::ShowKind() {
    const int row = export_->currentRow();
    kind_->setText(
        row >= 0 && row < int(chosen_.size())
            ? PictureKindText(chosen_[size_t(row)].picture, QStringLiteral("Alpha-numeric"))
            : QString());
}

// Appends each tagged field of the all list that is not yet chosen, in all-list order. Tagged
// fields that are already chosen are remembered by position and tagged again after the redraw. The
// current row is kept, except that the first field added to an empty list becomes current (row 0
// instead of -1).
void ExportPasswords::AddFields() {
    int current = export_->currentRow();
    std::vector<int> tagAgain;
    for (int row = 0; row < all_->count(); ++row) {
        if (!all_->item(row)->isSelected()) {
            continue;
        }
        // Relies on all_ and available_ sharing row indices.
        const FieldRow& field = available_[size_t(row)];
        auto found = std::find_if(chosen_.begin(), chosen_.end(),
                                  [&](const FieldRow& r) { return r.field == field.field; });
        if (found != chosen_.end()) {
            tagAgain.push_back(int(found - chosen_.begin()));
        } else {
            chosen_.push_back(field);
            if (chosen_.size() == 1) {
                current = 0;
            }
        }
    }
    // Nothing was tagged and the export list was already empty.
    if (chosen_.empty()) {
        all_->setFocus();
        return;
    }
    ShowChosen(current);
    // ShowChosen cleared the list and its tags; the remembered positions still hold because the
    // pass only appended to chosen_.
    for (int row : tagAgain) {
        export_->item(row)->setSelected(true);
    }
    export_->scrollToItem(export_->currentItem());
}

// Walks upward so that erasing a row never shifts rows still to be visited. Each removed row at or
// above the current one moves it up by one: with current 3 and rows 1 and 3 removed, current
// becomes 1, the former row 2.
void ExportPasswords::RemoveFields() {
    int current = export_->currentRow();
    for (int row = export_->count() - 1; row >= 0; --row) {
        if (export_->item(row)->isSelected()) {
            chosen_.erase(chosen_.begin() + row);
            if (row <= current) {
                --current;
            }
        }
    }
    ShowChosen(std::max(current, 0));
}

// Swaps the current row with its neighbour and keeps it current. Does nothing with no current row
// or at either end of the list.
void ExportPasswords::Shift(int by) {
    const int row = export_->currentRow();
    const int other = row + by;
    if (row < 0 || other < 0 || other >= int(chosen_.size())) {
        return;
    }
    std::swap(chosen_[size_t(row)], chosen_[size_t(other)]);
    ShowChosen(other);
}

// Without a valid current row nothing is asked: focus goes to the all list when nothing is chosen,
// otherwise the first export row becomes current.
void ExportPasswords::ChangePicture() {
    const int row = export_->currentRow();
    if (row < 0 || row >= int(chosen_.size())) {
        if (chosen_.empty()) {
            all_->setFocus();
        } else {
            export_->setCurrentRow(0);
        }
        return;
    }
    // The answer arrives later, so the captured row is checked again against chosen_, which may
    // have shrunk meanwhile; an empty answer keeps the old picture.
    AskPicture(this, chosen_[size_t(row)].picture, [this, row](const QString& answer) {
        if (!answer.isEmpty() && row < int(chosen_.size())) {
            chosen_[size_t(row)].picture = answer;
            ShowKind();
        }
    });
}

// Refuses to export with no fields chosen. If OpenExport fails the window closes as cancelled;
// otherwise it closes as completed once the file is written and closed.
void ExportPasswords::Export() {
    if (chosen_.empty()) {
        Messages().Show(QStringLiteral("No Fields Selected for Export!"),
                        QStringLiteral("You must select one or more fields to export."),
                        MessageIcon::Information, MessageButtons::Ok);
        all_->setFocus();
        return;
    }
    CsvFile csv;
    if (!csv.OpenExport({})) {
        Close(kRequestCancelled);
        return;
    }
    bool written = true;
    if (header_->isChecked()) {
        csv.BeginLine();
        for (const FieldRow& row : chosen_) {
            // Header names go with the flag set to true and a fixed picture, unlike the record
            // fields in WriteRecords.
            csv.AppendField(row.field.toStdString(), true, "@s50");
        }
        written = csv.AddLine();
    }
    // If the header line fails, no records are written and no message is shown here.
    if (written) {
        WriteRecords(csv);
    }
    csv.Close();
    Close(kRequestCompleted);
}

// Each chosen field's index and picture are resolved once, before any record is read.
void ExportPasswords::WriteRecords(CsvFile& csv) {
    struct Column {
        int index;
        std::string picture;
    };
    std::vector<Column> columns;
    for (const FieldRow& row : chosen_) {
        columns.push_back({FieldIndexOf(row.field), row.picture.toStdString()});
    }
    // Passed to CsvValueOf for every field of every record.
    const bool enciphered = app_.CipherInUse() != 0;
    View view(app_.dictionary().Access(DataFileId::Passwords).file());
    std::vector<Record> rows;
    // The records are ordered by the service key and limited on that key to the session user's
    // name.
    bool ok = view.SetOrderKey("P_:KEYSERVICE") &&
              view.SetRange("P_:KEYSERVICE", {FieldValue(session_->Name())}) &&
              view.First(kPage, rows);
    // Reset on each export, so Exported reports only the last one.
    exported_ = 0;
    while (ok && !rows.empty()) {
        for (const Record& record : rows) {
            csv.BeginLine();
            for (const Column& column : columns) {
                csv.AppendField(CsvValueOf(record, size_t(column.index), enciphered), false,
                                column.picture);
            }
            // A line that cannot be added is reported and the loop goes on; only written lines are
            // counted.
            if (csv.AddLine()) {
                ++exported_;
            } else {
                Messages().Show(QStringLiteral("Error"),
                                QStringLiteral("Add record error - ") + Q(csv.LastError().text),
                                MessageIcon::Stop, MessageButtons::Ok);
            }
        }
        // The next page starts after the last record of this page. An empty page ends the loop
        // normally; a false result ends it with the error message below.
        const ViewPosition last = view.PositionOf(rows.back());
        ok = view.After(last, kPage, rows);
    }
    if (!ok) {
        Messages().Show(QStringLiteral("Error"),
                        QStringLiteral("Next record error - ") + StorageText(view.LastError()),
                        MessageIcon::Stop, MessageButtons::Ok);
    }
    // Shown even after an error, with the count of lines actually written.
    Messages().Show(QStringLiteral("Done"),
                    QString::number(exported_) + QStringLiteral(" record(s) exported."),
                    MessageIcon::None, MessageButtons::Ok);
}

// Closes only the files this window opened in Initialize, after the base shutdown has run.
int ExportPasswords::Shutdown() {
    const int level = WindowManager::Shutdown();
    for (FileManager* file : openedFiles_) {
        file->Close();
    }
    return level;
}

// Returns nullptr when Start fails.
ExportPasswords* OpenExportPasswords(Application& app) {
    auto* window = new ExportPasswords(app);
    return window->Start() ? window : nullptr;
}

}  // namespace ql
