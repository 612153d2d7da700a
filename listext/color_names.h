#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace ql {

// The colours the list extension offers by name (the column colour window, the graph
// preferences): Windows colour values, red in the low byte; "None" is -1, no colour.
struct NamedColor {
    const char* name;
    int32_t value;
};

// In the order the column colour window offers them: None first, White last.
const std::array<NamedColor, 17>& NamedColors();

// The value of a colour name (exact spelling), -1 for "None" and for unknown names.
int32_t ColorFromName(const QString& name);
// Sets `value` from a colour name (trailing blanks ignored, as settings files may hold
// them); an unknown name leaves it as it was and answers false.
bool FindColor(const QString& name, int32_t& value);
// Whether `name` is one of the named colours other than "None".
bool IsColorName(const QString& name);
// The name of a colour value, empty when the value is none of the named colours.
QString NameOfColor(int32_t value);

}  // namespace ql
