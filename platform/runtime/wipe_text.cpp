#include "platform/runtime/wipe_text.h"

#include <string.h>

namespace ql {

void WipeText(std::string& text) {
    explicit_bzero(text.data(), text.size());
    text.clear();
}

void WipeText(std::u32string& text) {
    explicit_bzero(text.data(), text.size() * sizeof(char32_t));
    text.clear();
}

void WipeText(QString& text) {
    if (!text.isEmpty()) {
        // data() detaches, so the characters wiped are this string's own.
        explicit_bzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    }
    text.clear();
}

}  // namespace ql
