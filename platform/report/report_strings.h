#pragma once

#include <QString>

namespace ql::report {

// The texts of the report progress window and of the report questions and notes.
struct ReportStrings {
    QString progWinTitlePrvw;
    QString progWinTitlePrnt;
    QString progWinPctText;
    QString progWinUsrText;
    QString askPrvwDialogTitle;
    QString askPrvwDialogText;
    QString cancelAreYouSureTitle;
    QString cancelAreYouSureText;
    QString cancelPrvwPartialTitle;
    QString cancelPrvwPartialText;  // "|" breaks the line
    QString nothingToPrvwTitle;
    QString nothingToPrvwText;
    QString nothingToPrntTitle;
    QString nothingToPrntText;
};

// The section of the settings file that holds them.
inline constexpr char kDisplayStringsSection[] = "DISPLAY STRINGS 2.0";

// Reads the report strings from the section "DISPLAY STRINGS 2.0" of `settingsFile` (its name
// cut to 62 characters; "WIN.INI" when blank), each with its built-in default; the ask text,
// ask title and user text are the defaults of "AskPrvwDialogText", "AskPrvwDialogTitle" and
// "ProgWinUsrText". Each value is cut to 63 characters ("CancelPrvwPartialText" 127). A missing
// file or key gives the default; the file is never written. Every run reads it afresh and keeps
// its own copy.
ReportStrings LoadReportStrings(const QString& askText, const QString& askTitle,
                                const QString& userText, const QString& settingsFile);

}  // namespace ql::report
