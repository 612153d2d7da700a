#pragma once

#include <vector>

#include "listext/column_descriptions.h"
#include "listext/list_ext_class.h"

namespace ql {

// The list extension of a password list: the nine columns it can show (six shown, ID,
// User and Last Change Time hidden), every one sortable with a locator on its own field.
class PasswordListExt final : public ListExtClass {
  public:
    PasswordListExt();

    // The columns in the order of the list's fields.
    static const std::vector<ColumnDescription>& Columns();

  protected:
    void DescribeColumns() override;
    int BindSortOrder(int ordinal) override;
};

}  // namespace ql
