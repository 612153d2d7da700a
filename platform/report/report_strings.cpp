/*
 * Fills the report's display texts from one section of a settings file. Each text falls back to a
 * built-in or caller-given default and is cut to a fixed length.
 */
#include "platform/report/report_strings.h"

#include <QFileInfo>

#include "platform/runtime/ini_file.h"

namespace ql::report {

ReportStrings LoadReportStrings(const QString& askText, const QString& askTitle,
                                const QString& userText, const QString& settingsFile) {
    // The name is cut to its field's length before the path is taken apart, as the file
    // reader sees it.
    QString path = settingsFile;
    const QString name = QFileInfo(path).fileName();
    // The name sits at the end of the path, so chopping the path's tail shortens the name alone. A
    // 70-character name loses its last 8 characters.
    if (name.size() > 62) {
        path.chop(name.size() - 62);
    }
    path = path.trimmed();
    // A blank path, or one that leaves no file name after trimming (ending in a separator), falls
    // back to "WIN.INI".
    if (path.isEmpty() || QFileInfo(path).fileName().isEmpty()) {
        path = QStringLiteral("WIN.INI");
    }
    const IniFile file = IniFile::Load(path);
    const QString section = QString::fromLatin1(kDisplayStringsSection);
    // The fallback is cut to the same length as a stored value, 63 characters unless another
    // length is given.
    const auto read = [&](const char* key, const QString& fallback, int length = 63) {
        return file.Get(section, QString::fromLatin1(key), fallback).left(length);
    };
    ReportStrings strings;
    strings.progWinTitlePrvw = read("ProgWinTitlePrvw", QStringLiteral("Generating Report"));
    strings.progWinTitlePrnt = read("ProgWinTitlePrnt", QStringLiteral("Printing Report"));
    strings.progWinPctText = read("ProgWinPctText", QStringLiteral("% Completed"));
    strings.progWinUsrText = read("ProgWinUsrText", userText);
    strings.askPrvwDialogTitle = read("AskPrvwDialogTitle", askTitle);
    strings.askPrvwDialogText = read("AskPrvwDialogText", askText);
    strings.cancelAreYouSureTitle = read("CancelAreYouSureTitle", QStringLiteral("Question"));
    strings.cancelAreYouSureText = read(
        "CancelAreYouSureText", QStringLiteral("Are you sure you want to CANCEL this Report?"));
    strings.cancelPrvwPartialTitle = read("CancelPrvwPartialTitle", QStringLiteral("Question"));
    strings.cancelPrvwPartialText = read(
        "CancelPrvwPartialText",
        QStringLiteral("Report Cancellation Requested!||Preview Report generated so far?"), 127);
    strings.nothingToPrvwTitle = read("NothingToPrvwTitle", QStringLiteral("NOTE..."));
    strings.nothingToPrvwText = read("NothingToPrvwText", QStringLiteral("Nothing to Preview."));
    strings.nothingToPrntTitle = read("NothingToPrntTitle", QStringLiteral("NOTE..."));
    strings.nothingToPrntText = read("NothingToPrntText", QStringLiteral("Nothing to Print."));
    return strings;
}

}  // namespace ql::report
