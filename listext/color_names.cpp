/*
 * Answers every lookup from one fixed table of seventeen named colours, built on first use and
 * shared by all four lookups. Each lookup walks the table front to back and stops at the first
 * match. The name comparisons are exact and case-sensitive over the whole text; only FindColor
 * strips trailing blanks first.
 */
#include "listext/color_names.h"

namespace ql {

const std::array<NamedColor, 17>& NamedColors() {
    // Values pack red in the low byte, green in the next and blue in the third: Red is 255, Lime
    // 65280 (255 << 8), Blue 16711680 (255 << 16).
    static const std::array<NamedColor, 17> colors = {{{"None", -1},
                                                       {"Black", 0},
                                                       {"Maroon", 128},
                                                       {"Green", 32768},
                                                       {"Olive", 32896},
                                                       {"Navy", 8388608},
                                                       {"Purple", 8388736},
                                                       {"Teal", 8421376},
                                                       {"Gray", 8421504},
                                                       {"Silver", 12632256},
                                                       {"Red", 255},
                                                       {"Lime", 65280},
                                                       {"Yellow", 65535},
                                                       {"Blue", 16711680},
                                                       {"Fuschia", 16711935},
                                                       {"Aqua", 16776960},
                                                       {"White", 16777215}}};
    return colors;
}

int32_t ColorFromName(const QString& name) {
    for (const NamedColor& color : NamedColors()) {
        if (name == QLatin1String(color.name)) {
            return color.value;
        }
    }
    return -1;
}

bool FindColor(const QString& name, int32_t& value) {
    qsizetype end = name.size();
    // Only spaces at the end are dropped: "Red  " matches Red, while a leading space or a trailing
    // tab still fails.
    while (end > 0 && name.at(end - 1) == QLatin1Char(' ')) {
        --end;
    }
    const QString wanted = name.left(end);
    for (const NamedColor& color : NamedColors()) {
        if (wanted == QLatin1String(color.name)) {
            value = color.value;
            return true;
        }
    }
    return false;
}

bool IsColorName(const QString& name) {
    for (const NamedColor& color : NamedColors()) {
        // Skipping the value -1 is what keeps "None" from counting as a colour name.
        if (color.value != -1 && name == QLatin1String(color.name)) {
            return true;
        }
    }
    return false;
}

QString NameOfColor(int32_t value) {
    for (const NamedColor& color : NamedColors()) {
        // The value -1 finds the "None" entry, so it gives "None" rather than an empty name.
        if (color.value == value) {
            return QLatin1String(color.name);
        }
    }
    return QString();
}

}  // namespace ql
