/*
 * Builds the list extension's popup menu as a flat, ordered vector of groups, items and
 * separators, each entry naming the group it sits in. MenuBuilder appends entries in call order
 * and drops any item or separator whose bits are all clear in the caller's mask, so the same
 * sequence of calls yields a smaller menu for a narrower mask. ListExtMenuEntries always adds the
 * Output and List groups, the Filter group only for browse lists, and the ListExt and nested
 * ListBox groups only when the mask allows something in them.
 */
#include "listext/list_ext_menu.h"

namespace ql {

namespace {

// Collects menu entries against one mask; call Take once, after the last entry.
class MenuBuilder {
  public:
    explicit MenuBuilder(uint32_t mask) : mask_(mask) {}

    // Groups are never gated by the mask; group names the parent, empty for a top-level group,
    // e.g. Filter sits under List.
    void Group(const QString& name, const QString& text, const QString& group = {}) {
        entries_.push_back({ListExtMenuEntry::Kind::Group, name, text, 0, group, false, true});
    }
    // An item gated by `bit` (0: always there). A text starting with "+" is a check item.
    void Item(const QString& name, QString text, int event, const QString& group, uint32_t bit = 0,
              bool available = true) {
        // bit may hold several bits, and any one of them set in the mask keeps the item.
        if (bit != 0 && (mask_ & bit) == 0) {
            return;
        }
        // e.g. '+Resize' becomes a check item with the text 'Resize'.
        const bool checkable = text.startsWith(u'+');
        if (checkable) {
            text.remove(0, 1);
        }
        entries_.push_back(
            {ListExtMenuEntry::Kind::Item, name, text, event, group, checkable, available});
    }
    // In each call below, bits is the union of the items the separator divides off, so it appears
    // when any of them does, e.g. 0xE10 is 0x200 | 0x10 | 0x800 | 0x400, the offset, width and
    // header text items above it.
    void Separator(const QString& group, uint32_t bits = 0) {
        if (bits == 0 || (mask_ & bits) != 0) {
            entries_.push_back({ListExtMenuEntry::Kind::Separator, {}, {}, 0, group, false, true});
        }
    }
    bool Any(uint32_t bits) const { return (mask_ & bits) != 0; }
    std::vector<ListExtMenuEntry> Take() { return std::move(entries_); }

  private:
    uint32_t mask_;
    std::vector<ListExtMenuEntry> entries_;
};

}  // namespace

std::vector<ListExtMenuEntry> ListExtMenuEntries(uint32_t mask, bool browseList,
                                                 bool separatorFirst, const QString& asciiFileName,
                                                 const QString& htmlFileName) {
    MenuBuilder m(mask);
    const QString output = QString::fromLatin1(kOutputGroup);
    const QString list = QString::fromLatin1(kListGroup);
    const QString filter = QString::fromLatin1(kFilterGroup);
    const QString ext = QString::fromLatin1(kListExtGroup);
    const QString box = QString::fromLatin1(kListBoxGroup);
    // PrepareMenu enables the print items as the list allows printing and the graph item for
    // a column that may be graphed.

    if (browseList && separatorFirst) {
        m.Separator({});
    }
    // The Output and List groups and their ungated items appear for any mask.
    m.Group(output, QStringLiteral("&Output"));
    m.Item(QStringLiteral("PVW"), QStringLiteral("Print All"), 1070, output, 0, false);
    m.Item(QStringLiteral("PPG"), QStringLiteral("Print Page"), 1069, output, 0, false);
    m.Item(QStringLiteral("ASC"),
           QStringLiteral("Export to ASCII (") + asciiFileName.trimmed() + u')', 1072, output);
    m.Item(QStringLiteral("HTM"),
           QStringLiteral("Export to HTML (") + htmlFileName.trimmed() + u')', 1073, output);
    m.Item(QStringLiteral("GBR"), QStringLiteral("Graph on"), 1071, output, 0,
           false);  // PrepareMenu offers it

    m.Group(list, QStringLiteral("&List"));
    m.Item(QStringLiteral("DEF"), QStringLiteral("Reset to Default"), 1036, list);
    m.Item(QStringLiteral("ADJ"), QStringLiteral("Best-fit Column Widths"), 1067, list);
    m.Item(QStringLiteral("PRP"), QStringLiteral("List Properties"), 1045, list, 0x100000);
    m.Item(QStringLiteral("SRT"), QStringLiteral("Sort on"), 1068, list);
    // The filter entries exist only for browse lists; several share one text and differ by name
    // and event.
    if (browseList) {
        m.Group(filter, QStringLiteral("&Filter"), list);
        m.Item(QStringLiteral("ADDF1"), QStringLiteral("Add Filter of"), 1074, filter);
        m.Item(QStringLiteral("ADDF4"), QStringLiteral("Add Filter of"), 1077, filter);
        m.Separator(filter);
        m.Item(QStringLiteral("ADDF2"), QStringLiteral("Add Filter of"), 1075, filter);
        m.Item(QStringLiteral("ADDF3"), QStringLiteral("Add Filter of"), 1076, filter);
        m.Item(QStringLiteral("EQL"), QStringLiteral("+Add = to Filter"), 1079, filter);
        m.Separator(filter);
        m.Item(QStringLiteral("VOID"), QStringLiteral("Cancel Filter"), 1078, filter);
    }

    // If the mask has no bit of 0xEDEFEFFF the menu ends here, e.g. a mask of just 0x100000 gives
    // only List Properties beyond the fixed items.
    if (!m.Any(0xEDEFEFFF)) {
        return m.Take();
    }
    m.Group(ext, QStringLiteral("&ListExt"));
    m.Item(QStringLiteral("MCL"), QStringLiteral("Move Left"), 1034, ext, 0x2000);
    m.Item(QStringLiteral("MCR"), QStringLiteral("Move Right"), 1035, ext, 0x2000);
    m.Separator(ext, 0x2000);
    m.Item(QStringLiteral("HOS"), QStringLiteral("Header offset"), 1047, ext, 0x200);
    m.Item(QStringLiteral("DOS"), QStringLiteral("Data offset"), 1048, ext, 0x10);
    m.Item(QStringLiteral("WID"), QStringLiteral("Width"), 1046, ext, 0x800);
    m.Item(QStringLiteral("HDR"), QStringLiteral("Header Text"), 1050, ext, 0x400);
    m.Separator(ext, 0xE10);
    m.Item(QStringLiteral("FJL"), QStringLiteral("+Data Just left"), 1041, ext, 0x1);
    m.Item(QStringLiteral("FJC"), QStringLiteral("+Data Just Center"), 1043, ext, 0x2);
    m.Item(QStringLiteral("FJR"), QStringLiteral("+Data Just Right"), 1042, ext, 0x4);
    m.Item(QStringLiteral("FJD"), QStringLiteral("+Data Just Decimal"), 1044, ext, 0x8);
    m.Separator(ext, 0xF);
    m.Item(QStringLiteral("HJL"), QStringLiteral("+Hdr Just left"), 1037, ext, 0x20);
    m.Item(QStringLiteral("HJC"), QStringLiteral("+Hdr Just Center"), 1039, ext, 0x40);
    m.Item(QStringLiteral("HJR"), QStringLiteral("+Hdr Just Right"), 1038, ext, 0x80);
    m.Item(QStringLiteral("HJD"), QStringLiteral("+Hdr Just Decimal"), 1040, ext, 0x100);
    m.Separator(ext, 0x1E0);
    m.Item(QStringLiteral("RSZ"), QStringLiteral("+Resize"), 1054, ext, 0x80000);
    m.Item(QStringLiteral("BDR"), QStringLiteral("+Border"), 1053, ext, 0x40000);
    m.Item(QStringLiteral("ULI"), QStringLiteral("+Underline"), 1052, ext, 0x20000);
    m.Item(QStringLiteral("FXD"), QStringLiteral("+Fixed"), 1051, ext, 0x10000);
    m.Separator(ext, 0xF0000);
    // The ListBox group nests in ListExt and is added only when any of its item bits is set, its
    // final separator closing it off within ListExt.
    if (m.Any(0x1FE00000)) {
        m.Group(box, QStringLiteral("&ListBox"), ext);
        m.Item(QStringLiteral("XPS"), QStringLiteral("X Pos"), 1055, box, 0x200000);
        m.Item(QStringLiteral("YPS"), QStringLiteral("Y Pos"), 1056, box, 0x400000);
        m.Item(QStringLiteral("BWI"), QStringLiteral("Width"), 1057, box, 0x800000);
        m.Item(QStringLiteral("BHI"), QStringLiteral("Height"), 1058, box, 0x1000000);
        m.Separator(box, 0x1E00000);
        m.Item(QStringLiteral("LHI"), QStringLiteral("Line Height"), 1060, box, 0x4000000);
        m.Item(QStringLiteral("HSC"), QStringLiteral("+H Scroll"), 1061, box, 0x8000000);
        m.Item(QStringLiteral("VSC"), QStringLiteral("+V Scroll"), 1062, box, 0x10000000);
        m.Separator(box, 0x1C000000);
        m.Item(QStringLiteral("FNT"), QStringLiteral("Font"), 1059, box, 0x2000000);
        m.Separator(ext);
    }
    // The ListExt group always ends with an ungated separator, whether or not Colors is present.
    m.Item(QStringLiteral("CLR"), QStringLiteral("Colors"), 1063, ext, 0x8000);
    m.Separator(ext);
    return m.Take();
}

}  // namespace ql
