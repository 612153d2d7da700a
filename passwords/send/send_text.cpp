/*
 * Builds the SendText a send plays: ExpandSendTokens decodes the UTF-8 script, replaces each
 * placeholder with a record field or the password, and tags every resulting character as Script,
 * Value or Argument. That lets later code tell the script's own brackets from typed data. The
 * expansion runs in passes: find placeholders, mark those inside a closed command as arguments,
 * expand into buffers that are wiped, then cut to kSendTextLimit without leaving half a command
 * and drop trailing blanks. The UTF-8 codec and SendText's move operations, which wipe the
 * moved-from object, support it.
 */
#include "passwords/send/send_text.h"

#include <array>
#include <utility>

namespace ql {
namespace {

struct Placeholder {
    std::u32string_view token;
    // The password lives in a SecretString, not a std::string field, so it has no member pointer.
    const std::string SendRecord::*field = nullptr;  // null: the password
};

// The placeholders in the order the script language documents them. No token begins another,
// so at most one matches at any position.
constexpr std::array<Placeholder, 6> kPlaceholders{{
    {U"[PASSWORD]", nullptr},
    {U"[NAME]", &SendRecord::name},
    {U"[URL]", &SendRecord::url},
    {U"[SERVICE]", &SendRecord::service},
    {U"[NOTES]", &SendRecord::notes},
    {U"[MORENOTES]", &SendRecord::moreNotes},
}};

// Only ASCII letters are raised, which makes matching case-insensitive: "[name]" matches "[NAME]".
char32_t UpperAscii(char32_t c) {
    return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c;
}

bool MatchesAt(std::u32string_view text, size_t at, std::u32string_view token) {
    // Checks the room left first: with 3 characters left and a 6-character token this is false
    // before any index is read.
    if (text.size() - at < token.size()) {
        return false;
    }
    for (size_t i = 0; i < token.size(); ++i) {
        if (UpperAscii(text[at + i]) != token[i]) {
            return false;
        }
    }
    return true;
}

// Removes spaces only; tabs and other blanks stay.
std::string_view WithoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

// One kind per character; a literal text is all Value, so none of its brackets ever opens or
// closes a command.
SendText::SendText(std::u32string_view script, bool literal)
    : chars_(script), kind_(script.size(), literal ? Kind::Value : Kind::Script) {}

SendText::SendText(SendText&& other) noexcept
    : chars_(std::move(other.chars_)), kind_(std::move(other.kind_)) {
    // Clears whatever the moved-from members still hold.
    other.Wipe();
}

SendText& SendText::operator=(SendText&& other) noexcept {
    // A self-move is skipped, as wiping would erase the only copy; otherwise the old contents are
    // wiped before being replaced.
    if (this != &other) {
        Wipe();
        chars_ = std::move(other.chars_);
        kind_ = std::move(other.kind_);
        other.Wipe();
    }
    return *this;
}

void SendText::Wipe() {
    WipeText(chars_);
    kind_.clear();
}

// begin and count are in characters, not bytes; count is clamped to what remains, but a begin past
// the end makes substr throw std::out_of_range.
std::string SendText::Utf8(size_t begin, size_t count) const {
    return EncodeUtf8(std::u32string_view(chars_).substr(begin, count));
}

// Every byte that does not start a well-formed sequence becomes a character of the same value and
// decoding resumes at the next byte, so nothing is dropped: "C3 A9" gives 0xE9, while a lone C3 at
// the end gives 0xC3.
std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t c = lead;
        char32_t least = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        }
        // Bytes 0x80 to 0xBF and 0xF8 and above match no lead pattern and are taken as single
        // bytes.
        bool valid = lead < 0x80 || extra > 0;
        if (extra > 0) {
            // All continuation bytes must lie inside the string before any is read.
            valid = i + extra < utf8.size();
            for (int k = 1; valid && k <= extra; ++k) {
                const auto b = static_cast<unsigned char>(utf8[i + k]);
                valid = (b & 0xC0) == 0x80;
                c = (c << 6) | (b & 0x3F);
            }
            // Rejects overlong forms (below `least`), values above 0x10FFFF and surrogate halves.
            valid = valid && c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000);
        }
        if (valid) {
            out.push_back(c);
            i += extra + 1;
        } else {
            out.push_back(lead);
            i += 1;
        }
    }
    return out;
}

// Picks the 1- to 4-byte form by value alone, without validation: 0xE9 gives 0xC3 then 0xA9.
std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size() * 4);
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

SendText ExpandSendTokens(std::string_view scriptUtf8, const SendRecord& record) {
    using Kind = SendText::Kind;
    const std::u32string script = DecodeUtf8(scriptUtf8);
    // The script split into its own characters and its placeholders, so that a placeholder
    // can be told to stand inside a command before any value is put in.
    std::vector<const Placeholder*> at(script.size(), nullptr);
    // A matched token is skipped whole, so no second match starts inside it; placeholders are
    // found inside brackets too.
    for (size_t i = 0; i < script.size();) {
        for (const Placeholder& p : kPlaceholders) {
            if (MatchesAt(script, i, p.token)) {
                at[i] = &p;
                break;
            }
        }
        i += at[i] ? at[i]->token.size() : 1;
    }
    // A command runs from a script '[' to the next script ']'; the placeholders on that run
    // are its argument. Those after a '[' that no ']' closes stay plain values.
    std::vector<bool> argument(script.size(), false);
    std::vector<size_t> pending;
    bool inCommand = false;
    // A placeholder's own brackets are skipped here, and a '[' inside a command is ignored, so
    // there is no nesting: in "[[NAME]]" the placeholder is an argument, in "[[NAME]" with no
    // later ']' it stays a Value.
    for (size_t i = 0; i < script.size();) {
        if (at[i]) {
            if (inCommand) {
                pending.push_back(i);
            }
            i += at[i]->token.size();
            continue;
        }
        if (!inCommand && script[i] == U'[') {
            inCommand = true;
        } else if (inCommand && script[i] == U']') {
            for (size_t p : pending) {
                argument[p] = true;
            }
            pending.clear();
            inCommand = false;
        }
        ++i;
    }

    // The whole expansion first, so that the cut below can tell a command it splits; the
    // buffers hold the values and are wiped.
    std::u32string full;
    std::vector<Kind> kind;
    for (size_t i = 0; i < script.size();) {
        const Placeholder* found = at[i];
        if (found == nullptr) {
            full.push_back(script[i]);
            kind.push_back(Kind::Script);
            ++i;
            continue;
        }
        const std::string& value = found->field ? record.*(found->field) : record.password.str();
        // Each value loses its trailing blanks before being decoded.
        std::u32string chars = DecodeUtf8(WithoutTrailingBlanks(value));
        full.append(chars);
        kind.insert(kind.end(), chars.size(), argument[i] ? Kind::Argument : Kind::Value);
        // The decoded copy is wiped once appended to full.
        WipeText(chars);
        i += found->token.size();
    }

    size_t keep = std::min(full.size(), kSendTextLimit);
    if (keep < full.size()) {
        // When the cut falls inside a command whose ']' lay beyond it, the command goes.
        size_t open = keep;
        // Walks back from the cut: a Value or a script ']' first means the cut is outside any
        // command; a script '[' first means it falls inside one.
        for (size_t k = keep; k-- > 0;) {
            if (kind[k] == Kind::Value || (kind[k] == Kind::Script && full[k] == U']')) {
                break;
            }
            if (kind[k] == Kind::Script && full[k] == U'[') {
                open = k;
                break;
            }
        }
        if (open < keep) {
            size_t k = keep;
            // The command goes only if a script ']' lies beyond the cut before any Value; one
            // meeting a Value or the end was unclosed anyway. With a limit of 10, "abcdefgh[TAB]"
            // has its '[' at 8 and its ']' at 12, so keep becomes 8 and only "abcdefgh" stays.
            while (k < full.size() && kind[k] != Kind::Value &&
                   !(kind[k] == Kind::Script && full[k] == U']')) {
                ++k;
            }
            if (k < full.size() && kind[k] == Kind::Script) {
                keep = open;
            }
        }
    }
    // Applies whether or not a cut was made.
    while (keep > 0 && full[keep - 1] == U' ') {
        --keep;
    }

    SendText text;
    // Reserving exactly keep lets assign fill one buffer without reallocating and leaving an
    // unwiped copy behind.
    text.chars_.reserve(keep);
    text.chars_.assign(full, 0, keep);
    text.kind_.assign(kind.begin(), kind.begin() + static_cast<std::ptrdiff_t>(keep));
    // Only full holds characters; the kind and placeholder tables hold none.
    WipeText(full);
    return text;
}

}  // namespace ql
