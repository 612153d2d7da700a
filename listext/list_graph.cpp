/*
 * Counts a list column's values into categories and supplies what a bar graph of them needs.
 * GraphCategories keeps a map from value to count plus the number of rows added, and Categories
 * turns these into percents of that row count. Other functions cover colours (packed colour
 * values, and a text colour chosen by contrast), category texts (weekday, month, hour band), the
 * bar label, legend preferences read from a settings file, and the bar layout that GraphGeometry's
 * BarX and WholePercents read. QueryFilterText turns a query's field limits into one readable
 * filter line.
 */
#include "listext/list_graph.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/ini_file.h"
#include "platform/ui/query_manager.h"

namespace ql {

namespace {

// Only blanks are dropped, not tabs. An empty or all-blank text gives an empty text, e.g. "ab  "
// becomes "ab".
QString TrimTrailing(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ') {
        --end;
    }
    return text.left(end);
}

// `from` and `to` are two-character hour texts, compared as strings. `text` replaces a time whose
// hour falls between them.
struct Band {
    const char* from;
    const char* to;
    const char* text;
};

// The hour is the text's first two characters (a shorter text padded with blanks), so a
// time "07:45" falls in the band of hour 07 and not past its bound.
void ApplyBands(QString& text, const std::vector<Band>& bands) {
    // The comparison is between texts, so it matches the order of numbers only for two-digit
    // hours; "07" is at least "04" and at most "07".
    const QString hour = text.left(2).leftJustified(2, u' ');
    for (const Band& band : bands) {
        if (hour >= QLatin1String(band.from) && hour <= QLatin1String(band.to)) {
            // The band text is padded to the old text's length so the column width holds.
            // leftJustified does not cut, so a shorter time text becomes the whole band text.
            text = QString::fromLatin1(band.text).leftJustified(text.size(), u' ');
            // The first band that matches wins; the shown bands do not overlap.
            return;
        }
    }
}

}  // namespace

void GraphCategories::Add(const QString& value) {
    // A value seen for the first time starts at zero in the map, so it counts 1 here. rows_ grows
    // on every call, so the counts always add up to Rows().
    ++counts_[TrimTrailing(value).left(kGraphValueLength)];
    ++rows_;
}

void GraphCategories::Clear() {
    counts_.clear();
    rows_ = 0;
}

std::vector<GraphCategory> GraphCategories::Categories() const {
    std::vector<GraphCategory> out;
    out.reserve(counts_.size());
    for (const auto& [value, count] : counts_) {
        // Rounds to one decimal by way of tenths, e.g. 1 of 3 rows: 1000/3 = 333.3, rounded to
        // 333, then 33.3. With no rows counted the map is empty too, and the zero branch only
        // keeps the division safe.
        const double percent = rows_ > 0 ? std::round(count * 1000.0 / rows_) / 10.0 : 0.0;
        out.push_back({value, count, percent});
    }
    return out;
}

// Low byte red, next green, third blue; the top byte is ignored. E.g. 0x0000FF gives (255, 0, 0).
// Every negative value gives black, not only -1.
QColor ColorOfValue(int32_t value) {
    if (value < 0) {
        return QColor(Qt::black);
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

namespace {

// Relative luminance as the contrast ratio takes it (sRGB, linearised).
double Luminance(const QColor& color) {
    auto channel = [](double c) {
        // Each channel is in 0..1 here.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // Ranges from 1 (same colours) to 21 (black against white: 1.05 / 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

QColor ReadableTextOn(const QColor& background, const QColor& preferred) {
    constexpr double kReadable = 4.5;
    if (Contrast(background, preferred) >= kReadable) {
        return preferred;
    }
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // On a tie, black is chosen.
    return Contrast(background, black) >= Contrast(background, white) ? black : white;
}

QString WeekdayName(int day) {
    static const char* const names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    if (day < 1 || day > 7) {
        return QString();
    }
    // arg(day, 2) right-aligns the number in two characters, e.g. 3 gives " 3 =Tuesday". That is
    // the shape BarText looks for.
    return QStringLiteral("%1 =%2").arg(day, 2).arg(QLatin1String(names[day - 1]));
}

QString MonthName(int month) {
    static const char* const names[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
    if (month < 1 || month > 12) {
        return QString();
    }
    return QStringLiteral("%1 =%2").arg(month, 2).arg(QLatin1String(names[month - 1]));
}

void FourHourBand(QString& text) {
    // Each band text is 11 characters, so a five-character time such as "09:30" becomes the full
    // "08:00-11:59".
    ApplyBands(text, {{"00", "03", "00:00-03:59"},
                      {"04", "07", "04:00-07:59"},
                      {"08", "11", "08:00-11:59"},
                      {"12", "15", "12:00-15:59"},
                      {"16", "19", "16:00-19:59"},
                      {"20", "23", "20:00-23:59"}});
}

void SixHourBand(QString& text) {
    ApplyBands(text, {{"00", "05", "00:00-05:59"},
                      {"06", "11", "06:00-11:59"},
                      {"12", "17", "12:00-17:59"},
                      {"18", "23", "18:00-23:59"}});
}

QString BarText(const QString& value) {
    // Characters 2 and 3 being " =" marks a WeekdayName or MonthName text, e.g. " 5 =May" gives
    // "May". Other values are shown whole.
    if (value.mid(2, 2) == QLatin1String(" =")) {
        return value.mid(4);
    }
    return value;
}

GraphPreferences GraphPreferences::Load(const QString& iniFileName) {
    // The default colour names for the eight bar slots, looked up by FindColor.
    static const char* const defaults[8] = {"Maroon", "Olive", "Navy", "Silver",
                                            "Purple", "Green", "Teal", "Gray"};
    const IniFile ini = IniFile::Load(iniFileName);
    const QString section = QStringLiteral("ListExtPreferences");
    GraphPreferences p;
    for (int i = 0; i < 8; ++i) {
        // Keys run "Col01" to "Col08".
        const QString key = QStringLiteral("Col%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        // An unknown name leaves the bar black.
        FindColor(ini.Get(section, key, QLatin1String(defaults[i])), p.colors[i]);
    }
    p.fontName = ini.Get(section, QStringLiteral("FontName"), QStringLiteral("Arial")).trimmed();
    bool ok = false;
    // A size that is not a number, or not above zero, falls back to 12.
    int v = ini.Get(section, QStringLiteral("FontSize"), QStringLiteral("12")).trimmed().toInt(&ok);
    p.fontSize = ok && v > 0 ? v : 12;
    v = ini.Get(section, QStringLiteral("FontColor"), QStringLiteral("0")).trimmed().toInt(&ok);
    // A colour that is not a number falls back to 0. Negative values are kept, and ColorOfValue
    // draws them black.
    p.fontColor = ok ? v : 0;
    v = ini.Get(section, QStringLiteral("FontStyle"), QStringLiteral("700")).trimmed().toInt(&ok);
    p.fontStyle = ok ? v : 700;
    return p;
}

QFont GraphPreferences::Font() const {
    QFont font(fontName);
    font.setPointSize(fontSize);
    // The style's weight part; italic, underline and strike-out are its higher bits.
    font.setWeight(QFont::Weight(std::clamp(fontStyle & 0xFFF, 100, 900)));
    font.setItalic((fontStyle & 0x1000) != 0);
    font.setUnderline((fontStyle & 0x2000) != 0);
    font.setStrikeOut((fontStyle & 0x4000) != 0);
    return font;
}

GraphGeometry ComputeGraphGeometry(int width, int height, int n) {
    GraphGeometry g;
    // Clamped so that zero categories do not divide by zero.
    n = std::max(n, 1);
    // With six or more bars, each bar fills its share of width - 80. E.g. width 800, n 20: 720/20
    // - 4 = 32. With n 80, 9 - 4 = 5 is under 10, so the gap drops to 2 and bars get 7.
    if (n >= 6) {
        g.gap = 4;
        g.barWidth = (width - 80) / n - 4;
        if (g.barWidth < 10) {
            g.gap = 2;
            g.barWidth = (width - 80) / n - 2;
        }
    } else {
        // With fewer than six bars, a gap is a fifth of each slot in width - 160. E.g. width 800,
        // n 2: 640/2 = 320, gap 64, bar 256.
        g.gap = ((width - 160) / n) / 5;
        g.barWidth = 4 * g.gap;
    }
    // Leaves 50 pixels under the axis for the count and percent lines.
    g.axisY = height - 50;
    // Centres the span of n bars and n-1 gaps, then shifts it 32 right to leave room for the
    // captions. E.g. width 800 with bar 256 and gap 64 for n 2: span 576, (800 - 576)/2 + 32 =
    // 144.
    g.x0 = (width - ((n - 1) * (g.barWidth + g.gap) + g.barWidth)) / 2 + 32;
    return g;
}

QString PercentText(double percent, bool whole) {
    // lround rounds halves away from zero: 12.5 shows as "13".
    return whole ? QString::number(std::lround(percent)) : QString::number(percent, 'f', 1);
}

QString QueryFilterText(const QueryManager& query, const std::map<QString, QString>& names) {
    QStringList terms;
    // Strips at most one of each mark, in the order given. With "~^", "~^x" gives "x", but "^~x"
    // gives "~x". The value is taken by copy, so the field is not changed.
    auto bare = [](QString value, const char* marks) {
        for (const char* m = marks; *m != 0; ++m) {
            if (value.startsWith(QLatin1Char(*m))) {
                value.remove(0, 1);
            }
        }
        return value;
    };
    for (const QueryManager::Field& f : query.Fields()) {
        const auto named = names.find(f.name);
        // The `names` entry wins, then the trimmed title, then the bare field name when the title
        // is blank.
        const QString title = named != names.end()          ? named->second
                              : f.title.trimmed().isEmpty() ? f.name
                                                            : f.title.trimmed();
        if (!f.equal.isEmpty()) {
            // A leading '~' makes the limit a not-equal test.
            const bool notEqual = f.equal.startsWith(u'~');
            terms << title + (notEqual ? QStringLiteral("<>") : QStringLiteral("=")) +
                         bare(f.equal, "~^");
        }
        if (!f.lower.isEmpty()) {
            // A leading '=' makes a bound inclusive (">=" or "<="); without it the bound is
            // strict.
            terms << title +
                         (f.lower.startsWith(u'=') ? QStringLiteral(">=") : QStringLiteral(">")) +
                         bare(f.lower, "=^");
        }
        if (!f.upper.isEmpty()) {
            terms << title +
                         (f.upper.startsWith(u'=') ? QStringLiteral("<=") : QStringLiteral("<")) +
                         bare(f.upper, "=^");
        }
    }
    // A query with no limits set gives an empty text.
    return terms.join(QStringLiteral(" AND "));
}

}  // namespace ql
