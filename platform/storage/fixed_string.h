#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/storage/schema.h"

namespace ql {

// A fixed-width text field as a record holds it: always N bytes, padded with
// spaces, clipped on assignment after the last whole character that fits. Binary content
// (enciphered fields) is never longer than its field and keeps every byte.
template <size_t N>
class FixedString {
  public:
    FixedString() { data_.fill(' '); }
    FixedString(std::string_view text) {
        Assign(text);
    }  // NOLINT: reads like the runtime's assignment

    FixedString& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }

    void Assign(std::string_view text) {
        const std::string_view kept = WholeCharacters(text, N);
        const size_t count = kept.size();
        std::copy_n(kept.data(), count, data_.begin());
        std::fill(data_.begin() + count, data_.end(), ' ');
    }

    static constexpr size_t size() { return N; }
    std::string_view view() const { return {data_.data(), N}; }
    // Without trailing spaces, as the runtime's CLIP gives it.
    std::string Clipped() const {
        size_t end = view().find_last_not_of(' ');
        return end == std::string_view::npos ? std::string()
                                             : std::string(view().substr(0, end + 1));
    }
    char* data() { return data_.data(); }
    const char* data() const { return data_.data(); }

    friend bool operator==(const FixedString& a, const FixedString& b) = default;

  private:
    std::array<char, N> data_;
};

}  // namespace ql
