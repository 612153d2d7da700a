/*
 * Builds the text of a sort order for one list column. Each component is an optional "-" followed
 * by the field or UPPER(field). The column's own components come from the sort rows that share its
 * qnos, taken in SEQ order, and the appended components follow them.
 */
#include "listext/sort_key.h"

#include <algorithm>

namespace ql {

QString SortComponentText(const SortComponent& component, int direction, bool upper) {
    // A "-" marks a component that runs against the order, e.g. direction 1 with ascDesc 0 gives
    // "-".
    QString text = direction != component.ascDesc ? QStringLiteral("-") : QString();
    const QString field = component.fieldName.trimmed();
    // Text only when the second picture character is s or S, e.g. "@s30" yes and "@n1" no;
    // pictures shorter than two characters are never text.
    const bool isText = component.picture.size() >= 2 && component.picture[1].toUpper() == u'S';
    text += upper && isText ? QStringLiteral("UPPER(") + field + u')' : field;
    return text;
}

QStringList ColumnOrderComponents(const ListColumn& column,
                                  const std::vector<SortComponent>& sortComponents,
                                  const std::vector<SortComponent>& appendedComponents,
                                  bool applyAll, int direction, bool upper) {
    QStringList texts;
    std::vector<SortComponent> own;
    for (const SortComponent& component : sortComponents) {
        if (component.qnos == column.qnos) {
            own.push_back(component);
        }
    }
    // Sorting by SEQ lets the run check below see 1, 2, ... in order; seqs 1, 2, 4 give two
    // components, and a duplicate such as 1, 1 ends the run at the second.
    std::sort(own.begin(), own.end(),
              [](const SortComponent& a, const SortComponent& b) { return a.seq < b.seq; });
    // The components run SEQ 1, 2, ... and stop at the first one missing.
    int expected = 1;
    for (const SortComponent& component : own) {
        if (component.seq != expected++) {
            break;
        }
        texts << SortComponentText(component, direction, upper);
    }
    // With no run starting at SEQ 1, the column stands in for itself; two picture characters are
    // all the text check reads.
    if (texts.isEmpty()) {
        SortComponent self;
        self.fieldName = column.field;
        self.ascDesc = column.ascDesc;
        self.picture = column.picture.left(2);
        texts << SortComponentText(self, direction, upper);
    } else if (!applyAll) {
        return texts;
    }
    for (const SortComponent& component : appendedComponents) {
        texts << SortComponentText(component, direction, upper);
    }
    return texts;
}

}  // namespace ql
