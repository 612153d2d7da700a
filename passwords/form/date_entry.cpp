/*
 * Derives the typed form of a date picture and checks typed dates against it. Both rest on one
 * sample date shown through the picture, whose day, month and year digits cannot be mistaken for
 * each other.
 */
#include "passwords/form/date_entry.h"

#include <QRegularExpression>
#include <utility>

#include "platform/runtime/picture.h"

namespace ql {
namespace {

// 31 December 2026: each of its parts is told apart from the others when shown.
std::string SampleShown(const std::string& picture) {
    // If the fixed text cannot be read, "0" is formatted instead.
    const std::string day = Deformat("2026/12/31", "@d10").value_or("0");
    return Format(std::string_view(day), picture).value_or("");
}

bool ShowsFourDigitYear(const std::string& picture) {
    return SampleShown(picture).find("2026") != std::string::npos;
}

}  // namespace

QString DateEntryForm(const std::string& picture) {
    QString form = QString::fromStdString(SampleShown(picture));
    // The two-digit year is replaced only when no four-digit year is shown, so "2026" never turns
    // into "20YY".
    if (form.contains(QLatin1String("2026"))) {
        form.replace(QLatin1String("2026"), QLatin1String("YYYY"));
    } else {
        form.replace(QLatin1String("26"), QLatin1String("YY"));
    }
    form.replace(QLatin1String("31"), QLatin1String("DD"));
    form.replace(QLatin1String("12"), QLatin1String("MM"));
    // A month shown by name, in the case the picture shows it.
    for (const auto& [name, word] : {std::pair{"DECEMBER", "MONTH"}, std::pair{"December", "Month"},
                                     std::pair{"DEC", "MON"}, std::pair{"Dec", "Mon"}}) {
        // Longer names are replaced first: "DECEMBER" becomes "MONTH", where replacing "DEC" first
        // would give "MONEMBER".
        form.replace(QLatin1String(name), QLatin1String(word));
    }
    return form;
}

bool IsDateOfPicture(const QString& text, const std::string& picture) {
    if (text.trimmed().isEmpty()) {
        return true;
    }
    if (!Deformat(text.toStdString(), picture)) {
        return false;
    }
    static const QRegularExpression kFourDigits(QStringLiteral("\\d{4}"));
    // Example: under a four-digit picture, "1/2/3" is read as a date but fails, because it holds
    // no run of four digits.
    return !ShowsFourDigitYear(picture) || text.contains(kFourDigits);
}

}  // namespace ql
