/*
 * Walks Passwords backwards through a View in pages of 200 records, tests each record for
 * emptiness, and deletes the empty ones through the file manager. Testing a record with no
 * service, URL or name means deciphering its password: the stored fields are copied into the
 * shared work buffer, the cipher manager deciphers them in place, and the buffer is wiped after
 * every test.
 */
#include "core/options/validate_database.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/cipherlib/cipher_lib.h"
#include "platform/storage/view.h"

namespace ql {
namespace {

constexpr size_t kPageSize = 200;

// Spaces first, then at most kCipherFieldSize bytes, so a short stored text leaves nothing of the
// previous record in the field.
void CopyField(const std::string& stored, std::array<uint8_t, kCipherFieldSize>& field) {
    field.fill(' ');
    std::copy_n(stored.begin(), std::min(stored.size(), field.size()), field.begin());
}

bool IsBlank(const std::array<uint8_t, kCipherFieldSize>& field) {
    return std::all_of(field.begin(), field.end(), [](uint8_t c) { return c == ' ' || c == 0; });
}

bool IsEmptyRecord(const Record& record, CipherManager& cipher, PasswordFields& work) {
    if (record.Number("P_:ID") == 0) {
        return true;
    }
    if (!record.Clipped("P_:Service").empty() || !record.Clipped("P_:URL").empty() ||
        !record.Clipped("P_:Name").empty()) {
        return false;
    }
    CopyField(record.Text("P_:Password"), work.password);
    CopyField(record.Text("P_:ConfirmPassword"), work.confirmPassword);
    // When Decrypt gives nonzero, IsBlank is never reached and the record counts as not empty.
    const bool blank = cipher.Decrypt(true) == 0 && IsBlank(work.password);
    // Wiped on every path through the test, empty or not.
    cph::SecureWipe(&work, sizeof work);
    return blank;
}

}  // namespace

ValidationResult RemoveEmptyPasswords(FileManager& passwords, CipherManager& cipher,
                                      PasswordFields& work) {
    ValidationResult result;
    // Nothing is read when the file cannot be opened: zero removed and incomplete.
    if (passwords.EnsureFileOpen() != CompletionLevel::Benign) {
        result.complete = false;
        return result;
    }
    View view(passwords.file());
    std::vector<Record> rows;
    std::optional<ViewPosition> before;
    for (;;) {
        const bool read =
            before ? view.Before(*before, kPageSize, rows) : view.Last(kPageSize, rows);
        if (!read) {
            passwords.ReportStoredError(kErrorRecordNotDeleted, view.LastError());
            result.complete = false;
            return result;
        }
        // An empty page means the walk passed the first record; complete stays true.
        if (rows.empty()) {
            return result;
        }
        // A page comes in the view's order; the walk goes from its end to its start.
        before = view.PositionOf(rows.front());
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            if (!IsEmptyRecord(*row, cipher, work)) {
                continue;
            }
            // The walk stops at the first failed delete; removed counts only the records already
            // gone.
            if (passwords.DeleteRecord(*row) != CompletionLevel::Benign) {
                result.complete = false;
                return result;
            }
            ++result.removed;
        }
    }
}

}  // namespace ql
