/*
 * Keeps a numbered table of message templates and the state that fills their placeholders, and
 * reports a number by formatting its template and showing it through the message service according
 * to its level. The setters and the procedure stack set that state before a report, and it stays
 * until it is replaced or cleared, so a %Message or %Field set for one report also shows in later
 * ones. Format scans a template once, and Report keeps each formatted text as %Previous for the
 * next report.
 */
#include "platform/runtime/error_manager.h"

#include <algorithm>
#include <utility>

#include "platform/runtime/message_service.h"

namespace ql {
namespace {

// The standard templates, which Initialize copies into the table; SetMessage can replace any of
// them or add others.
const std::pair<int, ErrorMessage> kStandardMessages[] = {
    {kErrorRange,
     {"Range Error", "The value of %Field must be between %Message.", CompletionLevel::Notify}},
    {kErrorFieldRequired, {"Required Field", "%Field must have a value.", CompletionLevel::Notify}},
    {kErrorDuplicateKey,
     {"Duplicate Key",
      "Another record of the %File file already has this value of %Field.|The record was not "
      "saved.",
      CompletionLevel::Notify}},
    {kErrorRecordNotFound,
     {"Record Not Found", "The record was not found in the %File file.", CompletionLevel::Notify}},
    {kErrorFileOpen,
     {"File Open Error", "The %File file could not be opened.|Error: %Error.",
      CompletionLevel::Notify}},
    {kErrorRecordNotAdded,
     {"Record was not added",
      "An error (%ErrorText) was experienced when adding a record to the %File file.",
      CompletionLevel::Notify}},
    {kErrorRecordNotDeleted,
     {"Record was not deleted",
      "An error (%ErrorText) was experienced when deleting a record from the %File file.",
      CompletionLevel::Notify}},
    {kErrorRecordNotUpdated,
     {"Record was not updated",
      "An error (%ErrorText) was experienced when making changes to the %File file.",
      CompletionLevel::Notify}},
    {kErrorRecordChanged,
     {"Record Changed",
      "This record was changed by another program. Your changes were not saved.|Close this "
      "window and open the record again to see the changes, then make yours once more.",
      CompletionLevel::Notify}},
    {kErrorOwnerMissing,
     {"Record Not Saved", "%Message|This record was not saved.", CompletionLevel::Notify}},
    {kErrorRestrictUpdate,
     {"Referential Integrity Update Error",
      "This record is referenced from the file %File. Linking field(s) have been restricted "
      "from change and have been reset to original values.",
      CompletionLevel::Notify}},
    {kErrorRestrictDelete,
     {"Referential Integrity Delete Error",
      "This record is referenced from the file %File. This record cannot be deleted while "
      "these references exist.",
      CompletionLevel::Notify}},
};

}  // namespace

ErrorManager::ErrorManager() {
    Initialize();
}

void ErrorManager::Initialize() {
    // Clearing first drops messages added with SetMessage and all state, so Initialize always
    // starts from the standard table alone.
    Shutdown();
    for (const auto& [number, message] : kStandardMessages) {
        table_[number] = message;
    }
}

void ErrorManager::Shutdown() {
    table_.clear();
    procedures_.clear();
    file_.clear();
    field_.clear();
    messageText_.clear();
    errorCode_ = 0;
    errorText_.clear();
    driverErrorCode_.clear();
    driverErrorText_.clear();
    previous_.clear();
}

void ErrorManager::SetMessage(int number, ErrorMessage message) {
    table_[number] = std::move(message);
}

const ErrorMessage* ErrorManager::FindMessage(int number) const {
    const auto found = table_.find(number);
    return found == table_.end() ? nullptr : &found->second;
}

void ErrorManager::PushProcedure(const QString& name) {
    procedures_.push_back(name);
}

void ErrorManager::PopProcedure(const QString& name) {
    const auto found = std::find(procedures_.rbegin(), procedures_.rend(), name);
    if (found != procedures_.rend()) {
        // A reverse iterator's base points one past its element, hence std::next. With [A, B, A],
        // popping A removes the last A and leaves [A, B]; a name not on the stack changes nothing.
        procedures_.erase(std::next(found).base());
    }
}

QString ErrorManager::CurrentProcedure() const {
    // An empty stack gives a blank %Procedure.
    return procedures_.empty() ? QString() : procedures_.back();
}

QString ErrorManager::Format(const QString& text) const {
    const QString errorCode = QString::number(errorCode_);
    const QString procedure = CurrentProcedure();
    // Driver failures show the driver's text and code; every other error shows the storage text
    // and number.
    const QString error = errorCode_ == kDriverErrorCode
                              ? QStringLiteral("%1 (%2)").arg(driverErrorText_, driverErrorCode_)
                              : QStringLiteral("%1 (%2)").arg(errorText_, errorCode);
    // Longer names first, so "%FileErrorCode" is not taken for "%File" followed by text.
    const std::pair<QLatin1StringView, const QString*> placeholders[] = {
        {QLatin1StringView("%FileErrorCode"), &driverErrorCode_},
        {QLatin1StringView("%FileError"), &driverErrorText_},
        {QLatin1StringView("%File"), &file_},
        {QLatin1StringView("%ErrorCode"), &errorCode},
        {QLatin1StringView("%ErrorText"), &errorText_},
        {QLatin1StringView("%Error"), &error},
        {QLatin1StringView("%Message"), &messageText_},
        {QLatin1StringView("%Field"), &field_},
        {QLatin1StringView("%Procedure"), &procedure},
        {QLatin1StringView("%Previous"), &previous_},
    };
    QString result;
    qsizetype i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == QLatin1Char('%')) {
            for (const auto& [name, value] : placeholders) {
                // At each "%", the first placeholder in list order that the rest of the text
                // starts with is taken, so "%Files" gives the file and then "s".
                if (QStringView(text).mid(i).startsWith(name)) {
                    result += *value;
                    i += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        // A "%" that starts no known name is copied unchanged, as is every other character.
        if (!replaced) {
            result += text[i++];
        }
    }
    return result;
}

CompletionLevel ErrorManager::Report(int number, const QString& message) {
    SetMessageText(message);
    return Report(number);
}

CompletionLevel ErrorManager::Report(int number) {
    ErrorMessage message;
    if (const ErrorMessage* found = FindMessage(number)) {
        message = *found;
    } else {
        // The number goes into the text here, and %Procedure is left for Format to fill.
        message = {"Program Error",
                   QStringLiteral("Error number %1 has no message (%Procedure).").arg(number),
                   CompletionLevel::Program};
    }
    const QString text = Format(message.text);
    // Stored after formatting, so a %Previous in this text still shows the report before.
    previous_ = text;

    MessageService& messages = Messages();
    switch (message.level) {
        case CompletionLevel::Benign:
            return CompletionLevel::Benign;
        case CompletionLevel::User:
        case CompletionLevel::Cancel:
            // Yes is the default button; any answer other than Yes gives Cancel.
            return messages.Show(message.title, text, MessageIcon::Question, MessageButtons::YesNo,
                                 MessageButton::Yes) == MessageButton::Yes
                       ? CompletionLevel::Benign
                       : CompletionLevel::Cancel;
        case CompletionLevel::Fatal:
            messages.Show(message.title,
                          text + QStringLiteral("  Press OK to end this application"),
                          MessageIcon::Stop, MessageButtons::Ok);
            // Halt comes after Show returns, and Fatal is still returned for callers that see it.
            messages.Halt({});
            return CompletionLevel::Fatal;
        case CompletionLevel::Program:
        case CompletionLevel::Notify:
            messages.Show(message.title, text, MessageIcon::Stop, MessageButtons::Ok);
            return message.level;
    }
    // Reached only by a level value outside the listed ones, which is returned as it is.
    return message.level;
}

ErrorManager& GlobalErrorManager() {
    // Built on the first call, so callers running during other files' global setup still get a
    // constructed manager.
    static ErrorManager manager;
    return manager;
}

}  // namespace ql
