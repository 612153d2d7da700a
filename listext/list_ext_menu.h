#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace ql {

// One entry of the list extension's part of a browse's popup menu.
struct ListExtMenuEntry {
    enum class Kind { Group, Item, Separator };
    Kind kind = Kind::Item;
    QString name;   // item or group name; empty for a separator
    QString text;   // as shown; a check item's text has no leading "+"
    int event = 0;  // the event the item stands for; 0 for groups and separators
    QString group;  // the group it belongs to; empty at the top level
    bool checkable = false;
    // Items whose windows and reports are not part of the program yet are shown but
    // never enabled.
    bool available = true;
};

// Group names: "&Output" (OUTPUT), "&List" (LIST) with "&Filter" (FILTER) inside it, and
// "&ListExt" (LISTEXT) with "&ListBox" (LISTBOX) inside it.
inline constexpr char kOutputGroup[] = "OUTPUT";
inline constexpr char kListGroup[] = "LIST";
inline constexpr char kFilterGroup[] = "FILTER";
inline constexpr char kListExtGroup[] = "LISTEXT";
inline constexpr char kListBoxGroup[] = "LISTBOX";

// The entries for a feature mask, in menu order. Each "&ListExt" item is there only when
// its mask bit is set and each separator only when a bit of its group is; the "&ListExt"
// group itself when any bit of 0xEDEFEFFF is. The "&Filter" group belongs to lists filled
// from a whole view (`browseList`); `separatorFirst` puts a separator before everything
// (the browse's own items are above it).
std::vector<ListExtMenuEntry> ListExtMenuEntries(uint32_t mask, bool browseList,
                                                 bool separatorFirst, const QString& asciiFileName,
                                                 const QString& htmlFileName);

}  // namespace ql
