#pragma once

#include <vector>

#include "listext/column_descriptions.h"
#include "listext/list_ext_class.h"

namespace ql {

// The list extension of a password list: the columns it can show, every one sortable with a
// locator on its own field. The password browse's are its nine (six shown, ID, User and Last
// Change Time hidden).
class PasswordListExt final : public ListExtClass {
  public:
    explicit PasswordListExt(std::vector<ColumnDescription> columns = Columns());

    // The password browse's columns in the order of the list's fields.
    static const std::vector<ColumnDescription>& Columns();
    // A column as the password lists describe theirs.
    static ColumnDescription Column(const char* field, int width, const char* header,
                                    const char* picture, const char* description,
                                    QChar justification, bool shown);
    const std::vector<ColumnDescription>& ListColumns() const { return columns_; }

  protected:
    void DescribeColumns() override;
    int BindSortOrder(int ordinal) override;

  private:
    std::vector<ColumnDescription> columns_;
};

}  // namespace ql
