/*
 * Describes the fields, comparisons and orders the user-designed report offers, keeps a design in
 * the custom report's ini section, and turns a design into a report layout. CustomReportBaseLayout
 * builds one detail control for each field; ArrangeCustomReport hides them all, shows the chosen
 * ones in a four-column grid in the design's order, adds the captions, date and total band the
 * options ask for, and narrows the report to its widest column. Fields are found by name without
 * regard to case, or by control number.
 */
#include "reports/custom_report_design.h"

#include <algorithm>

#include "platform/runtime/ini_file.h"

namespace ql {
namespace {

using report::Band;
using report::BandKind;
using report::Control;
using report::ControlKind;

// Full report width in layout units; a narrower design shrinks every band to its grid's right
// edge.
constexpr int kDesignedWidth = 7500;
constexpr int kColumnWidth = 1775;
// Column width 1775 plus a gap of 100: columns start at 50, 1925, 3800 and 5675, and the fourth
// ends at 7450, which with the margin gives the designed 7500.
constexpr int kColumnPitch = 1875;
constexpr int kMargin = 50;
constexpr int kLinePitch = 167;
constexpr int kColumnsPerLine = 4;

// Header caption name of a field's control number: control 6 gives "caption6".
QString CaptionName(int control) {
    return QStringLiteral("caption%1").arg(control);
}

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

bool IsOn(const IniFile& ini, const char* key, bool fallback) {
    const QString value = ini.Get(QLatin1String(kCustomReportSection), QLatin1String(key));
    // A missing or empty key gives the fallback; any trimmed value but "0" counts as on, so "yes"
    // is on.
    return value.isEmpty() ? fallback : value.trimmed() != QLatin1String("0");
}

// Numbers stand at the right of their column: caption, values and total.
bool IsNumber(const CustomReportField& field) {
    return field.picture.starts_with("@n");
}

// A total shows zero too; a number as it is, so that it lines up with the values above it.
std::string TotalPicture(const CustomReportField& field) {
    // Only "@p" pictures keep a picture; a total of any other field prints without one.
    if (!field.picture.starts_with("@p")) {
        return {};
    }
    std::string picture = field.picture;
    // Example: "@p<<<# secondspb" becomes "@p<<<# secondsp"; each "@p" picture in the field table
    // ends in that b.
    picture.pop_back();  // the pattern's "b": blank when zero
    return picture;
}

Control Text(const QString& text, report::MilRect rect) {
    Control control;
    control.kind = ControlKind::Text;
    control.text = text;
    control.rect = rect;
    return control;
}

// The entry of that name (without regard to case), or nullptr.
template <class Entry>
const Entry* Named(const std::vector<Entry>& entries, const QString& name) {
    for (const Entry& entry : entries) {
        // The looked-for name is trimmed, the entry's is not: " Level " finds the order "Level";
        // the first match wins.
        if (entry.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

// The password is kept enciphered: a condition on it would compare cipher text.
bool IsConditionField(const CustomReportField& field) {
    return field.name != QLatin1String("P_:Password");
}

}  // namespace

const std::vector<CustomReportField>& CustomReportFields() {
    // Entries are control number, caption, name, whether it is totalled and picture; numbers run 4
    // to 20 in order, and an empty picture marks a check box.
    static const std::vector<CustomReportField> fields = {
        {4, "Service", "P_:Service", false, "@s128"},
        {5, "URL", "P_:URL", false, "@s255"},
        {6, "Name", "P_:Name", false, "@s128"},
        {7, "Password", "P_:Password", false, "@s128"},
        {8, "Expiry Date", "P_:ExpiryDate", false, "@d17"},
        {9, "Expiry Interval", "P_:ExpiryInterval", true, "@n_3b"},
        {10, "Last Change Date", "P_:LastChangeDate", false, "@d17"},
        {11, "Last Change Time:", "P_:LastChangeTime", false, "@t3"},
        {12, "Level", "P_:Level", true, "@n6b"},
        {13, "Monitor", "P_:Monitor", true, ""},
        {14, "Seconds To Wait", "P_:SecondsToWait", true, "@p<<<# secondspb"},
        {15, "Window Title To Locate", "P_:WindowTitleToLocate", false, "@s100"},
        {16, "Window Contents", "P_:WindowContents", false, "@s40"},
        {17, "Do Not Repeat for # of Seconds", "P_:DoNotRepeatSeconds", true, "@p<<<# secondspb"},
        {18, "Text To Send", "P_:Paste", false, "@s255"},
        {19, "Filename", "P_:Filename", false, "@s255"},
        {20, "Encrypted Filename", "P_:EncryptedFilename", false, "@s255"},
    };
    return fields;
}

// Linear search; a number outside 4 to 20 gives nullptr.
const CustomReportField* CustomReportFieldOf(int control) {
    for (const CustomReportField& field : CustomReportFields()) {
        if (field.control == control) {
            return &field;
        }
    }
    return nullptr;
}

const CustomReportField* CustomReportFieldNamed(const QString& name) {
    return Named(CustomReportFields(), name);
}

CustomReportValueKind ValueKindOf(const CustomReportField& field) {
    if (field.picture.starts_with("@s")) {
        return CustomReportValueKind::Text;
    }
    if (field.picture.starts_with("@d")) {
        return CustomReportValueKind::Date;
    }
    if (field.picture.starts_with("@t")) {
        return CustomReportValueKind::Time;
    }
    // Everything else is a number: "@n" and "@p" pictures and the check box's empty one.
    return CustomReportValueKind::Number;
}

// Every field but the password, in table order.
std::vector<const CustomReportField*> ConditionFields() {
    std::vector<const CustomReportField*> fields;
    for (const CustomReportField& field : CustomReportFields()) {
        if (IsConditionField(field)) {
            fields.push_back(&field);
        }
    }
    return fields;
}

QStringList ComparisonsFor(const CustomReportField& field) {
    switch (ValueKindOf(field)) {
        case CustomReportValueKind::Text:
            return {QStringLiteral("contains"), QStringLiteral("is")};
        case CustomReportValueKind::Number:
            return {QStringLiteral("at least"), QStringLiteral("at most")};
        case CustomReportValueKind::Date:
        case CustomReportValueKind::Time:
            return {QStringLiteral("before"), QStringLiteral("after")};
    }
    return {};
}

bool MeetsCondition(const CustomReportCondition& condition, const QString& stored) {
    const CustomReportField* field = CustomReportFieldNamed(condition.field);
    // An unknown field, or a comparison not offered for the field's kind, fails every record.
    if (field == nullptr || !ComparisonsFor(*field).contains(condition.comparison)) {
        return false;
    }
    const QString& how = condition.comparison;
    const CustomReportValueKind kind = ValueKindOf(*field);
    if (kind == CustomReportValueKind::Text) {
        // "contains" searches the stored value as it is, without regard to case; "is" compares
        // both trimmed.
        return how == QLatin1String("contains")
                   ? stored.contains(condition.value, Qt::CaseInsensitive)
                   : stored.trimmed().compare(condition.value.trimmed(), Qt::CaseInsensitive) == 0;
    }
    // Numbers, dates and times compare as numbers; text that reads as no number gives 0. Example:
    // at least 5 passes a stored "12".
    const double value = stored.trimmed().toDouble();
    const double bound = condition.value.trimmed().toDouble();
    if (kind == CustomReportValueKind::Number) {
        return how == QLatin1String("at least") ? value >= bound : value <= bound;
    }
    // Day number or clock value 0 is no date or time: neither before nor after any.
    if (value == 0) {
        return false;
    }
    // Both bounds are strict: a value equal to the bound is neither before nor after it.
    return how == QLatin1String("before") ? value < bound : value > bound;
}

const std::vector<CustomReportOrder>& CustomReportOrders() {
    // Each entry is a name and its sort expression; all but Password and Level lead with the user,
    // so each user's records stay together.
    static const std::vector<CustomReportOrder> orders = {
        {"Service", "UPPER(P_:User),UPPER(P_:Service),UPPER(P_:Name)"},
        {"Name", "UPPER(P_:User),UPPER(P_:Name),UPPER(P_:Service)"},
        {"URL", "UPPER(P_:User),UPPER(P_:URL),UPPER(P_:Name)"},
        {"Password", "UPPER(P_:Password),UPPER(P_:Name),UPPER(P_:Service)"},
        {"Last Changed", "UPPER(P_:User),P_:LastChangeDate,P_:LastChangeTime,UPPER(P_:Service)"},
        {"Expiry Date", "UPPER(P_:User),P_:ExpiryDate,UPPER(P_:Service)"},
        {"Level", "P_:Level,UPPER(P_:Service)"},
    };
    return orders;
}

const CustomReportOrder* CustomReportOrderNamed(const QString& name) {
    return Named(CustomReportOrders(), name);
}

CustomReportDesign LoadCustomReportDesign(const QString& iniFile) {
    const IniFile ini = IniFile::Load(iniFile);
    const QString section = QLatin1String(kCustomReportSection);
    CustomReportDesign design;
    // Find tells an absent key from an empty one: only an absent key gets the default of Service,
    // URL, Name and Password in Service order, with the options left as the design type gives
    // them; an empty key gives no fields.
    const std::optional<QString> fields = ini.Find(section, QStringLiteral("Fields"));
    if (!fields) {
        design.controls = {4, 5, 6, 7};
        design.order = QStringLiteral("Service");
        return design;
    }
    // Unknown names and repeats are dropped; the rest keep their saved order.
    for (const QString& name : fields->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const CustomReportField* field = CustomReportFieldNamed(name);
        if (field != nullptr &&
            std::ranges::find(design.controls, field->control) == design.controls.end()) {
            design.controls.push_back(field->control);
        }
    }
    // A missing or unknown order leaves the design's order as the type gives it.
    if (const CustomReportOrder* order =
            CustomReportOrderNamed(ini.Get(section, QStringLiteral("Order")))) {
        design.order = order->name;
    }
    design.options.head = IsOn(ini, "Head", true);
    design.options.foot = IsOn(ini, "Foot", false);
    design.options.page = IsOn(ini, "Page", true);
    design.options.total = IsOn(ini, "Total", false);
    design.options.suppress = IsOn(ini, "Suppress", false);
    // The count governs: a missing or non-numeric value reads 0, and Condition entries above the
    // count are ignored.
    const int conditions = ini.Get(section, QStringLiteral("Conditions")).trimmed().toInt();
    for (int i = 1; i <= conditions; ++i) {
        // Format field,comparison,value; the value is the rest after the second comma and may hold
        // commas: "P_:Name,contains,a,b" gives value "a,b".
        const QString entry = ini.Get(section, QStringLiteral("Condition%1").arg(i));
        const qsizetype first = entry.indexOf(QLatin1Char(','));
        const qsizetype second = entry.indexOf(QLatin1Char(','), first + 1);
        if (first < 0 || second < 0) {
            continue;
        }
        const CustomReportField* field = CustomReportFieldNamed(entry.left(first));
        const QString comparison = entry.mid(first + 1, second - first - 1).trimmed();
        // Conditions on the password are dropped even when the file holds them.
        if (field == nullptr || !ComparisonsFor(*field).contains(comparison) ||
            !IsConditionField(*field)) {
            continue;
        }
        design.conditions.push_back({field->name, comparison, entry.mid(second + 1)});
    }
    return design;
}

// Writes the count, each condition, the field names, the order and the five flags; the first
// failed Set stops the writing, and the file is saved only when all succeeded.
bool SaveCustomReportDesign(const CustomReportDesign& design, const QString& iniFile) {
    IniFile ini = IniFile::Load(iniFile);
    const QString section = QLatin1String(kCustomReportSection);
    QStringList names;
    // Control numbers that name no field are left out.
    for (int control : design.controls) {
        if (const CustomReportField* field = CustomReportFieldOf(control)) {
            names << field->name;
        }
    }
    const CustomReportOptions& o = design.options;
    bool set =
        ini.Set(section, QStringLiteral("Conditions"), QString::number(design.conditions.size()));
    int at = 0;
    for (const CustomReportCondition& c : design.conditions) {
        // Conditions are numbered from 1, as LoadCustomReportDesign reads them; entries left from
        // a longer list lie past the count.
        set = set && ini.Set(section, QStringLiteral("Condition%1").arg(++at),
                             c.field + ',' + c.comparison + ',' + c.value);
    }
    return set && ini.Set(section, QStringLiteral("Fields"), names.join(QLatin1Char(','))) &&
           ini.Set(section, QStringLiteral("Order"), design.order) &&
           ini.Set(section, QStringLiteral("Head"), Flag(o.head)) &&
           ini.Set(section, QStringLiteral("Foot"), Flag(o.foot)) &&
           ini.Set(section, QStringLiteral("Page"), Flag(o.page)) &&
           ini.Set(section, QStringLiteral("Total"), Flag(o.total)) &&
           ini.Set(section, QStringLiteral("Suppress"), Flag(o.suppress)) && ini.Save();
}

report::ReportLayout CustomReportBaseLayout() {
    report::ReportLayout layout;
    // The body starts at 979, below the 479-high header placed at 500, and its 9510 end just above
    // the footer at 10500.
    layout.area = {500, 979, kDesignedWidth, 9510};
    layout.font = report::MakeFont(QStringLiteral("Courier New"), 8);

    Band header;
    header.kind = BandKind::PageHeader;
    header.name = QStringLiteral("pageHeader");
    header.rect = {500, 500, kDesignedWidth, 479};
    Control title = Text(QStringLiteral("Passwords"), {0, 0, kDesignedWidth, 167});
    title.name = QStringLiteral("title");
    title.justify = report::Justify::Center;
    header.controls.push_back(title);

    Band detail;
    detail.kind = BandKind::Detail;
    detail.name = QStringLiteral("detail");
    detail.rect = {0, 0, kDesignedWidth, 167};
    static const int kDesignedX[] = {50, 1925, 3800, 5675};
    for (const CustomReportField& field : CustomReportFields()) {
        Control control;
        control.name = field.name;
        // The unarranged place is the field's own column: control 9 gives (9 - 4) % 4 = 1, x 1925.
        control.rect = {kDesignedX[(field.control - 4) % kColumnsPerLine], 50, kColumnWidth, 166};
        if (field.picture.empty()) {
            // The check box carries its caption as its text.
            control.kind = ControlKind::CheckBox;
            control.text = field.caption;
        } else {
            // Values print whole: text on as many lines as it needs, other values grow with
            // a large report font.
            control.kind = ControlKind::Field;
            control.wrap = true;
            // Text prints without a picture; dates, times and numbers keep theirs.
            if (!field.picture.starts_with("@s")) {
                control.picture = field.picture;
            }
            if (IsNumber(field)) {
                control.justify = report::Justify::Right;
            }
        }
        detail.controls.push_back(control);
    }

    Band footer;
    footer.kind = BandKind::PageFooter;
    footer.name = QStringLiteral("pageFooter");
    footer.rect = {500, 10500, kDesignedWidth, 167};
    Control page;
    page.kind = ControlKind::PageNumber;
    page.name = QStringLiteral("pageNumber");
    page.picture = "@pPage <<<#p";
    // 833 wide at 6667, the page number ends at the designed width's 7500.
    page.rect = {6667, 0, 833, 167};
    footer.controls.push_back(page);

    layout.bands = {header, detail, footer};
    return layout;
}

std::vector<const CustomReportField*> TotalledFields(const CustomReportDesign& design) {
    std::vector<const CustomReportField*> totalled;
    // Nothing is totalled while the total option is off; otherwise totalled fields come in the
    // design's order.
    if (!design.options.total) {
        return totalled;
    }
    for (int control : design.controls) {
        const CustomReportField* field = CustomReportFieldOf(control);
        if (field != nullptr && field->total) {
            totalled.push_back(field);
        }
    }
    return totalled;
}

report::ReportLayout ArrangeCustomReport(const CustomReportDesign& design) {
    report::ReportLayout layout = CustomReportBaseLayout();
    Band& header = *layout.FindBand(BandKind::PageHeader);
    Band& detail = *layout.FindBand(BandKind::Detail);
    Band& footer = *layout.FindBand(BandKind::PageFooter);

    // Every control starts hidden; the chosen ones take the grid's places in their order.
    for (Control& control : detail.controls) {
        control.hidden = true;
    }
    std::vector<std::pair<const CustomReportField*, report::MilRect>> placed;
    int width = 0;
    for (int control : design.controls) {
        const CustomReportField* field = CustomReportFieldOf(control);
        // A repeated control number finds its control already shown and is skipped, so each field
        // takes one grid place.
        Control* shown = field != nullptr ? detail.Find(field->name) : nullptr;
        if (shown == nullptr || !shown->hidden) {
            continue;
        }
        const int at = int(placed.size());
        shown->hidden = false;
        // Place n goes to column n % 4, row n / 4: the sixth chosen field (n = 5) lands at x 1925,
        // y 217.
        shown->rect.x = kMargin + (at % kColumnsPerLine) * kColumnPitch;
        shown->rect.y = kMargin + (at / kColumnsPerLine) * kLinePitch;
        // Width is the right edge of the widest placed column plus the margin: one field gives 50
        // + 1775 + 50 = 1875.
        width = std::max(width, shown->rect.Right() + kMargin);
        placed.emplace_back(field, shown->rect);
    }
    // Rows rounded up, at least one: five fields make two rows, none makes one.
    const int lines = std::max<int>(1, int(placed.size() + kColumnsPerLine - 1) / kColumnsPerLine);

    if (design.options.head) {
        int bottom = header.rect.h;
        for (const auto& [field, rect] : placed) {
            // Captions stand 250 down plus their field's row offset: row 0 at 250, row 1 at 417.
            Control caption = Text(field->caption, {rect.x, 250 + (rect.y - kMargin), rect.w, 0});
            caption.name = CaptionName(field->control);
            caption.wrap = true;
            if (IsNumber(*field)) {
                caption.justify = report::Justify::Right;
            }
            header.controls.push_back(caption);
            // The header grows to hold the lowest caption: row 0 needs 250 + 167 + 62 = 479, the
            // base height; row 1 needs 646.
            bottom = std::max(bottom, caption.rect.y + kLinePitch + 62);
        }
        header.rect.h = bottom;
    }
    if (design.options.foot) {
        Control date;
        date.kind = ControlKind::Date;
        date.name = QStringLiteral("reportDate");
        date.picture = "@d17";
        date.rect = {0, 0, 0, 167};
        footer.controls.push_back(date);
    }
    if (!design.options.page) {
        footer.Find(QStringLiteral("pageNumber"))->hidden = true;
    }

    // A narrower report: the title spans the columns, the page number keeps its distance
    // from the right edge.
    width = std::clamp(width, 2 * kMargin, kDesignedWidth);
    // No field shown leaves width 0, clamped to 100. A one-field report of width 1875 gets a title
    // spanning 0 to 1875, a page number moved to keep its place at the right edge, and bands and
    // area 1875 wide.
    if (width != kDesignedWidth) {
        Control& title = *header.Find(QStringLiteral("title"));
        title.rect.x = 0;
        title.rect.w = width;
        report::ReplaceForWidth(*footer.Find(QStringLiteral("pageNumber")), kDesignedWidth, width,
                                report::ResizeAnchor::Right);
        for (Band& band : layout.bands) {
            band.rect.w = width;
        }
        layout.area.w = width;
    }

    // Appended last: a new band may move the others, and header, detail and footer refer
    // into them.
    const std::vector<const CustomReportField*> totalled = TotalledFields(design);
    if (!totalled.empty()) {
        Band total;
        total.kind = BandKind::Total;
        total.name = QStringLiteral("total");
        // Room for the rule, the label and a row of sums below each row of fields: one row of
        // fields gives 60 + 2 × 167 = 394.
        total.rect = {0, 0, width, 60 + (lines + 1) * kLinePitch};
        Control line;
        line.kind = ControlKind::Line;
        // A rule across the width inside both margins, above the "Totals" label.
        line.rect = {kMargin, 20, width - 2 * kMargin, 0};
        total.controls.push_back(line);
        total.controls.push_back(Text(QStringLiteral("Totals"), {kMargin, 50, kColumnWidth, 0}));
        for (const auto& [field, rect] : placed) {
            if (!field->total) {
                continue;
            }
            Control sum;
            sum.kind = ControlKind::Field;
            // Named as the field, so the totals WalkCompleted sets by field name fill it.
            sum.name = field->name;
            sum.picture = TotalPicture(*field);
            if (IsNumber(*field)) {
                sum.justify = report::Justify::Right;
            }
            sum.wrap = true;
            // Each sum sits one row below its field's place: a first-row field at y 50 has its sum
            // at 217, under the label at 50.
            sum.rect = {rect.x, rect.y + kLinePitch, rect.w, 166};
            total.controls.push_back(sum);
        }
        layout.bands.push_back(total);
    }
    return layout;
}

}  // namespace ql
