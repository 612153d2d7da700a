#pragma once

#include "listext/color_names.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

namespace ql {

class QueryManager;

// The most categories a graph shows; one more abandons it.
inline constexpr int kGraphMaxCategories = 150;
// Characters of a value that decide its category.
inline constexpr int kGraphValueLength = 80;

// One bar of a category graph.
struct GraphCategory {
    QString value;
    int count = 0;
    double percent = 0;  // count * 100 / rows counted, one decimal place
};

// Counts the values of one list column into categories kept in ascending order of their
// text (so a number without leading zeros sorts 10 before 9, and " 5 =May" by its number).
class GraphCategories {
  public:
    // Counts one row: trailing blanks are dropped and the value is cut to 80 characters,
    // so values that agree that far count as one category.
    void Add(const QString& value);
    void Clear();
    int Rows() const { return rows_; }
    int Size() const { return int(counts_.size()); }
    // The categories in order, each with its percent of the rows counted.
    std::vector<GraphCategory> Categories() const;

  private:
    std::map<QString, int> counts_;
    int rows_ = 0;
};

// A colour value as a QColor (black for -1).
QColor ColorOfValue(int32_t value);

// The colour to write text in on `background`: `preferred` where it stands out clearly
// enough (a contrast ratio of at least 4.5 to 1), else black or white, whichever stands out
// more.
QColor ReadableTextOn(const QColor& background, const QColor& preferred);

// Category texts a list may group its values by. The leading number keeps them in
// calendar order; a bar shows such a text from its fifth character on.
// " 1 =Sunday" .. " 7 =Saturday"; an empty text for a day outside 1..7.
QString WeekdayName(int day);
// " 1 =January" .. "12 =December"; an empty text for a month outside 1..12.
QString MonthName(int month);
// Replace a time text ("07:15") by its band ("04:00-07:59", "06:00-11:59") when its hour
// falls in one; any other text is left as it was.
void FourHourBand(QString& text);
void SixHourBand(QString& text);
// The text written upright on a bar.
QString BarText(const QString& value);

// The graph's colours and legend font from the "ListExtPreferences" section of a settings
// file, with their defaults.
struct GraphPreferences {
    int32_t colors[8] = {};
    QString fontName;
    int fontSize = 12;
    int32_t fontColor = 0;
    int fontStyle = 700;  // weight: 400 normal, 700 bold

    static GraphPreferences Load(const QString& iniFileName);
    QFont Font() const;
};

// Where the bars go in a drawing W x H pixels wide for n categories.
struct GraphGeometry {
    int gap = 0;
    int barWidth = 0;
    int axisY = 0;
    int x0 = 0;
    int BarX(int i) const { return x0 + (i - 1) * (barWidth + gap); }  // i from 1
    // Percents show whole when the bars stand close.
    bool WholePercents() const { return barWidth + gap <= 25; }
};
GraphGeometry ComputeGraphGeometry(int width, int height, int n);
// A percent under a bar: "12.5", or "13" when whole.
QString PercentText(double percent, bool whole);

// The list filter as the graph's filter line shows it: "Service=abc AND Name>=b", each
// field named by its entry in `names` (by query field name), else by its title.
QString QueryFilterText(const QueryManager& query, const std::map<QString, QString>& names = {});

}  // namespace ql
