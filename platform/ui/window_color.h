#pragma once

#include <QColor>
#include <cstdint>

namespace ql {

// Colours are stored as 0x00BBGGRR values (blue in the high byte); -1 means no colour.
inline constexpr int32_t kNoColor = -1;

// The colour of a stored value; an invalid QColor for kNoColor (and other negatives).
inline QColor ColorFromValue(int32_t value) {
    if (value < 0) {
        return QColor();
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

inline int32_t ValueFromColor(const QColor& color) {
    if (!color.isValid()) {
        return kNoColor;
    }
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

}  // namespace ql
