/*
 * Builds the column descriptions of the password lists and hands them to the list extension.
 * Column fills one description and gives every column the same traits: a view field, graphable,
 * sort field 1 and locator type 'S'. Columns holds the password browse's nine as a function-local
 * static, built on first call. DescribeColumns gives the base class the packed set, its count and
 * one saved format. BindSortOrder registers a column's order on the key the user's range is taken
 * on.
 */
#include "passwords/browse/password_list_ext.h"

#include "platform/ui/browse_manager.h"

namespace ql {

ColumnDescription PasswordListExt::Column(const char* field, int width, const char* header,
                                          const char* picture, const char* description,
                                          QChar justification, bool shown) {
    ColumnDescription c;
    c.field = QString::fromLatin1(field);
    c.width = width;
    c.header = QString::fromLatin1(header);
    c.picture = QString::fromLatin1(picture);
    c.description = QString::fromLatin1(description);
    c.justification = justification;
    c.shown = shown;
    c.viewField = true;
    c.graphOk = true;
    c.sortField = 1;
    c.locatorType = u'S';
    return c;
}

PasswordListExt::PasswordListExt(std::vector<ColumnDescription> columns)
    : columns_(std::move(columns)) {
    // These inherited ListExtClass flags are set the same way for every password list, whatever
    // columns it is given.
    upper = true;
    graph = true;
    printView = true;
    printPage = true;
}

const std::vector<ColumnDescription>& PasswordListExt::Columns() {
    // The default argument of the constructor copies this static, so a list that edits its own
    // columns_ leaves the shared set alone. The first six are shown and ID, User and Last Change
    // Time are hidden.
    static const std::vector<ColumnDescription> columns = {
        Column("P_:Service", 512, "Service", "@s30", "Service", u'L', true),
        Column("P_:URL", 1020, "URL/Document", "@s90", "Internet Address", u'L', true),
        Column("P_:Name", 512, "Name", "@s30", "Name used on this service", u'L', true),
        Column("P_:Notes", 1020, "Notes", "@s255", "Notes", u'L', true),
        Column("P_:ExpiryDate", 40, "Expiry Date", "@d17", "Expiry Date", u'L', true),
        Column("P_:LastChangeDate", 40, "Last Change Date", "@d17",
               "Date this record was last changed", u'L', true),
        Column("P_:ID", 56, "ID", "@n-14", "Unique ID", u'R', false),
        Column("P_:User", 512, "User", "@s128", "User", u'L', false),
        Column("P_:LastChangeTime", 28, "Last Change Time:", "@t3",
               "Time this record was last changed", u'L', false),
    };
    return columns;
}

void PasswordListExt::DescribeColumns() {
    // The count is the number of columns, so the default set passes 9.
    AddField(PackColumnDescriptions(columns_), int(columns_.size()));
    AddSavedFormat(1);
}

int PasswordListExt::BindSortOrder(int) {
    // The extension writes the column's own components over the key; the key stays the
    // one the current user's range is taken on, and the locator types into the column.
    return Browse().Views().AddSortOrder("P_:KEYSERVICE", BindingColumn().field.toStdString());
}

}  // namespace ql
