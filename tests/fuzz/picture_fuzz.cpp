// Pictures come from INI entries, CSV import layouts and list FORMAT strings: the first line
// is the picture, the rest the value shown or read back through it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/runtime/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t end = input.find('\n');
    const std::string_view picture = input.substr(0, end);
    const std::string_view value =
        end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    ql::IsValidPicture(picture);
    ql::PictureKindLetter(picture);
    ql::Format(value, picture);
    ql::Deformat(value, picture);
    if (const auto number = ql::Deformat(value, picture)) {
        ql::Format(std::strtod(number->c_str(), nullptr), picture);
    }
    return 0;
}
