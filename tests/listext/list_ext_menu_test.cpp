#include "listext/list_ext_menu.h"

#include <gtest/gtest.h>
#include <QStringList>

namespace ql {
namespace {

// The names of the "&ListExt" group's entries ("-" for a separator, "[name" for a group).
QStringList ListExtNames(uint32_t mask) {
    QStringList names;
    for (const ListExtMenuEntry& e :
         ListExtMenuEntries(mask, true, false, "XPort.CSV", "XPort.HTM")) {
        if (e.group != "LISTEXT" && e.group != "LISTBOX") {
            continue;
        }
        names << (e.kind == ListExtMenuEntry::Kind::Separator ? QString("-")
                  : e.kind == ListExtMenuEntry::Kind::Group   ? "[" + e.name
                                                              : e.name);
    }
    return names;
}

TEST(ListExtMenu, MaskGatesTheListExtItems) {
    struct Case {
        uint32_t mask;
        QStringList names;
    };
    const Case cases[] = {
        // The password list: no decimal justification, offsets, Fixed, Underline or ListBox.
        {538770663u,
         {"MCL", "MCR", "-", "WID", "HDR", "-", "FJL", "FJC", "FJR", "-", "HJL", "HJC", "HJR", "-",
          "RSZ", "BDR", "-", "CLR", "-"}},
        {0x2000, {"MCL", "MCR", "-", "-"}},
        {0x4000, {"-"}},  // a bit without an item still brings the group
        {0x8, {"FJD", "-", "-"}},
        {0x10, {"DOS", "-", "-"}},
        {0x10000, {"FXD", "-", "-"}},
        {0x200000, {"[LISTBOX", "XPS", "-", "-", "-"}},
        {0x18000000, {"[LISTBOX", "HSC", "VSC", "-", "-", "-"}},
        {0x2004000, {"[LISTBOX", "FNT", "-", "-"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListExtNames(c.mask), c.names) << std::hex << c.mask;
    }
    // Only bits outside 0xEDEFEFFF: no "&ListExt" group at all.
    for (uint32_t mask : {0u, 0x1000u, 0x00100000u, 0x02000000u, 0x10000000u}) {
        bool any = false;
        for (const ListExtMenuEntry& e : ListExtMenuEntries(mask, true, false, "a", "b")) {
            any = any || e.name == "LISTEXT";
        }
        EXPECT_FALSE(any) << std::hex << mask;
    }
}

TEST(ListExtMenu, OutputListAndFilterGroups) {
    const auto entries = ListExtMenuEntries(0x100000, true, true, "XPort.CSV ", "x.htm");
    QStringList names;
    for (const ListExtMenuEntry& e : entries) {
        names << (e.kind == ListExtMenuEntry::Kind::Separator ? QString("-") : e.name);
    }
    EXPECT_EQ(names, QStringList({"-",     "OUTPUT", "PVW",   "PPG",   "ASC", "HTM",    "GBR",
                                  "LIST",  "DEF",    "ADJ",   "PRP",   "SRT", "FILTER", "ADDF1",
                                  "ADDF4", "-",      "ADDF2", "ADDF3", "EQL", "-",      "VOID"}));
    for (const ListExtMenuEntry& e : entries) {
        if (e.name == "ASC") {
            EXPECT_EQ(e.text, "Export to ASCII (XPort.CSV)");
        }
        if (e.name == "EQL") {
            EXPECT_TRUE(e.checkable);
            EXPECT_EQ(e.text, "Add = to Filter");
            EXPECT_EQ(e.event, 1079);
        }
        // PrepareMenu offers printing as the list allows it, and the graph for a column
        // that may be graphed.
        const bool later = e.name == "PVW" || e.name == "PPG" || e.name == "GBR";
        EXPECT_EQ(e.available, !later) << e.name.toStdString();
    }
    // Without the list bit there is no List Properties item, and a list not filled from
    // a view has no filters.
    for (const ListExtMenuEntry& e : ListExtMenuEntries(0, false, true, "a", "b")) {
        EXPECT_NE(e.name, "PRP");
        EXPECT_NE(e.group, "FILTER");
        EXPECT_NE(e.kind, ListExtMenuEntry::Kind::Separator);
    }
}

}  // namespace
}  // namespace ql
