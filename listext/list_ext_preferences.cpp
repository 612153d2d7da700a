/*
 * Loads and saves the list extension's graph preferences in one section of a settings file. Load
 * starts from a default-built struct and overwrites each field from its key, so an absent or
 * unreadable entry keeps its default. Save reads the file first and sets only this section's keys
 * before writing it back. StyleName and Font read the style number the same way.
 */
#include "listext/list_ext_preferences.h"

#include "platform/runtime/ini_file.h"

namespace ql {

namespace {

QString ColorKey(int i) {
    // Keys are one-based and zero-padded to two digits: index 0 gives "Col01" and index 15 gives
    // "Col16".
    return QStringLiteral("Col%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

// The stored text is trimmed before converting, so " 12 " reads as 12. A missing key, or text that
// toInt rejects such as "12pt", gives the fallback.
int Number(const IniFile& ini, const QString& key, int fallback) {
    bool ok = false;
    const int value =
        ini.Get(QLatin1String(ListExtPreferences::kSection), key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

}  // namespace

QStringList ListExtPreferences::DefaultColors() {
    return {QStringLiteral("Maroon"),  QStringLiteral("Olive"),  QStringLiteral("Navy"),
            QStringLiteral("Silver"),  QStringLiteral("Purple"), QStringLiteral("Green"),
            QStringLiteral("Teal"),    QStringLiteral("Gray"),   QStringLiteral("Red"),
            QStringLiteral("Yellow"),  QStringLiteral("Blue"),   QStringLiteral("Lime"),
            QStringLiteral("Fuschia"), QStringLiteral("Aqua"),   QStringLiteral("White"),
            QStringLiteral("Black")};
}

ListExtPreferences ListExtPreferences::Load(const QString& iniFileName) {
    const IniFile ini = IniFile::Load(iniFileName);
    const QString section = QLatin1String(kSection);
    ListExtPreferences p;
    for (int i = 0; i < kColorCount; ++i) {
        p.colors[i] = ini.Get(section, ColorKey(i), p.colors[i]).trimmed();
    }
    // The name is cut to 20 characters here and again on saving.
    p.fontName = ini.Get(section, QStringLiteral("FontName"), p.fontName).trimmed().left(20);
    p.fontSize = Number(ini, QStringLiteral("FontSize"), p.fontSize);
    p.fontColor = Number(ini, QStringLiteral("FontColor"), p.fontColor);
    p.fontStyle = Number(ini, QStringLiteral("FontStyle"), p.fontStyle);
    return p;
}

bool ListExtPreferences::Save(const QString& iniFileName) const {
    IniFile ini = IniFile::Load(iniFileName);
    const QString section = QLatin1String(kSection);
    // The loop also stops at the list's own length, so a shortened colour list writes fewer keys
    // rather than indexing past its end.
    for (int i = 0; i < kColorCount && i < colors.size(); ++i) {
        ini.Set(section, ColorKey(i), colors[i]);
    }
    ini.Set(section, QStringLiteral("FontName"), fontName.left(20));
    ini.Set(section, QStringLiteral("FontSize"), QString::number(fontSize));
    ini.Set(section, QStringLiteral("FontColor"), QString::number(fontColor));
    ini.Set(section, QStringLiteral("FontStyle"), QString::number(fontStyle));
    return ini.Save();
}

QString ListExtPreferences::StyleName(int style) {
    // The low twelve bits hold the weight and two higher bits hold flags. 4796 (700 + 4096) gives
    // "Bold Italic", and 8592 (400 + 8192) gives "Regular Underline".
    const bool bold = (style & 0xfff) >= 700;
    const bool italic = (style & 4096) != 0;
    QString name = bold && italic ? QStringLiteral("Bold Italic")
                   : bold         ? QStringLiteral("Bold")
                   : italic       ? QStringLiteral("Italic")
                                  : QStringLiteral("Regular");
    if ((style & 8192) != 0) {
        name += QStringLiteral(" Underline");
    }
    return name;
}

QFont ListExtPreferences::Font() const {
    QFont font(fontName);
    // A size of zero or below keeps the font's default point size.
    if (fontSize > 0) {
        font.setPointSize(fontSize);
    }
    font.setBold((fontStyle & 0xfff) >= 700);
    font.setItalic((fontStyle & 4096) != 0);
    font.setUnderline((fontStyle & 8192) != 0);
    return font;
}

QString ListExtPreferences::SampleText() const {
    return fontName.trimmed() + QString::number(fontSize) + QStringLiteral(" pt ") +
           StyleName(fontStyle);
}

}  // namespace ql
