// A send script as a user or an imported record holds it, expanded with record values and
// played as a script, as a direct send and command by command.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "passwords/send/send_plan.h"
#include "passwords/send/send_record.h"
#include "passwords/send/send_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first line is the script; the rest, when there is one, the notes it may type.
    const size_t end = input.find('\n');
    ql::SendRecord record;
    record.service = "Service";
    record.name = "name [TAB]";
    record.url = "https://example.org/[ENTER]";
    if (end != std::string_view::npos) {
        record.notes = std::string(input.substr(end + 1));
    }
    const ql::SendText text = ql::ExpandSendTokens(input.substr(0, end), record);
    ql::SendScript(text, 1 + static_cast<int32_t>(size % 7), 5);
    ql::SendKeysToWindow(1234, text, static_cast<int>(size % 3));
    ql::SendCommand(ql::DecodeUtf8(input.substr(0, end)));
    ql::EncodeUtf8(ql::DecodeUtf8(input));
    return 0;
}
