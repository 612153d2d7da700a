#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql {

// The characters of a text to be typed, or nullopt when it cannot be typed: invalid UTF-8, or
// a control character other than tab, newline, carriage return, backspace and escape (which
// stand for their keys).
std::optional<std::u32string> TypeableCharacters(std::string_view utf8);

// The first `characters` characters of a UTF-8 text (all of it when it has fewer).
std::string_view Utf8Prefix(std::string_view utf8, size_t characters);

}  // namespace ql
