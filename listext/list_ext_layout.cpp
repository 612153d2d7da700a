// The list extension's layout in the settings file: saved per list under
// "ListExt<item>-<list name>" in the window's section.
#include <QFontInfo>
#include <QHeaderView>
#include <QTableView>

#include "listext/list_ext_class.h"
#include "listext/list_format.h"
#include "platform/runtime/ini_file.h"

namespace ql {

namespace {

// Builds the entry name for one item of one list, e.g. item 'Xpos' of list 'Orders' gives
// 'ListExtXpos-Orders'.
QString Key(const QString& item, const QString& listName) {
    return QStringLiteral("ListExt") + item + u'-' + listName;
}

// A number entry, or the fallback when the entry is missing or is not a number.
int Number(const IniFile& ini, const QString& section, const QString& key, int fallback) {
    // Surrounding spaces are ignored, e.g. ' 12 ' reads as 12, while 'abc' or a missing entry
    // gives the fallback.
    bool ok = false;
    const int value = ini.Get(section, key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// Font style as a number: the weight (400 regular, 700 bold) plus 4096 for italic and
// 8192 for underline.
int StyleOf(const QFont& font) {
    // Bold, italic and underlined gives 700 + 4096 + 8192 = 12988.
    int style = font.bold() ? 700 : 400;
    if (font.italic()) {
        style += 4096;
    }
    if (font.underline()) {
        style += 8192;
    }
    return style;
}

// Reverses StyleOf: the low 12 bits hold the weight, so 4796 gives italic and bold (4796 & 0xfff =
// 700), and any weight below 700 reads as regular.
void ApplyStyle(QFont& font, int style) {
    font.setUnderline((style & 8192) != 0);
    font.setItalic((style & 4096) != 0);
    font.setBold((style & 0xfff) >= 700);
}

}  // namespace

// Applies the layout saved for listName in section to the list's view; the designed settings are
// captured first as fallbacks, and a saved layout is used only when it was made for the same
// designed format.
void ListExtClass::RestoreLayout(const QString& listName, const QString& section) {
    const IniFile ini = IniFile::Load(iniFileName_);
    QTableView* view = list_->View();
    // The fallback '0' differs from any designed format other than '0', so a list never saved
    // takes the first-run branch.
    const QString savedOrig =
        ini.Get(section, Key(QStringLiteral("OrigFormatString"), listName), QStringLiteral("0"));
    defFont_ = view->font();
    defLineHeight_ = view->verticalHeader()->defaultSectionSize();
    defHScroll_ = view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    defVScroll_ = view->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    defGeometry_ = view->geometry();

    const QString designed = list_->Format();
    defFormat_ = designed;
    if (designed != savedOrig) {
        // First run, or the designed list changed since the layout was saved: a layout
        // made for another design is never applied.
        sortColumn_ = 1;
        // Every saved slot is reset to the designed format, so a later save writes a layout for
        // the current design.
        for (SavedFormat& saved : formats_) {
            saved.format = designed;
        }
        return;
    }

    // Slots are numbered from 1 in the file, e.g. slot 0 reads FormatString1, which is also what
    // SaveLayout writes.
    for (size_t i = 0; i < formats_.size(); ++i) {
        formats_[i].format =
            ini.Get(section, Key(QStringLiteral("FormatString"), listName) + QString::number(i + 1),
                    designed);
        // A layout is usable only if it parses, every column names a field FieldRow knows, and no
        // two columns name the same field.
        const auto columns = ParseListFormat(formats_[i].format);
        bool usable = columns.has_value();
        for (size_t c = 0; usable && c < columns->size(); ++c) {
            usable = FieldRow((*columns)[c].qnos) != nullptr;
            for (size_t d = 0; usable && d < c; ++d) {
                usable = (*columns)[d].qnos != (*columns)[c].qnos;
            }
        }
        // A damaged saved layout gives way to the designed one.
        if (!usable) {
            formats_[i].format = designed;
        }
    }
    currentFormat_ = 0;
    // A slot holding '0' or one SetFormat rejects leaves the designed format in the view, and
    // ParseFormat is skipped.
    if (!formats_.empty() && formats_[0].format != QLatin1String("0") &&
        list_->SetFormat(formats_[0].format)) {
        ParseFormat();
    }

    // The bool default converts to 1 or 0 as fallback; any nonzero saved value shows the bar as
    // needed.
    view->setHorizontalScrollBarPolicy(
        Number(ini, section, Key(QStringLiteral("Hscroll"), listName), defHScroll_) != 0
            ? Qt::ScrollBarAsNeeded
            : Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(
        Number(ini, section, Key(QStringLiteral("Vscroll"), listName), defVScroll_) != 0
            ? Qt::ScrollBarAsNeeded
            : Qt::ScrollBarAlwaysOff);
    // From here the scroll defaults follow the restored settings, unlike the font, line height and
    // geometry defaults captured above.
    defHScroll_ = view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    defVScroll_ = view->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    const int lineHeight =
        Number(ini, section, Key(QStringLiteral("LineHeight"), listName), defLineHeight_);
    // A zero or negative height is ignored, as is such a point size below, keeping the view's own.
    if (lineHeight > 0) {
        view->verticalHeader()->setDefaultSectionSize(lineHeight);
    }
    QFont font = view->font();
    const QString family = ini.Get(section, Key(QStringLiteral("Font"), listName)).trimmed();
    if (!family.isEmpty()) {
        font.setFamily(family);
    }
    const int point =
        Number(ini, section, Key(QStringLiteral("Point"), listName), defFont_.pointSize());
    if (point > 0) {
        font.setPointSize(point);
    }
    ApplyStyle(font,
               Number(ini, section, Key(QStringLiteral("Style"), listName), StyleOf(defFont_)));
    view->setFont(font);
    const int color = Number(ini, section, Key(QStringLiteral("Color"), listName),
                             ColorValue(view->palette().color(QPalette::Text)));
    QPalette palette = view->palette();
    palette.setColor(QPalette::Text, ColorFromValue(color));
    view->setPalette(palette);
    // The widths are in dialog units of the list's font, so the new font resizes them.
    list_->SetFormat(list_->Format());
    // Position and size are restored only when the list may be resized; each coordinate falls back
    // separately.
    if (allowResize_) {
        const QRect g = view->geometry();
        view->setGeometry(
            Number(ini, section, Key(QStringLiteral("Xpos"), listName), g.x()),
            Number(ini, section, Key(QStringLiteral("Ypos"), listName), g.y()),
            Number(ini, section, Key(QStringLiteral("Width"), listName), g.width()),
            Number(ini, section, Key(QStringLiteral("Height"), listName), g.height()));
    }
    sortColumn_ = Number(ini, section, Key(QStringLiteral("PrevCol"), listName), 1);
    // Column 0 is allowed; anything beyond the shown columns resets to 1, e.g. a saved 9 with five
    // shown columns.
    if (sortColumn_ < 0 || sortColumn_ > int(shown_.size())) {
        sortColumn_ = 1;
    }
    // Only a saved 1 means descending; the header token is '>' for ascending and '<' for
    // descending.
    ascDesc_ = Number(ini, section, Key(QStringLiteral("AscDesc"), listName), 0) == 1 ? 1 : 0;
    hdrToken_ = ascDesc_ == 0 ? u'>' : u'<';
}

// Writes the current view's layout and the given sort column and direction for listName into
// section, returning what IniFile::Save reports.
bool ListExtClass::SaveLayout(int previousColumn, int direction, const QString& listName,
                              const QString& section) {
    IniFile ini = IniFile::Load(iniFileName_);
    QTableView* view = list_->View();
    if (currentFormat_ < formats_.size()) {
        // The sort mark is state, not layout: the browse opens again in its own order, so
        // a mark saved with the layout would stay on a column that no longer carries the
        // sort and never be taken off.
        std::vector<ColumnLayout> layout;
        for (int c = 1; c <= list_->ColumnCount(); ++c) {
            layout.push_back(list_->Column(c));
        }
        if (sortColumn_ >= 1 && sortColumn_ <= int(layout.size())) {
            ColumnLayout& sorted = layout[size_t(sortColumn_ - 1)];
            // Only the mark of the visual in use is removed, e.g. a header '>Name' is saved as
            // 'Name' when the header token is '>'.
            if (visual_ == QLatin1String(kUnderline)) {
                sorted.uline = false;
            } else if (visual_ == QLatin1String(kHeaderToken) &&
                       sorted.header.startsWith(hdrToken_)) {
                sorted.header.remove(0, 1);
            }
        }
        formats_[currentFormat_].format = ql::BuildFormat(layout);
    }
    for (size_t i = 0; i < formats_.size(); ++i) {
        ini.Set(section, Key(QStringLiteral("FormatString"), listName) + QString::number(i + 1),
                formats_[i].format);
    }
    const QRect g = view->geometry();
    const QFont font = view->font();
    // OrigFormatString keeps the designed format so RestoreLayout can tell whether this layout
    // still fits; Font and Point come from QFontInfo, the font actually matched.
    const std::pair<const char*, QString> entries[] = {
        {"OrigFormatString", defFormat_},
        {"Xpos", QString::number(g.x())},
        {"Ypos", QString::number(g.y())},
        {"Height", QString::number(g.height())},
        {"Width", QString::number(g.width())},
        {"Hscroll",
         QString::number(view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ? 1 : 0)},
        {"Vscroll",
         QString::number(view->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ? 1 : 0)},
        {"LineHeight", QString::number(view->verticalHeader()->defaultSectionSize())},
        {"Font", QFontInfo(font).family()},
        {"Point", QString::number(QFontInfo(font).pointSize())},
        {"Color", QString::number(ColorValue(view->palette().color(QPalette::Text)))},
        {"Style", QString::number(StyleOf(font))},
        {"PrevCol", QString::number(previousColumn)},
        {"AscDesc", QString::number(direction)},
    };
    for (const auto& [item, value] : entries) {
        ini.Set(section, Key(QLatin1String(item), listName), value);
    }
    return ini.Save();
}

}  // namespace ql
