/*
 * Turns a declared key or a typed order expression into OrderPart entries that name schema fields
 * by index, and builds Filter trees. KeyOrder keeps the key parts whose field the schema knows and
 * skips the rest. ParseOrderExpression walks the text comma by comma, reading an optional sign and
 * an optional UPPER(...) wrapper before looking the name up, and stops at the first bad component
 * with a message. The Filter factories set only the members their kind uses.
 */
#include "platform/storage/view_order.h"

#include <cctype>

namespace ql {
namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// Only the text side is upper-cased, so head must be written in upper case; a lower-case head
// never matches a letter.
bool StartsWithNoCase(std::string_view text, std::string_view head) {
    if (text.size() < head.size()) {
        return false;
    }
    for (size_t i = 0; i < head.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != head[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<OrderPart> KeyOrder(const TableSchema& schema, const KeyDef& key) {
    std::vector<OrderPart> order;
    for (const KeyPart& part : key.parts) {
        int field = schema.FieldIndex(part.field);
        if (field >= 0) {
            // noCase comes from the key as a whole, so every part of a no-case key is marked.
            order.push_back({static_cast<size_t>(field), part.descending, key.noCase});
        }
    }
    return order;
}

std::string ParseOrderExpression(std::string_view text, const TableSchema& schema,
                                 std::vector<OrderPart>& order) {
    // On an error the vector keeps the parts parsed before the bad component.
    order.clear();
    if (Trim(text).empty()) {
        return "the order is empty";
    }
    size_t start = 0;
    // start can equal the text's size after a trailing comma; the empty component then fails as an
    // unknown field, so "Name," is rejected.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string_view component =
            Trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        OrderPart part;
        if (!component.empty() && (component.front() == '+' || component.front() == '-')) {
            part.descending = component.front() == '-';
            component = Trim(component.substr(1));
        }
        if (StartsWithNoCase(component, "UPPER")) {
            // Spaces are trimmed around the parentheses, so "UPPER ( Name )" is accepted, while
            // "UPPER(Name" gives the error.
            std::string_view rest = Trim(component.substr(5));
            if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') {
                return "UPPER without its field in '" + std::string(component) + "'";
            }
            component = Trim(rest.substr(1, rest.size() - 2));
            part.noCase = true;
        }
        int field = schema.FieldIndex(component);
        // field is tested before fields[field] is read, so the index is valid there; an empty
        // component covers "", "-" and "UPPER()".
        if (component.empty() || field < 0 || schema.fields[field].type == FieldType::Blob) {
            return "unknown field '" + std::string(component) + "' in the order";
        }
        part.field = static_cast<size_t>(field);
        order.push_back(part);
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return {};
}

Filter Filter::Term(std::string field, FilterOp op, FieldValue value, bool noCase) {
    Filter filter;
    filter.kind = Kind::Term;
    filter.field = std::move(field);
    filter.op = op;
    filter.value = std::move(value);
    filter.noCase = noCase;
    return filter;
}

// With no children this is the filter that Empty() reports and that lets every record through.
Filter Filter::All(std::vector<Filter> children) {
    Filter filter;
    filter.kind = Kind::And;
    filter.children = std::move(children);
    return filter;
}

Filter Filter::Any(std::vector<Filter> children) {
    Filter filter;
    filter.kind = Kind::Or;
    filter.children = std::move(children);
    return filter;
}

}  // namespace ql
