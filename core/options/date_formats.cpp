/*
 * Maps between the sample texts of the report date formats shown in the Options window and the
 * tokens stored for them. One fixed table is searched linearly in both directions.
 */
#include "core/options/date_formats.h"

#include <iterator>

namespace ql {
namespace {

struct DateFormat {
    const char* text;
    const char* token;
};

// The order here is the order of the list offered; each text and each token appears once, so a
// lookup either way finds one partner.
constexpr DateFormat kDateFormats[] = {
    {"Windows Default", "d17"}, {"October 31, 1959", "d4"},   {"OCT 31,1959", "d3"},
    {"10/31/59", "d1"},         {"10/31/1959", "d2"},         {"31 OCT 59", "d7"},
    {"31 OCT 1959", "d8"},      {"31/10/59", "d5"},           {"31/10/1959", "d6"},
    {"59/10", "d15"},           {"1959/10", "d16"},           {"10/59", "d13"},
    {"10/1959", "d14"},         {"Windows Default 2", "d18"},
};

}  // namespace

QStringList DateFormatTexts() {
    QStringList texts;
    for (const DateFormat& format : kDateFormats) {
        texts << QString::fromLatin1(format.text);
    }
    return texts;
}

QString DateFormatText(const QString& token) {
    for (const DateFormat& format : kDateFormats) {
        if (token == QLatin1String(format.token)) {
            return QString::fromLatin1(format.text);
        }
    }
    return token;
}

QString DateFormatToken(const QString& text, const QString& current) {
    for (const DateFormat& format : kDateFormats) {
        if (text == QLatin1String(format.text)) {
            return QString::fromLatin1(format.token);
        }
    }
    // An unknown token is shown as itself, and since that text is not in the table, this returns
    // current, so the token survives a save unchanged.
    return current;
}

}  // namespace ql
