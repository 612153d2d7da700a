#pragma once

#include <QString>
#include <array>

namespace ql::testing {

// Letters of other alphabets by the bytes each takes in a stored field (UTF-8): Cyrillic,
// CJK, and one beyond the 16-bit range (two UTF-16 units).
struct WideCharacter {
    int bytes;
    QString letter;

    // As many letters as a field of `width` bytes keeps whole.
    QString Filling(int width) const { return letter.repeated(width / bytes); }
};

inline const std::array<WideCharacter, 3>& WideCharacters() {
    static const std::array<WideCharacter, 3> characters{{
        {2, QStringLiteral("\u0436")},
        {3, QStringLiteral("\u4E2D")},
        {4, QString::fromUcs4(U"\U00010348")},
    }};
    return characters;
}

}  // namespace ql::testing
