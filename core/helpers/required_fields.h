#pragma once

#include <QString>
#include <vector>

class QWidget;

namespace ql {

// Keeps a form from completing while one of its required entries is empty. A control
// is required while its "required" property is true; its message is its status tip,
// its tip the tool tip and its field name the "fieldName" property. The prompt is the
// label whose buddy it is, else the nearest label before it.
class RequiredFieldsClass {
  public:
    struct Field {
        QWidget* control = nullptr;
        QString prompt;  // without '&' and ':'
        QString message;
        QString tip;
        QString fieldName;
    };

    // Collects the window's required entries. The template may hold "@PROMPT", "@MSG",
    // "@TIP" and "@FIELD".
    void Init(QWidget& window, const QString& title, const QString& textTemplate,
              bool validateOnFieldAccept);
    // Stores the texts of a queued control, or queues it when `add` is set.
    void SetField(QWidget* control, const QString& prompt, const QString& message,
                  const QString& tip, const QString& fieldName, bool add);
    void RemoveField(QWidget* control);
    // The first required control on the form whose contents are empty, after selecting
    // it and showing the message; nullptr when none is empty. Disabled controls are
    // skipped when skipDisabled is set.
    QWidget* Validate(bool skipDisabled);
    void Kill();

    bool ValidateOnFieldAccept() const { return validateOnFieldAccept_; }
    const std::vector<Field>& Fields() const { return fields_; }

    // The message for a field: the template with the placeholders replaced.
    static QString MessageFor(const QString& textTemplate, const Field& field);

  private:
    std::vector<Field> fields_;
    QString title_;
    QString template_;
    bool validateOnFieldAccept_ = false;
};

}  // namespace ql
