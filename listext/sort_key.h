#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "listext/list_column.h"

namespace ql {

// One component of an order's key text: "-" when the order's direction (0 ascending,
// 1 descending) differs from the component's own, then "UPPER(field)" when `upper` is set
// and the picture is a text picture ("@s..."), else the field label alone.
QString SortComponentText(const SortComponent& component, int direction, bool upper);

// The components of the order that sorts on `column` in `direction`: the column's own
// sort components (SOQ rows with its queue position, by SEQ) followed by the appended
// components when `applyAll` is set; a column without its own gets one component of its
// field, picture and direction, followed by every appended component.
QStringList ColumnOrderComponents(const ListColumn& column,
                                  const std::vector<SortComponent>& sortComponents,
                                  const std::vector<SortComponent>& appendedComponents,
                                  bool applyAll, int direction, bool upper);

}  // namespace ql
