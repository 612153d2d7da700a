#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/field_value.h"
#include "platform/storage/schema.h"

namespace ql {

// One component of a view's order, mapped through the schema.
struct OrderPart {
    size_t field = 0;
    bool descending = false;
    bool noCase = false;  // UPPER(...) in an expression, or a "no case" key's text part
    friend bool operator==(const OrderPart&, const OrderPart&) = default;
};

// The order of a declared key.
std::vector<OrderPart> KeyOrder(const TableSchema& schema, const KeyDef& key);

// Parses an order expression: components separated by commas, each an optional
// "+" or "-" (descending) and a field name, bare or inside UPPER(...):
// "UPPER(P_:User),UPPER(P_:Service),-UPPER(P_:Name)", "+P_:Service".
// Returns an empty text on success, else what is wrong (an unknown field, a
// stray character); nothing of the text ever reaches SQL.
std::string ParseOrderExpression(std::string_view text, const TableSchema& schema,
                                 std::vector<OrderPart>& order);

enum class FilterOp {
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Like,      // the value is a pattern with % and _ (case-insensitive for ASCII)
    Contains,  // the value occurs anywhere in the field, without regard to case
};

// A structured filter: a comparison of one field with a value, or an AND/OR
// group of filters. An empty AND group lets every record through. Values are
// bound as parameters; the caller supplies values such as today's day number.
struct Filter {
    enum class Kind { Term, And, Or };
    Kind kind = Kind::And;
    std::string field;  // Term: field name, bare or "prefix:name"
    FilterOp op = FilterOp::Equal;
    FieldValue value;
    bool noCase = false;  // Term: compare text without regard to case (UPPER(field))
    std::vector<Filter> children;

    static Filter Term(std::string field, FilterOp op, FieldValue value, bool noCase = false);
    static Filter All(std::vector<Filter> children);
    static Filter Any(std::vector<Filter> children);
    bool Empty() const { return kind == Kind::And && children.empty(); }
};

}  // namespace ql
