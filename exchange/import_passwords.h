#pragma once

#include <QElapsedTimer>
#include <QString>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/dictionary/file_manager.h"
#include "core/login/user_session.h"
#include "exchange/csv_file.h"
#include "exchange/csv_password_fields.h"
#include "platform/storage/sql_statement.h"
#include "platform/ui/window_manager.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace ql {

class Application;
class ImportProgress;

// "Assign fields for Import...": adds the records of a comma-separated file to the logged-in
// user's password records. Each column of the file ("Field_1", "Field_2", ...) is read with a
// picture and may feed any of the 20 record fields ("P_:Notes" ... "P_:EncryptedFilename",
// the export's names, so "Au&to" assigns an exported file's columns from its header line).
// OK runs the import behind a progress window, 25 lines per timer tick; records are always
// added, never merged.
//
// Each line starts from a blank record, so a field no column (or a short line) feeds is
// blank, never the line before's. A password in the export's stored form is stored as it is;
// any other password is enciphered first. A line without service and name adds nothing; a
// line without service takes its web address, else "Service #" and the record count. An add
// that fails (after three tries and a Retry or Cancel when the key is taken), a line that
// breaks the file's format and Cancel end the run, telling the line and how many records were
// added before it; the records added stay.
//
// A text column whose picture the user has not chosen is read the way the export writes the
// date or time field it feeds ("@d17", "@t3"), so a file of the program's own imports with the
// defaults exactly as it was exported; "Picture" sets another (a foreign file's dates).
//
// Controls by object name: "importList" (columns "Import Field", "Picture", "Value"),
// "targetList" ("Target Field", "=", "Import Field"), "nextButton" with "recordNumber",
// "pictureButton", "assignButton", "autoButton", "unassignButton", the check box
// "stripHeader", "okButton", "cancelButton", "helpButton".
class ImportPasswords : public WindowManager {
    Q_OBJECT

  public:
    // One column of the file.
    struct Column {
        QString field;    // "Field_" and its number
        QString picture;  // read with this picture
        QString value;    // its text in the line shown
        // The picture found for the column when the file was opened (text, or number when the
        // second line holds it bare), and whether the user has chosen another with "Picture".
        QString found = {};
        bool chosen = false;
    };

    ImportPasswords(Application& app, UserSession user, std::unique_ptr<CsvFile> csv,
                    int64_t fileSize, std::vector<Column> columns, bool closePasswords,
                    QWidget* parent = nullptr);
    ~ImportPasswords() override;

    const std::vector<Column>& Columns() const { return columns_; }
    // The column assigned to each target, blank for none.
    const std::array<QString, kCsvPasswordFieldCount>& Sources() const { return sources_; }
    // Records added by the last run.
    int64_t Added() const { return added_; }

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;
    int Shutdown() override;

  private:
    enum class AddResult { Added, Skipped, Failed };

    void BuildWindow();
    void ShowColumns();
    void ShowTargets();
    void NextLine();
    void ChangePicture();
    // The pictures of the text columns the user has not chosen one for, after the assignments
    // changed: one feeding a date or time field is read with that field's picture in the
    // export, so that an exported file imports exactly as it was; any other keeps the one
    // found for it.
    void FitPicturesToTargets();
    void Assign();
    void AutoAssign();
    void Unassign();
    void ColumnChosen(int row);
    void TargetChosen(int row);
    void StartRun();
    bool ReadDataLine();
    // "NN% Completed" in the progress window.
    void ShowPercent(int percent);
    bool RunStep();
    // Maps the current line into the record; false (after telling why) when it breaks the
    // format.
    bool MapLine(bool& storedPassword);
    AddResult AddRecord(bool storedPassword);
    // The records are added in batches of one transaction each, committed at the end of a tick
    // once the batch is large or old enough, at the end of the run (also a cancelled one) and
    // before any message, so no question holds the file locked. A failed commit takes the
    // batch back out of the count and is told; false then.
    bool CommitBatch();
    void TellStop(const QString& title, const QString& text);
    QString HowFar() const;

    Application& app_;
    UserSession user_;
    std::unique_ptr<CsvFile> csv_;
    int64_t fileSize_;
    std::vector<Column> columns_;
    std::array<QString, kCsvPasswordFieldCount> sources_;
    bool closePasswords_;
    int recordNumber_ = 1;
    Record record_;

    // The run.
    int64_t bytesRead_ = 0;
    int percent_ = 0;
    int64_t added_ = 0;
    bool batchOpen_ = false;
    int64_t batchAdded_ = 0;
    int64_t batchFirstLine_ = 0;
    QElapsedTimer batchTime_;  // since the batch began
    int32_t batchCipher_ = 0;  // the field cipher in use when the batch began
    ImportProgress* progress_ = nullptr;
    // After "Import Stopped" the window stays with its assignments and pictures, and the next
    // run goes on at the line that stopped this one (the lines before it were added); 0 when
    // no run stopped.
    int64_t resumeLine_ = 0;
    // The statement that reads the highest ID, prepared once for the run.
    std::map<std::string, SqlStatement> statements_;

    QTableWidget* importList_ = nullptr;
    QTableWidget* targetList_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* recordLabel_ = nullptr;
    QPushButton* picture_ = nullptr;
    QPushButton* assign_ = nullptr;
    QPushButton* auto_ = nullptr;
    QPushButton* unassign_ = nullptr;
    QCheckBox* stripHeader_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
};

// File > Tools > Import: the user logs in ("Select User"), opens the Passwords file and picks
// the file to import; then the assignment window opens. A cancelled log-in or dialog, or a
// file without a line, ends it without a window.
void StartImportPasswords(Application& app);

}  // namespace ql
