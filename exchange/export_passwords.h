#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/dictionary/file_manager.h"
#include "core/login/user_session.h"
#include "platform/ui/window_manager.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace ql {

class Application;

// "Choose Fields for Export...": writes the logged-in user's password records to a
// comma-separated file, in the order service, name. The user logs in when the window opens
// (a cancelled log-in closes it with "Export Cancelled."), then chooses which of the 20
// fields are written and in which order (all at first), may change a field's picture and may
// ask for a header line of field names. OK asks for the file, writes it and tells how many
// records were exported ("Done").
//
// Controls by object name: the lists "allFields" and "exportFields" (several rows may be
// tagged: click, Ctrl+click, Shift+click, Ctrl+Space), "addButton", "removeButton", "upButton",
// "downButton", "pictureButton", the kind display "pictureKind", the check box
// "includeHeader", "okButton" and "cancelButton".
//
// The password is written as it is stored; with a field cipher as its cipher bytes in
// hexadecimal (see CsvValueOf), which the import takes back unchanged.
class ExportPasswords : public WindowManager {
    Q_OBJECT

  public:
    explicit ExportPasswords(Application& app, QWidget* parent = nullptr);
    ~ExportPasswords() override;

    // One export field: its column name and picture.
    struct FieldRow {
        QString field;
        QString picture;
    };
    const std::vector<FieldRow>& ExportFields() const { return chosen_; }
    // The number of records the last export wrote.
    long Exported() const { return exported_; }

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;
    int Shutdown() override;

  private:
    void LogIn();
    void SetControlsEnabled(bool enabled);
    void AddFields();
    void RemoveFields();
    void Shift(int by);
    void ChangePicture();
    void ShowChosen(int current);
    void ShowKind();
    void Export();
    // Writes one line per record of the user.
    void WriteRecords(class CsvFile& csv);

    Application& app_;
    std::optional<UserSession> session_;
    std::vector<FieldRow> available_;
    std::vector<FieldRow> chosen_;
    std::vector<FileManager*> openedFiles_;
    long exported_ = 0;
    QListWidget* all_ = nullptr;
    QListWidget* export_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* picture_ = nullptr;
    QLabel* kind_ = nullptr;
    QCheckBox* header_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the export window (File > Tools > Export); nullptr when it could not open.
ExportPasswords* OpenExportPasswords(Application& app);

// The kind of a picture as the field windows show it: "Alpha-numeric" for text, "Numeric"
// for numbers, else the picture itself.
QString PictureKindText(const QString& picture, const QString& textKind);

}  // namespace ql
