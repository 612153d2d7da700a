/*
 * Two readers hand out one user's Passwords records. ViewPasswordReader limits a storage View to
 * the user and fetches kPage records at a time, resuming after the last record of the previous
 * page. SortingPasswordReader drains another reader completely in Open, sorts the records in
 * memory by a caller's key and then hands them out from memory. Open must run before Count or
 * Next.
 */
#include "reports/password_reader.h"

#include <algorithm>

#include "platform/storage/data_file.h"

namespace ql {
namespace {

constexpr size_t kPage = 100;

}  // namespace

bool ViewPasswordReader::Open(const std::string& order, const std::string& user) {
    // A name the schema knows as a key both orders the view and ranges that same key on the user.
    if (file_.schema().KeyIndex(order) >= 0) {
        return view_.SetOrderKey(order) && view_.SetRange(order, {FieldValue(user)});
    }
    // Any other order is ranged on the user all the same: an order that does not begin with
    // the owner would otherwise mix other users' records into the walk.
    if (!order.empty() && !view_.SetOrderExpression(order)) {
        return false;
    }
    // A blank order skips the expression and keeps the file's own order; either way the range is
    // taken on P_:KEYSERVICE.
    return view_.SetRange("P_:KEYSERVICE", {FieldValue(user)});
}

int64_t ViewPasswordReader::Count() {
    int64_t count = 0;
    return view_.Count(count) ? count : 0;
}

PasswordReader::Step ViewPasswordReader::Next(Record& record) {
    // atEnd_ is sticky, so after End or Error every later call returns End without touching the
    // view.
    if (next_ >= page_.size()) {
        if (atEnd_) {
            return Step::End;
        }
        bool ok = false;
        if (started_ && !page_.empty()) {
            // Later pages resume after the stored position of the last record already handed out,
            // not after a count of records.
            const ViewPosition last = view_.PositionOf(page_.back());
            ok = view_.After(last, kPage, page_);
        } else {
            ok = view_.First(kPage, page_);
        }
        started_ = true;
        next_ = 0;
        if (!ok) {
            page_.clear();
            atEnd_ = true;
            return Step::Error;
        }
        if (page_.empty()) {
            atEnd_ = true;
            return Step::End;
        }
    }
    record = page_[next_++];
    return Step::Record;
}

bool SortingPasswordReader::Open(const std::string&, const std::string& user) {
    rows_.clear();
    next_ = 0;
    failed_ = false;
    if (!inner_->Open(std::string(), user)) {
        failed_ = true;
        return false;
    }
    std::vector<std::pair<QStringList, Record>> keyed;
    Record record(schema_);
    for (;;) {
        const Step step = inner_->Next(record);
        if (step != Step::Record) {
            failed_ = step == Step::Error;
            break;
        }
        keyed.emplace_back(key_(record), record);
    }
    // stable_sort keeps the file order among equal keys. The lists compare part by part with
    // case-sensitive QString::compare, and a list that is a prefix of another sorts first, so
    // {"a"} comes before {"a","b"}, which comes before {"a","c"}.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(
            a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
            [](const QString& x, const QString& y) { return x.compare(y) < 0; });
    });
    rows_.reserve(keyed.size());
    for (auto& [key, row] : keyed) {
        for (QString& part : key) {
            part.fill(QChar(0));
        }
        rows_.push_back(std::move(row));
    }
    // Returns true even after a read error; failed_ carries that error to the Next that follows
    // the last row.
    return true;
}

PasswordReader::Step SortingPasswordReader::Next(Record& record) {
    if (next_ < rows_.size()) {
        record = rows_[next_++];
        return Step::Record;
    }
    return failed_ ? Step::Error : Step::End;
}

}  // namespace ql
