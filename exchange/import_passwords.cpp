/*
 * Imports password records for a logged-in user from a comma-separated file, in two phases.
 * StartImportPasswords logs the user in, opens Passwords if needed, makes one column per field of
 * the file's first line, and hands them to the window. In the window the user maps columns to the
 * target fields of CsvPasswordFields (sources_[t] names the column feeding target t) and adjusts
 * pictures. OK starts an ImportProgress whose step calls RunStep once per line. Added records are
 * grouped into transactions committed by size or age. A line that stops the run sets resumeLine_
 * and leaves the window open, so the user can fix the mapping and press OK again to continue from
 * that line.
 */
#include "exchange/import_passwords.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/cipher/password_cipher.h"
#include "core/dictionary/open_data_file.h"
#include "core/login/select_users.h"
#include "exchange/ask_picture.h"
#include "exchange/export_passwords.h"
#include "exchange/import_progress.h"
#include "passwords/application.h"
#include "passwords/browse_passwords.h"
#include "platform/runtime/message_service.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/wipe_text.h"
#include "platform/storage/view.h"

namespace ql {
namespace {

// Number of new IDs AddRecord tries in a row before showing a duplicate-key error that offers
// Retry.
constexpr int kMaxAttempts = 3;
// A batch is committed once it holds this many records or is this old: each commit is synced
// to disk, so committing every tick (25 lines) made the commits most of an import's time,
// while a batch held for at most half a second keeps other programs' writes waiting no longer.
constexpr int64_t kCommitRecords = 5000;
constexpr qint64 kCommitMs = 500;
// Values are shown cut to this many bytes of the field.
constexpr int kValueWidth = 100;
// Default picture for a column; number columns get kNumberPicture.
const char kTextPicture[] = "@S1000";
const char kNumberPicture[] = "@N30.9";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The cut counts bytes of the field, then the result is trimmed.
QString ShownValue(const std::string& field) {
    return Q(field.substr(0, kValueWidth)).trimmed();
}

QString StorageText(const StorageError& error) {
    return Q(error.code == StorageErrorCode::DriverError && !error.driverText.empty()
                 ? error.driverText
                 : std::string(StorageErrorText(error.code)));
}

// Tables are read-only, select one whole row at a time, show no row numbers, and stretch their
// last column.
QTableWidget* MakeTable(QWidget* parent, const char* name, const QStringList& headers) {
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// Reuses items that already exist and creates missing ones, so repeated redraws only change texts.
void SetRow(QTableWidget* table, int row, const QStringList& cells) {
    for (int column = 0; column < cells.size(); ++column) {
        auto* item = table->item(row, column);
        if (item == nullptr) {
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
        } else {
            item->setText(cells[column]);
        }
    }
}

}  // namespace

// found keeps the picture each column had when opened, the text default or the number guess;
// FitPicturesToTargets falls back to it. record_ is one Passwords record that is reused for every
// line.
ImportPasswords::ImportPasswords(Application& app, UserSession user, std::unique_ptr<CsvFile> csv,
                                 int64_t fileSize, std::vector<Column> columns, bool closePasswords,
                                 QWidget* parent)
    : WindowManager(QStringLiteral("ImportPasswords"), parent),
      app_(app),
      user_(std::move(user)),
      csv_(std::move(csv)),
      fileSize_(fileSize),
      columns_(std::move(columns)),
      closePasswords_(closePasswords),
      record_(app.dictionary().Access(DataFileId::Passwords).NewRecord()) {
    for (Column& column : columns_) {
        column.found = column.picture;
    }
}

ImportPasswords::~ImportPasswords() = default;

// First rows are selected so that Picture and Assign have a current row from the start.
int ImportPasswords::Initialize() {
    if (const int level = WindowManager::Initialize(); level != 0) {
        return level;
    }
    BuildWindow();
    ShowColumns();
    ShowTargets();
    importList_->selectRow(0);
    targetList_->selectRow(0);
    return 0;
}

void ImportPasswords::BuildWindow() {
    setWindowTitle(QStringLiteral("Assign fields for Import..."));
    importList_ = MakeTable(
        this, "importList",
        {QStringLiteral("Import Field"), QStringLiteral("Picture"), QStringLiteral("Value")});
    targetList_ = MakeTable(
        this, "targetList",
        {QStringLiteral("Target Field"), QStringLiteral("="), QStringLiteral("Import Field")});
    auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(QLatin1String(text), this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    next_ = button("&Next", "nextButton");
    recordLabel_ = new QLabel(this);
    recordLabel_->setObjectName(QStringLiteral("recordNumber"));
    picture_ = button("&Picture", "pictureButton");
    assign_ = button("&Assign", "assignButton");
    auto_ = button("Au&to", "autoButton");
    unassign_ = button("&Unassign", "unassignButton");
    stripHeader_ = new QCheckBox(QStringLiteral("Strip &header record (field names)"), this);
    stripHeader_->setObjectName(QStringLiteral("stripHeader"));
    ok_ = button("&OK", "okButton");
    ok_->setDefault(true);
    cancel_ = button("&Cancel", "cancelButton");
    help_ = button("Help", "helpButton");

    auto* layout = new QGridLayout(this);
    layout->addWidget(importList_, 0, 0);
    auto* middle = new QVBoxLayout;
    auto* nextRow = new QHBoxLayout;
    nextRow->addWidget(next_);
    nextRow->addWidget(new QLabel(QStringLiteral("Rec#"), this));
    nextRow->addWidget(recordLabel_);
    middle->addLayout(nextRow);
    for (QPushButton* b : {picture_, assign_, auto_, unassign_}) {
        middle->addWidget(b);
    }
    middle->addStretch();
    layout->addLayout(middle, 0, 1);
    layout->addWidget(targetList_, 0, 2);
    layout->addWidget(stripHeader_, 1, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {ok_, cancel_, help_}) {
        buttons->addWidget(b);
    }
    layout->addLayout(buttons, 2, 0, 1, 3);
    importList_->setColumnWidth(0, 96);
    importList_->setColumnWidth(1, 80);
    targetList_->setColumnWidth(0, 170);
    targetList_->setColumnWidth(1, 24);
    resize(860, 440);
    SetCloseButton(cancel_, kRequestCancelled);
    // Clicking a column selects the target it feeds, and clicking a target selects its source
    // column.
    connect(importList_, &QTableWidget::cellClicked, this,
            [this](int row, int) { ColumnChosen(row); });
    connect(targetList_, &QTableWidget::cellClicked, this,
            [this](int row, int) { TargetChosen(row); });
    recordLabel_->setText(QString::number(recordNumber_));
}

void ImportPasswords::ShowColumns() {
    importList_->setRowCount(int(columns_.size()));
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& column = columns_[i];
        SetRow(importList_, int(i),
               {column.field, PictureKindText(column.picture, QStringLiteral("Alpha-num")),
                column.value});
    }
}

// The middle column shows "=" only for targets that have a source.
void ImportPasswords::ShowTargets() {
    const auto& targets = CsvPasswordFields();
    targetList_->setRowCount(int(targets.size()));
    for (size_t i = 0; i < targets.size(); ++i) {
        SetRow(targetList_, int(i),
               {QLatin1String(targets[i].name),
                sources_[i].isEmpty() ? QString() : QStringLiteral("="), sources_[i]});
    }
}

void ImportPasswords::HandleAcceptedControl(QWidget* control) {
    if (control == next_) {
        NextLine();
    } else if (control == picture_) {
        ChangePicture();
    } else if (control == assign_) {
        Assign();
    } else if (control == auto_) {
        AutoAssign();
    } else if (control == unassign_) {
        Unassign();
    } else if (control == ok_) {
        // OK with no target assigned refuses to start.
        if (std::all_of(sources_.begin(), sources_.end(),
                        [](const QString& s) { return s.isEmpty(); })) {
            Messages().Show(QStringLiteral("No Fields Selected for Import!"),
                            QStringLiteral("You must select one or more fields to import."),
                            MessageIcon::Information, MessageButtons::Ok);
            return;
        }
        StartRun();
    } else if (control == help_) {
        OpenHelp();
    } else {
        WindowManager::HandleAcceptedControl(control);
    }
}

// Selects only the first target that the column feeds; a column that feeds none changes nothing.
void ImportPasswords::ColumnChosen(int row) {
    if (row < 0 || row >= int(columns_.size())) {
        return;
    }
    for (size_t i = 0; i < sources_.size(); ++i) {
        if (sources_[i] == columns_[size_t(row)].field) {
            targetList_->selectRow(int(i));
            return;
        }
    }
}

void ImportPasswords::TargetChosen(int row) {
    // Unassigned targets leave the import selection as it is.
    if (row < 0 || row >= int(sources_.size()) || sources_[size_t(row)].isEmpty()) {
        return;
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].field == sources_[size_t(row)]) {
            importList_->selectRow(int(i));
            return;
        }
    }
}

// Shows the next line's values, one field per column. At end of file Next is disabled. A column
// past the line's last field keeps the value it had.
void ImportPasswords::NextLine() {
    if (csv_->ReadLine() == 0) {
        next_->setEnabled(false);
        return;
    }
    ++recordNumber_;
    recordLabel_->setText(QString::number(recordNumber_));
    for (Column& column : columns_) {
        if (csv_->NextField() != CsvFieldResult::None) {
            column.value = ShownValue(csv_->Field());
        }
    }
    // Automatic assignment reads the names of the first line only.
    auto_->setEnabled(false);
    ShowColumns();
}

// Marking the column as chosen stops FitPicturesToTargets from replacing the user's picture later.
void ImportPasswords::ChangePicture() {
    const int row = importList_->currentRow();
    if (row < 0 || row >= int(columns_.size())) {
        return;
    }
    AskPicture(this, columns_[size_t(row)].picture, [this, row](const QString& answer) {
        if (!answer.isEmpty() && row < int(columns_.size())) {
            columns_[size_t(row)].picture = answer;
            columns_[size_t(row)].chosen = true;
            ShowColumns();
        }
    });
}

// The current column replaces any earlier source of the current target; one column may feed
// several targets.
void ImportPasswords::Assign() {
    const int target = targetList_->currentRow();
    const int column = importList_->currentRow();
    if (target < 0 || target >= int(sources_.size()) || column < 0 ||
        column >= int(columns_.size())) {
        return;
    }
    sources_[size_t(target)] = columns_[size_t(column)].field;
    ShowTargets();
    FitPicturesToTargets();
}

// Refits columns whose picture the user never set and that opened as text: each goes back to its
// opening picture, then takes the picture of the first date or time target it feeds, so its text
// is read with that picture.
void ImportPasswords::FitPicturesToTargets() {
    const auto& targets = CsvPasswordFields();
    for (Column& column : columns_) {
        // A column the file holds bare is a number whatever it feeds.
        if (column.chosen || PictureKindLetter(column.found.toStdString()) != 's') {
            continue;
        }
        // Resetting first lets a column unassigned from a date target go back to text.
        column.picture = column.found;
        for (size_t t = 0; t < targets.size(); ++t) {
            const char kind = PictureKindLetter(targets[t].picture);
            if (sources_[t] == column.field && (kind == 'd' || kind == 't')) {
                column.picture = QLatin1String(targets[t].picture);
                break;
            }
        }
    }
    ShowColumns();
}

// Fills only targets that have no source, each with the first column whose shown value equals the
// target's name, so it suits a first line holding field names; that line is then marked to be
// stripped.
void ImportPasswords::AutoAssign() {
    const auto& targets = CsvPasswordFields();
    for (size_t i = 0; i < targets.size(); ++i) {
        if (!sources_[i].isEmpty()) {
            continue;
        }
        for (const Column& column : columns_) {
            if (column.value == QLatin1String(targets[i].name)) {
                sources_[i] = column.field;
                break;
            }
        }
    }
    stripHeader_->setChecked(true);
    ShowTargets();
    FitPicturesToTargets();
}

void ImportPasswords::Unassign() {
    const int target = targetList_->currentRow();
    if (target >= 0 && target < int(sources_.size())) {
        sources_[size_t(target)].clear();
        ShowTargets();
        FitPicturesToTargets();
    }
}

// --- the run ---

void ImportPasswords::StartRun() {
    // Reads from the top of the file again, so every run counts its lines and bytes afresh.
    csv_->SetFile();
    bytesRead_ = 0;
    percent_ = 0;
    added_ = 0;
    progress_ = new ImportProgress(this);
    if (resumeLine_ > 0) {
        // The lines before the one that stopped the last run were imported then.
        while (csv_->LineNumber() + 1 < resumeLine_) {
            const int64_t bytes = csv_->ReadLine();
            if (bytes == 0) {
                break;
            }
            bytesRead_ += bytes;
        }
        // Cleared so that only a new stop sets it again.
        resumeLine_ = 0;
    } else if (stripHeader_->isChecked()) {
        bytesRead_ += csv_->ReadLine();
    }
    // The first data line is read before the progress begins; with none, the first step returns
    // false at once.
    bool haveLine = ReadDataLine();
    // Lines skipped on resume may already have moved the percent, which is shown again once the
    // dialog has begun.
    const int firstPercent = percent_;
    progress_->Begin(
        [this, haveLine]() mutable {
            if (!haveLine) {
                return false;
            }
            haveLine = RunStep();
            return haveLine;
        },
        [this] {
            // Between ticks an open batch is committed once it holds kCommitRecords records or is
            // kCommitMs old; a failed commit returns false.
            const bool due = batchAdded_ >= kCommitRecords || batchTime_.elapsed() >= kCommitMs;
            return !batchOpen_ || !due || CommitBatch();
        },
        [this](bool cancelled) {
            // Cleared first, so ShowPercent does nothing once the run has ended.
            progress_ = nullptr;
            // What the batch holds is kept and counted; a commit that fails told how far the
            // import got.
            const bool committed = CommitBatch();
            // The user's open lists show what was added, however the run ended.
            if (added_ > 0) {
                ShowStoredRecordsOf(app_, user_.Name());
            }
            if (committed && cancelled) {
                Messages().Show(QStringLiteral("Import Cancelled"),
                                QString::number(added_) +
                                    QStringLiteral(" record(s) were added; the lines from line ") +
                                    QString::number(csv_->LineNumber()) +
                                    QStringLiteral(" on were not imported."),
                                MessageIcon::Information, MessageButtons::Ok);
            }
            // A run stopped at a line keeps the window open so the user can change the mapping and
            // press OK to resume; a cancelled or finished run closes it.
            if (resumeLine_ > 0 && !cancelled) {
                return;
            }
            csv_->Close();
            Close(kRequestCompleted);
        });
    if (firstPercent > 0) {
        ShowPercent(firstPercent);
    }
}

// Falls back to the plain number when Format yields no text.
void ImportPasswords::ShowPercent(int percent) {
    if (progress_ != nullptr) {
        progress_->SetPercentText(
            Q(Format(double(percent), "@n3").value_or(std::to_string(percent))) +
            QStringLiteral("% Completed"));
    }
}

// Returns false at end of file. A read failure is reported through TellStop under the "Import
// Stopped" title, which marks the line for resuming. The percent is bytes read times 100 over the
// file size, capped at 100 and redrawn only when it changes: 2,500 of 10,000 bytes gives 25.
bool ImportPasswords::ReadDataLine() {
    const int64_t bytes = csv_->ReadLine();
    if (bytes == 0) {
        if (csv_->ReadFailed()) {
            TellStop(QStringLiteral("Import Stopped"),
                     QStringLiteral("The file could not be read beyond line ") +
                         QString::number(csv_->LineNumber() - 1) + QStringLiteral(".||") +
                         QString::number(added_) + QStringLiteral(" record(s) were added."));
        }
        return false;
    }
    bytesRead_ += bytes;
    if (percent_ < 100 && fileSize_ > 0) {
        const int percent = int(std::min<int64_t>(100, bytesRead_ * 100 / fileSize_));
        if (percent != percent_) {
            percent_ = percent;
            ShowPercent(percent_);
        }
    }
    return true;
}

// Handles one line per call; a skipped record still moves on to the next line.
bool ImportPasswords::RunStep() {
    bool storedPassword = false;
    if (!MapLine(storedPassword)) {
        return false;
    }
    if (AddRecord(storedPassword) == AddResult::Failed) {
        return false;
    }
    return ReadDataLine();
}

// Appended to stop messages to tell which line stopped the import and how many records came before
// it.
QString ImportPasswords::HowFar() const {
    return QStringLiteral("||Line ") + QString::number(csv_->LineNumber()) +
           QStringLiteral(" was not imported; ") + QString::number(added_) +
           QStringLiteral(" record(s) were added before it.");
}

// Returns true when no batch is open. batchOpen_ is cleared before the commit, so a failed batch
// is never committed twice. On failure the batch is rolled back, its records are taken off added_,
// and its first line is reported as the first one not imported.
bool ImportPasswords::CommitBatch() {
    if (!batchOpen_) {
        return true;
    }
    batchOpen_ = false;
    DataFile& file = app_.dictionary().Access(DataFileId::Passwords).file();
    if (file.Commit()) {
        batchAdded_ = 0;
        return true;
    }
    const StorageError error = file.LastError();
    file.Rollback();
    added_ -= batchAdded_;
    batchAdded_ = 0;
    Messages().Show(QStringLiteral("Cannot ADD to Passwords!"),
                    QStringLiteral("Error #") + QString::number(error.Number()) +
                        QStringLiteral(" - ") + StorageText(error) + QStringLiteral("||Line ") +
                        QString::number(batchFirstLine_) +
                        QStringLiteral(" and the lines after it were not imported; ") +
                        QString::number(added_) + QStringLiteral(" record(s) were added."),
                    MessageIcon::Stop, MessageButtons::Ok);
    return false;
}

// Commits the open batch before telling the stop; if that commit fails, its own message replaces
// this one. Only the "Import Stopped" title marks the current line for resuming; other titles end
// the import for good.
void ImportPasswords::TellStop(const QString& title, const QString& text) {
    if (!CommitBatch()) {
        return;  // the failed commit told how far the import got
    }
    Messages().Show(title, text, MessageIcon::Stop, MessageButtons::Ok);
    if (title == QLatin1String("Import Stopped")) {
        resumeLine_ = csv_->LineNumber();
    }
}

// Fills record_ from the current line: each column in turn is checked for NUL, deformatted with
// its picture, checked for length, and stored into every target it is assigned to. The first
// problem found, or else a fault in the line's format, stops the import and returns false.
// storedPassword is set when StoreCsvValue returns true, which AddRecord takes to mean the
// password arrived already enciphered.
bool ImportPasswords::MapLine(bool& storedPassword) {
    app_.dictionary().Access(DataFileId::Passwords).ClearAndPrime(record_);
    const auto& targets = CsvPasswordFields();
    QString problem;
    // Fields past the last column are never read; a short line ends early and leaves the remaining
    // fields as primed.
    for (size_t c = 0; c < columns_.size() && problem.isEmpty(); ++c) {
        if (csv_->NextField() == CsvFieldResult::None) {
            break;
        }
        if (csv_->FieldHoldsNul()) {
            problem = QStringLiteral(": the field ") + columns_[c].field +
                      QStringLiteral(" holds a NUL character");
            break;
        }
        const std::string picture = columns_[c].picture.toStdString();
        for (size_t t = 0; t < targets.size(); ++t) {
            if (sources_[t] != columns_[c].field) {
                continue;
            }
            if (!csv_->DeformatField(picture)) {
                problem = QStringLiteral(": the text of ") + columns_[c].field +
                          QStringLiteral(" does not fit the picture ") + columns_[c].picture +
                          QStringLiteral(
                              ". Set the picture its dates or times are written "
                              "with (\"Picture\"; Help shows examples)");
                break;
            }
            // A line that breaks the format is told as such below, whatever its fields hold.
            if (!csv_->LineMalformed() && !CsvValueFits(record_, t, csv_->Field())) {
                // The size shown in the message is the target field's size in bytes.
                const size_t field = record_.IndexOf(targets[t].field);
                problem = QStringLiteral(": the text of ") + columns_[c].field +
                          QStringLiteral(" is longer than ") + QLatin1String(targets[t].name) +
                          QStringLiteral(
                              " holds (%1 bytes; a letter of another alphabet takes "
                              "two to four)")
                              .arg(record_.schema().fields[field].size);
                break;
            }
            if (StoreCsvValue(record_, t, csv_->Field())) {
                storedPassword = true;
            }
        }
    }
    // Format faults are checked only when no field problem was found, so a field problem is
    // reported first.
    if (problem.isEmpty()) {
        switch (csv_->LineProblem()) {
            case CsvLineProblem::None:
                break;
            case CsvLineProblem::TooLong:
                problem =
                    QStringLiteral("it is longer than %1 characters").arg(CsvFile::kMaxLineLength);
                break;
            case CsvLineProblem::UnclosedQuote:
                problem = QStringLiteral("a quoted field is not closed");
                break;
            case CsvLineProblem::TextAfterQuote:
                problem = QStringLiteral("text follows the closing quote of a field");
                break;
        }
        if (!problem.isEmpty()) {
            problem = QStringLiteral(" is not a valid comma-separated line: ") + problem;
        }
    }
    if (problem.isEmpty()) {
        return true;
    }
    TellStop(QStringLiteral("Import Stopped"), QStringLiteral("Line ") +
                                                   QString::number(csv_->LineNumber()) +
                                                   QStringLiteral(" of ") + csv_->FileName() +
                                                   problem + QStringLiteral(".") + HowFar());
    return false;
}

// Sets the user, fills an empty service from the URL or, failing that, from the file's record
// count, and skips a record that has neither service nor name. Then it opens a batch if none is
// open, makes sure the password is enciphered under this installation's cipher, and stores the
// record with the next free ID.
ImportPasswords::AddResult ImportPasswords::AddRecord(bool storedPassword) {
    FileManager& passwords = app_.dictionary().Access(DataFileId::Passwords);
    const QString title = QStringLiteral("Cannot ADD to Passwords!");
    record_.SetText("P_:User", user_.Name());
    app_.RestartInactivityTimer();

    if (record_.Clipped("P_:Service").empty()) {
        if (record_.Clipped("P_:Name").empty()) {
            return AddResult::Skipped;
        }
        record_.SetText("P_:Service", record_.Clipped("P_:URL"));
        if (record_.Clipped("P_:Service").empty()) {
            int64_t count = 0;
            passwords.file().Count(count);
            record_.SetText("P_:Service", "Service #" + Format(double(count), "@n06").value_or(""));
        }
    }

    StorageError error;
    if (!batchOpen_) {
        if (!passwords.file().Begin()) {
            error = passwords.LastError();
            TellStop(title, QStringLiteral("Error #") + QString::number(error.Number()) +
                                QStringLiteral(" - ") + StorageText(error) + HowFar());
            return AddResult::Failed;
        }
        batchOpen_ = true;
        batchTime_.start();
        batchFirstLine_ = csv_->LineNumber();
        // Read inside the batch's transaction: no other program can change the cipher until
        // the batch is written.
        batchCipher_ = app_.CipherInUse();
    }
    // A password that arrived enciphered must decipher with this installation's key under the
    // batch's cipher.
    if (storedPassword &&
        !DeciphersToText(app_.CipherKey(), batchCipher_, record_.Text("P_:Password"))) {
        TellStop(QStringLiteral("Import Stopped"),
                 QStringLiteral("Line ") + QString::number(csv_->LineNumber()) +
                     QStringLiteral(" of ") + csv_->FileName() +
                     QStringLiteral(": its password was enciphered with another encryption type "
                                    "than this installation's (") +
                     QString::fromLatin1(CipherMethodName(batchCipher_)) +
                     QStringLiteral("). Set the exporting installation's encryption type in "
                                    "Edit, Options and import the file again.") +
                     HowFar());
        return AddResult::Failed;
    }
    // The typed password is copied into the fixed-size cipher buffer and the plain copy is wiped;
    // the confirm buffer gets the same text because EncryptPassword takes both.
    if (!storedPassword) {
        PasswordFields fields;
        std::string typed = record_.Text("P_:Password");
        std::copy_n(typed.begin(), kCipherFieldSize, fields.password.begin());
        WipeText(typed);
        fields.confirmPassword = fields.password;
        const CipherOutcome outcome = EncryptPassword(app_.CipherKey(), batchCipher_,
                                                      fields.password, fields.confirmPassword);
        if (!outcome.Succeeded()) {
            // Never a record whose password lies in the file in clear.
            TellStop(title, Q(outcome.message) + HowFar());
            return AddResult::Failed;
        }
        record_.SetText("P_:Password", std::string(fields.password.begin(), fields.password.end()));
    }
    // The confirm field always matches the stored password.
    record_.SetText("P_:ConfirmPassword", record_.Text("P_:Password"));
    // Each pass makes up to kMaxAttempts tries. If every try hits a duplicate key, the batch is
    // committed and the user may choose Retry for another pass; any other error leaves both loops.
    while (true) {
        for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
            // The number is taken from the file right before each try: another window may
            // have added a record meanwhile.
            View byId(passwords.file(), &statements_);
            std::vector<Record> last;
            if (!byId.SetOrderKey("P_:KEYID") || !byId.Last(1, last)) {
                error = byId.LastError();
                // The records added so far are committed before any message is shown.
                if (!CommitBatch()) {
                    return AddResult::Failed;
                }
                FileErrorMessage(FileSituation::RecordRetrieval, QStringLiteral("Passwords"),
                                 error);
                TellStop(title, QStringLiteral("Error #") + QString::number(error.Number()) +
                                    QStringLiteral(" - ") + StorageText(error) + HowFar());
                return AddResult::Failed;
            }
            // The new ID is the last ID plus one: 41 gives 42, and an empty file gives 1. The row
            // id is cleared so the previous line's stored row does not carry over.
            record_.SetNumber("P_:ID", last.empty() ? 1 : last.front().Number("P_:ID") + 1);
            record_.SetRowId(0);
            if (passwords.StorePrimedRecordSilently(record_) == CompletionLevel::Benign) {
                ++added_;
                ++batchAdded_;
                app_.RestartInactivityTimer();
                return AddResult::Added;
            }
            error = passwords.LastError();
            if (error.code != StorageErrorCode::DuplicateKey) {
                break;
            }
        }
        // An error other than a duplicate key ends the tries without asking.
        if (error.code != StorageErrorCode::DuplicateKey) {
            break;
        }
        if (!CommitBatch()) {
            return AddResult::Failed;
        }
        if (FileErrorMessage(FileSituation::AutoIncrement, QString(), error) !=
            MessageButton::Retry) {
            break;
        }
    }
    // Reached after a failure that is not a duplicate key, or when the user declines Retry.
    TellStop(title, QStringLiteral("Error #") + QString::number(error.Number()) +
                        QStringLiteral(" - ") + StorageText(error) + HowFar());
    return AddResult::Failed;
}

// Commits any batch still open, clears the prepared statements before the files close, and closes
// Passwords only if the opening step opened it.
int ImportPasswords::Shutdown() {
    const int level = WindowManager::Shutdown();
    CommitBatch();
    statements_.clear();  // before the file they were prepared on may close
    csv_->Close();
    if (closePasswords_) {
        app_.dictionary().Access(DataFileId::Passwords).Close();
    }
    return level;
}

// --- opening ---

void StartImportPasswords(Application& app) {
    // The log-in has no parent window; a cancelled log-in ends here with no message.
    SelectUser(
        nullptr, app.dictionary().Relate(DataFileId::Users),
        [&app](std::optional<UserSession> session) {
            if (!session) {
                return;
            }
            FileManager& passwords = app.dictionary().Access(DataFileId::Passwords);
            // Remembers whether Passwords was closed, so that either closeUnused or the window's
            // Shutdown closes it again.
            const bool opened = !passwords.IsOpen();
            if (OpenDataFile(passwords, true, false) == FileOpenResult::Ended) {
                return;
            }
            auto closeUnused = [&passwords, opened] {
                if (opened) {
                    passwords.Close();
                }
            };
            auto csv = std::make_unique<CsvFile>();
            const int64_t size = csv->OpenImport({});
            // A size of 0 or a file without a first line ends the import, closing Passwords if it
            // was opened here.
            if (size == 0 || csv->ReadLine() == 0) {
                closeUnused();
                return;
            }
            std::vector<ImportPasswords::Column> columns;
            // One column per field of the first line, holding that field's value: a first line
            // "a,b,c" gives Field_1 to Field_3, each with the text picture.
            while (csv->NextField() != CsvFieldResult::None) {
                columns.push_back({QStringLiteral("Field_") + QString::number(columns.size() + 1),
                                   QLatin1String(kTextPicture), ShownValue(csv->Field())});
            }
            // A column the second line holds bare is a number column.
            if (csv->ReadLine() != 0) {
                for (ImportPasswords::Column& column : columns) {
                    if (csv->NextField() == CsvFieldResult::Unquoted) {
                        column.picture = QLatin1String(kNumberPicture);
                    }
                }
            }
            // Rewinds and reads line one again, so the window shows the first line and Next moves
            // on to line two.
            csv->SetFile();
            csv->ReadLine();
            auto* window = new ImportPasswords(app, std::move(*session), std::move(csv), size,
                                               std::move(columns), opened);
            // If the window fails to start, Passwords is closed again when it was opened here.
            if (!window->Start()) {
                closeUnused();
            }
        });
}

}  // namespace ql
