#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace ql {

// A value compared against a field in ranges, filters and positions: a number,
// a real or a text (bytes for binary fields).
using FieldValue = std::variant<int64_t, double, std::string>;

}  // namespace ql
