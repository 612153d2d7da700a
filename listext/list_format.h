#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "listext/list_column.h"

namespace ql {

// The FORMAT of a list: one group per shown column, back to back, each
//   width  data-justification ["(" offset ")"]  ["*"] ["I"] ["F"] ["_"] ["M"] ["|"]
//   "~" header "~"  header-justification ["(" offset ")"]  picture "@"  "#" field "#"
//   ["E(" nfg "," nbg "," sfg "," sbg ")"]
// e.g. 512L(1)M|~Service~L(1)@s30@#1#. A colour of -1 is written as nothing. A "~" in a
// header is written doubled, so no caption can end the header early and spill into the
// layout that follows it.

// Writes the FORMAT of the columns in their order. An empty picture is written as "@S20".
QString BuildFormat(const std::vector<ColumnLayout>& columns);

// Reads a FORMAT back. The modifiers of a group may come in any order; a group without
// "#field#" takes the field after the previous column's (and after the four colour values
// and the icon value that one carries). Nothing when the text is not a FORMAT (an unknown
// character, an unclosed part, a group without a width, an empty text); `error` then says
// where.
std::optional<std::vector<ColumnLayout>> ParseListFormat(const QString& format,
                                                         QString* error = nullptr);

}  // namespace ql
