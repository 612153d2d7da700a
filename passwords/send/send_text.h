#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "passwords/send/send_record.h"

namespace ql {

// The longest text a send types, in characters.
inline constexpr size_t kSendTextLimit = 255;

// The text of one send: a send script with its placeholders replaced by the record's values.
// Every character remembers whether it came from a field value ("literal"): literal characters
// are typed as they stand, so a value holding brackets or a placeholder name is never taken
// for a command. A value that a placeholder put inside a command's brackets is part of that
// command (its argument, "argument"): it neither opens nor closes a command, nor ends the one it
// stands in. The characters are zeroed when the text is destroyed or wiped.
class SendText {
  public:
    SendText() = default;
    SendText(std::u32string_view script, bool literal);
    ~SendText() { Wipe(); }
    SendText(const SendText&) = delete;
    SendText& operator=(const SendText&) = delete;
    SendText(SendText&& other) noexcept;
    SendText& operator=(SendText&& other) noexcept;

    size_t size() const { return chars_.size(); }
    bool empty() const { return chars_.empty(); }
    char32_t at(size_t i) const { return chars_[i]; }
    bool literal(size_t i) const { return kind_[i] != Kind::Script; }
    bool argument(size_t i) const { return kind_[i] == Kind::Argument; }
    std::u32string_view chars() const { return chars_; }
    // The characters [begin, begin + count) as UTF-8.
    std::string Utf8(size_t begin, size_t count) const;

    // Zeroes the characters and empties the text.
    void Wipe();

  private:
    friend SendText ExpandSendTokens(std::string_view script, const SendRecord& record);
    enum class Kind : unsigned char { Script, Value, Argument };
    std::u32string chars_;
    std::vector<Kind> kind_;
};

// Decodes UTF-8; a byte that does not start a valid sequence stands for the character with its
// value, so no text is refused.
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);

// Expands a send script with the record's values (each without trailing blanks) in one pass
// over the script: "[PASSWORD]", "[NAME]", "[URL]", "[SERVICE]", "[NOTES]", "[MORENOTES]" in
// any letter case. A value is put in as it stands and never looked at again, so a value that
// holds a placeholder (its own included) is typed as written. A placeholder between a
// script '[' and the script ']' that closes it is the command's argument. The result is cut to
// kSendTextLimit characters; a command of the script whose closing ']' the cut removes is
// dropped whole rather than run in part. Trailing blanks are removed.
SendText ExpandSendTokens(std::string_view script, const SendRecord& record);

}  // namespace ql
