// How the windows of a list name its columns.
#include <map>

#include "listext/list_ext_class.h"
#include "listext/list_graph.h"

namespace ql {

QString ListExtClass::ColumnName(const ListColumn& column) const {
    // The caption the user sees in the list: the shown column's, which he may have changed,
    // else the one the field was described with.
    QString header = column.header;
    for (const ListColumn& shown : shown_) {
        if (shown.qnos == column.qnos) {
            header = shown.header;
            break;
        }
    }
    header = header.trimmed();
    if (visual_ == QLatin1String(kHeaderToken) && header.startsWith(hdrToken_)) {
        header.remove(0, 1);
    }
    return header.isEmpty() ? column.description.trimmed() : header;
}

QString ListExtClass::FilterText() const {
    std::map<QString, QString> names;
    for (const ListColumn& c : all_) {
        names[c.field.trimmed().toUpper()] = ColumnName(c);
    }
    return QueryFilterText(query_, names);
}

}  // namespace ql
