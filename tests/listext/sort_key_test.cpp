/*
 * Checks how sort components become order text. SortComponentText gives a component's field,
 * wrapped in UPPER() when upper is asked and the picture is @s or @S, with a leading - when the
 * component's own direction and the order's direction differ. ColumnOrderComponents gathers a
 * column's list from its own components and the appended ones.
 */
#include "listext/sort_key.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(SortKey, ComponentTextByUpperDirectionAndPicture) {
    struct Case {
        const char* field;
        const char* picture;
        int componentDirection;
        int orderDirection;
        bool upper;
        const char* text;
    };
    const Case cases[] = {
        {"P_:Service", "@s", 0, 0, true, "UPPER(P_:Service)"},
        {"P_:Service", "@s", 0, 1, true, "-UPPER(P_:Service)"},
        {"P_:Service", "@S", 0, 0, true, "UPPER(P_:Service)"},
        {"P_:Service", "@s", 0, 0, false, "P_:Service"},
        {"P_:Service", "@s", 0, 1, false, "-P_:Service"},
        {"P_:ExpiryDate", "@d", 0, 0, true, "P_:ExpiryDate"},
        {"P_:ExpiryDate", "@d", 0, 1, true, "-P_:ExpiryDate"},
        // A component that is descending of its own turns over with the order.
        {"P_:ID", "@n", 1, 0, true, "-P_:ID"},
        {"P_:ID", "@n", 1, 1, true, "P_:ID"},
        {"P_:Name", "", 0, 0, true, "P_:Name"},
    };
    for (const Case& c : cases) {
        SortComponent component;
        component.fieldName = c.field;
        component.picture = c.picture;
        // Directions are 0 or 1 here. The - appears for 0 with 1 and for 1 with 0, so a descending
        // component in a descending order comes out plain.
        component.ascDesc = c.componentDirection;
        EXPECT_EQ(SortComponentText(component, c.orderDirection, c.upper), c.text)
            << c.field << " " << c.picture << " " << c.orderDirection << " " << c.upper;
    }
}

TEST(SortKey, ColumnOrdersTakeOwnAndAppendedComponents) {
    ListColumn name;
    name.field = "P_:Name";
    name.picture = "@s30";
    name.qnos = 3;
    ListColumn date;
    date.field = "P_:ExpiryDate";
    date.picture = "@d17";
    date.qnos = 5;
    // The name column (qnos 3) owns these three. Their second numbers 2, 1 and 4 put User first
    // and ID second, and URL is left out because 3 is missing before it. The date column, qnos 5,
    // owns none.
    const std::vector<SortComponent> own = {
        {3, 2, "P_:ID", 1, "@n"}, {3, 1, "P_:User", 0, "@s"}, {3, 4, "P_:URL", 0, "@s"}};
    const std::vector<SortComponent> appended = {{0, 1, "P_:Service", 0, "@s"}};

    // A column without its own components: its field, then every appended one.
    EXPECT_EQ(ColumnOrderComponents(date, own, appended, false, 1, true),
              QStringList({"-P_:ExpiryDate", "-UPPER(P_:Service)"}));
    // Its own components by SEQ up to the first gap; the appended ones only with APPLYALL.
    EXPECT_EQ(ColumnOrderComponents(name, own, appended, false, 0, true),
              QStringList({"UPPER(P_:User)", "-P_:ID"}));
    // With the fourth argument true the appended Service follows. Order direction 1 turns User to
    // - and ID, descending itself, to plain, and upper false drops UPPER.
    EXPECT_EQ(ColumnOrderComponents(name, own, appended, true, 1, false),
              QStringList({"-P_:User", "P_:ID", "-P_:Service"}));
    // With no components at all the column falls back to its own field, whose @s30 picture earns
    // UPPER.
    EXPECT_EQ(ColumnOrderComponents(name, {}, {}, false, 1, true),
              QStringList({"-UPPER(P_:Name)"}));
}

}  // namespace
}  // namespace ql
