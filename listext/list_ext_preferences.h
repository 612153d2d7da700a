#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace ql {

// The graph preferences of the list extension, kept in the section "ListExtPreferences"
// of the list's settings file: sixteen colour names in graph order (only the first eight
// are graphed) and the font of the graph legend.
struct ListExtPreferences {
    static constexpr char kSection[] = "ListExtPreferences";
    static constexpr int kColorCount = 16;

    QStringList colors = DefaultColors();
    QString fontName = QStringLiteral("Arial");
    int fontSize = 8;
    int32_t fontColor = 0;
    int fontStyle = 700;  // weight (400, 700) plus 4096 italic and 8192 underline

    static QStringList DefaultColors();
    // Missing entries take their defaults.
    static ListExtPreferences Load(const QString& iniFileName);
    // False when the settings file could not be written.
    bool Save(const QString& iniFileName) const;

    // "Regular", "Bold", "Italic", "Bold Italic", each with " Underline" when underlined.
    static QString StyleName(int style);
    // The legend font.
    QFont Font() const;
    // The font sample: name, size, " pt " and style name, as "Arial8 pt Bold".
    QString SampleText() const;
};

}  // namespace ql
