#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql {

// The characters of a text to be typed, or nullopt when it cannot be typed: invalid UTF-8, or
// a control character other than tab, newline, carriage return, backspace and escape (which
// stand for their keys).
std::optional<std::u32string> TypeableCharacters(std::string_view utf8);

}  // namespace ql
