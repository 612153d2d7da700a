/*
 * Init scans the window's controls once and records each entry control whose "required" property
 * is true, together with its prompt, its tips and its field name. SetField and RemoveField then
 * adjust that list. Validate walks the list in order and stops at the first shown, required and
 * empty control: it selects that control and shows a message built by MessageFor from the
 * template. The property is read again at validation time, so setting it to false later exempts a
 * control without removing it from the list.
 */
#include "core/helpers/required_fields.h"

#include <QLabel>
#include <QWidget>
#include <algorithm>

#include "core/helpers/form_controls.h"
#include "platform/runtime/clip_right.h"
#include "platform/runtime/message_service.h"

namespace ql {

namespace {

bool IsRequired(const QWidget* control) {
    return control->property("required").toBool();
}

}  // namespace

void RequiredFieldsClass::Init(QWidget& window, const QString& title, const QString& textTemplate,
                               bool validateOnFieldAccept) {
    fields_.clear();
    title_ = title;
    template_ = textTemplate;
    validateOnFieldAccept_ = validateOnFieldAccept;

    const QList<QWidget*> controls = ControlsInOrder(window);
    // Carries the text of the most recent label passed, which serves as the prompt when no label
    // names the control as its buddy.
    QString prompt;
    for (QWidget* control : controls) {
        if (auto* label = qobject_cast<QLabel*>(control)) {
            prompt = CleanPrompt(label->text());
            continue;
        }
        if (!IsEntryControl(control) || !IsRequired(control)) {
            continue;
        }
        QString fieldPrompt = prompt;
        // The buddy search covers every control, including labels placed after the entry, and a
        // buddy label wins over the nearest label before it.
        for (QWidget* other : controls) {
            auto* label = qobject_cast<QLabel*>(other);
            if (label != nullptr && label->buddy() == control) {
                fieldPrompt = CleanPrompt(label->text());
                break;
            }
        }
        fields_.push_back({control, fieldPrompt, control->statusTip(), control->toolTip(),
                           control->property("fieldName").toString()});
    }
}

void RequiredFieldsClass::SetField(QWidget* control, const QString& prompt, const QString& message,
                                   const QString& tip, const QString& fieldName, bool add) {
    const auto it = std::find_if(fields_.begin(), fields_.end(),
                                 [control](const Field& f) { return f.control == control; });
    // The prompt is cleaned here too, so callers may pass a raw label text such as "&Name:".
    Field field{control, CleanPrompt(prompt), message, tip, fieldName};
    // An existing entry is replaced where it stands, so the validation order stays the same;
    // without `add`, an unknown control is ignored.
    if (it != fields_.end()) {
        *it = field;
    } else if (add) {
        fields_.push_back(field);
    }
}

void RequiredFieldsClass::RemoveField(QWidget* control) {
    std::erase_if(fields_, [control](const Field& f) { return f.control == control; });
}

QWidget* RequiredFieldsClass::Validate(bool skipDisabled) {
    for (const Field& field : fields_) {
        QWidget* control = field.control;
        if (!IsShownOnForm(control) || (skipDisabled && !control->isEnabled()) ||
            !IsRequired(control)) {
            continue;
        }
        // Contents made only of whitespace count as empty.
        if (!ControlContents(control).trimmed().isEmpty()) {
            continue;
        }
        // The control is selected before the message appears so the focus lands on the empty
        // field, and the return ends the scan, so each call shows at most one message.
        SelectControl(control);
        Messages().Show(title_, MessageFor(template_, field), MessageIcon::Exclamation,
                        MessageButtons::Ok);
        return control;
    }
    return nullptr;
}

void RequiredFieldsClass::Kill() {
    fields_.clear();
}

QString RequiredFieldsClass::MessageFor(const QString& textTemplate, const Field& field) {
    QString text = textTemplate;
    const QString quote = QStringLiteral("\"");
    // Placeholders match in any letter case. The prompt passes through ClipRight, and the prompt
    // and the field name are wrapped in double quotes, while the message and the tip go in as they
    // are.
    text.replace(QStringLiteral("@PROMPT"), quote + ClipRight(field.prompt) + quote,
                 Qt::CaseInsensitive);
    text.replace(QStringLiteral("@MSG"), field.message, Qt::CaseInsensitive);
    text.replace(QStringLiteral("@TIP"), field.tip, Qt::CaseInsensitive);
    text.replace(QStringLiteral("@FIELD"), quote + field.fieldName + quote, Qt::CaseInsensitive);
    return text;
}

}  // namespace ql
