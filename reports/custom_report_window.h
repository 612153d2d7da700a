#pragma once

#include <string>
#include <vector>

#include "core/helpers/sheet_wizard.h"
#include "platform/ui/window_manager.h"
#include "reports/custom_report_design.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace ql {

// "Wizard:CustomReport": the design window of the user-designed report, a wizard over the
// sheet "sheet" that starts from a design (the last one) and answers the new one.
//
// Pages: "Fields": the list "availableList" (the fields not chosen, by caption) and the list
// "chosenList" (the chosen fields, in their order), with "addButton" (a double click adds
// too), "removeButton", "upButton" and "downButton"; "Order": the list "orderList", "(File
// order)" and the seven orders; "Options": the check boxes "headBox", "footBox", "pageBox",
// "totalBox" and "suppressBox"; "Conditions": the list "conditionList" (the conditions, as
// "Level at least 3"), the drop-down lists "conditionField" (the fields by caption) and
// "conditionComparison" (the comparisons of that field), the entry "conditionValue" (a date
// in the date picture the window is given, a time as the field shows it), "addConditionButton"
// and "removeConditionButton". Buttons "backButton", "nextButton", "finishButton",
// "cancelButton" and "helpButton".
//
// "&Finish" works from any page; without a chosen field it stops with a note and stays on
// the fields. Responds 1 with the design in Design(), 2 when cancelled.
class CustomReportWindow : public WindowManager {
    Q_OBJECT

  public:
    explicit CustomReportWindow(CustomReportDesign design, std::string datePicture = "@d2",
                                QWidget* parent = nullptr);

    const CustomReportDesign& Design() const { return design_; }

  protected:
    int Initialize() override;
    void HandleAcceptedControl(QWidget* control) override;

  private:
    void BuildWindow();
    QWidget* BuildFieldsPage();
    QWidget* BuildOrderPage();
    QWidget* BuildOptionsPage();
    QWidget* BuildConditionsPage();
    void ShowComparisons();
    // The condition's field, comparison and value as the list shows them.
    QString Describe(const CustomReportCondition& condition) const;
    void AddCondition();
    void RemoveCondition();
    void Fill();
    void MoveChosen(QListWidget* from, QListWidget* to);
    void Shift(int by);
    bool TakeFinish();

    CustomReportDesign design_;
    std::string datePicture_;
    std::vector<CustomReportCondition> conditions_;
    SheetWizard steps_;
    QTabWidget* sheet_ = nullptr;
    QListWidget* available_ = nullptr;
    QListWidget* chosen_ = nullptr;
    QListWidget* order_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QCheckBox* head_ = nullptr;
    QCheckBox* foot_ = nullptr;
    QCheckBox* page_ = nullptr;
    QCheckBox* total_ = nullptr;
    QCheckBox* suppress_ = nullptr;
    QListWidget* conditionList_ = nullptr;
    QComboBox* conditionField_ = nullptr;
    QComboBox* comparison_ = nullptr;
    QLineEdit* conditionValue_ = nullptr;
    QPushButton* addCondition_ = nullptr;
    QPushButton* removeCondition_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* finish_ = nullptr;
    QPushButton* help_ = nullptr;
};

}  // namespace ql
