#pragma once

#include <QString>
#include <vector>

#include "platform/storage/view_order.h"

namespace ql {

// Query values on a list's fields, turned into a structured view filter. Each field holds
// a lower, an upper and an equal value text. A value may start
// with "~" (equal slot: not equal), "=" (lower and upper slots: the bound itself
// included) and then "^" (compare without regard to case).
class QueryManager {
  public:
    // name: the field's name ("P_:SERVICE"); the picture's kind letter decides whether
    // values are numbers (n, d, t) or text.
    void AddQueryField(const QString& name, const QString& title, const QString& picture);
    // Sets a field's three values; false for a field that was not added.
    bool SetFieldValues(const QString& name, const QString& lower, const QString& upper,
                        const QString& equal);
    void ClearValues();
    // Every value set, ANDed; an empty filter when none is.
    Filter BuildQueryFilter() const;

    struct Field {
        QString name;
        QString title;
        QString picture;
        QString lower, upper, equal;
    };
    const std::vector<Field>& Fields() const { return fields_; }

  private:
    std::vector<Field> fields_;
};

}  // namespace ql
