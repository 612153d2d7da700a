#include "platform/desktop/typed_text.h"

namespace ql {
namespace {

bool IsTypeable(char32_t c) {
    if (c < 0x20 || c == 0x7F) {
        return c == '\t' || c == '\n' || c == '\r' || c == '\b' || c == 0x1B;
    }
    return !(c >= 0x80 && c < 0xA0) && !(c >= 0xD800 && c < 0xE000) && c <= 0x10FFFF;
}

}  // namespace

std::optional<std::u32string> TypeableCharacters(std::string_view utf8) {
    std::u32string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + extra >= utf8.size()) {
            return std::nullopt;
        }
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(utf8[i + k]);
            if ((b & 0xC0) != 0x80) {
                return std::nullopt;
            }
            c = (c << 6) | (b & 0x3F);
        }
        if (c < least || !IsTypeable(c)) {
            return std::nullopt;
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

std::string_view Utf8Prefix(std::string_view utf8, size_t characters) {
    size_t bytes = 0;
    for (size_t n = 0; n < characters && bytes < utf8.size(); ++n) {
        do {
            ++bytes;
        } while (bytes < utf8.size() && (static_cast<unsigned char>(utf8[bytes]) & 0xC0) == 0x80);
    }
    return utf8.substr(0, bytes);
}

}  // namespace ql
