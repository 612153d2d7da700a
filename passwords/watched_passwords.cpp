/*
 * Builds send records from Passwords records and lists a user's watched records. WatchedRecords
 * reads the records in pages of 100 through a View ordered by P_:KEYMONITOR and converts each row
 * with SendRecordOf. A failed view set-up or read ends the list, keeping the rows already
 * converted.
 */
#include "passwords/watched_passwords.h"

#include <algorithm>

#include "platform/storage/view.h"

namespace ql {
namespace {

// The array is filled with spaces first, so a shorter value ends space-padded and a longer one is
// cut at kCipherFieldSize bytes.
void CopyField(const Record& record, const char* name, std::array<uint8_t, kCipherFieldSize>& to) {
    const std::string bytes = record.Text(name);
    to.fill(' ');
    std::copy_n(bytes.begin(), std::min(bytes.size(), to.size()), to.begin());
}

}  // namespace

SendRecord SendRecordOf(const Record& p) {
    SendRecord r;
    r.service = p.Clipped("P_:Service");
    r.name = p.Clipped("P_:Name");
    PasswordFields stored;
    CopyField(p, "P_:Password", stored.password);
    CopyField(p, "P_:ConfirmPassword", stored.confirmPassword);
    r.storedPassword = stored;
    r.url = p.Clipped("P_:URL");
    r.notes = p.Text("P_:Notes");
    r.moreNotes = p.Text("P_:MoreNotes");
    r.windowTitle = p.Clipped("P_:WindowTitleToLocate");
    r.windowContents = p.Clipped("P_:WindowContents");
    r.paste = p.Clipped("P_:Paste");
    r.secondsToWait = static_cast<int32_t>(p.Number("P_:SecondsToWait"));
    // Clamped before narrowing, so a negative stored value becomes 0 and a large one becomes
    // kMostRepeatSeconds.
    r.doNotRepeatSeconds = static_cast<int32_t>(
        std::clamp<int64_t>(p.Number("P_:DoNotRepeatSeconds"), 0, kMostRepeatSeconds));
    r.directSend = p.Number("P_:DirectSend") != 0;
    r.monitor = p.Number("P_:Monitor") != 0;
    r.user = p.Clipped("P_:User");
    return r;
}

std::vector<SendRecord> WatchedPasswords::WatchedRecords(std::string_view user) {
    std::vector<SendRecord> result;
    if (!passwords_.IsOpen()) {
        return result;
    }
    View view(passwords_.file());
    // The range holds the key values (user, 1); if either call fails, the list comes back empty.
    if (!view.SetOrderKey("P_:KEYMONITOR") ||
        !view.SetRange("P_:KEYMONITOR", {FieldValue(std::string(user)), FieldValue(int64_t{1})})) {
        return result;
    }
    constexpr size_t kPage = 100;
    std::vector<Record> rows;
    bool ok = view.First(kPage, rows);
    while (ok && !rows.empty()) {
        for (const Record& row : rows) {
            result.push_back(SendRecordOf(row));
        }
        // A page shorter than kPage means the range is used up, so no further read is made.
        if (rows.size() < kPage) {
            break;
        }
        // The next page starts after the last row read, so no row is read twice.
        const ViewPosition last = view.PositionOf(rows.back());
        rows.clear();
        ok = view.After(last, kPage, rows);
    }
    return result;
}

}  // namespace ql
