#include "reports/password_reader.h"

namespace ql {
namespace {

constexpr size_t kPage = 100;

}  // namespace

bool ViewPasswordReader::Open(const std::string& keyName, const std::string& user) {
    return view_.SetOrderKey(keyName) && view_.SetRange(keyName, {FieldValue(user)});
}

int64_t ViewPasswordReader::Count() {
    int64_t count = 0;
    return view_.Count(count) ? count : 0;
}

PasswordReader::Step ViewPasswordReader::Next(Record& record) {
    if (next_ >= page_.size()) {
        if (atEnd_) {
            return Step::End;
        }
        bool ok = false;
        if (started_ && !page_.empty()) {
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

}  // namespace ql
