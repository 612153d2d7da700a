/*
 * Turns each query field's three value texts into filter terms. AddTerm reads the marks, ValueOf
 * types the value by the picture's kind letter, and BuildQueryFilter ANDs all terms of all fields.
 */
#include "platform/ui/query_manager.h"

#include "platform/runtime/picture.h"

namespace ql {

namespace {

FieldValue ValueOf(const QString& text, const QString& picture) {
    const char kind = PictureKindLetter(picture.toStdString());
    // For n, d and t, the trimmed text is tried as a whole number, then as a real: "12" gives 12,
    // "1.5" gives 1.5, and "abc" stays text.
    if (kind == 'n' || kind == 'd' || kind == 't') {
        bool ok = false;
        const qlonglong whole = text.trimmed().toLongLong(&ok);
        if (ok) {
            return int64_t(whole);
        }
        const double real = text.trimmed().toDouble(&ok);
        if (ok) {
            return real;
        }
    }
    return text.toStdString();
}

// One bound: the optional marks, then the value.
void AddTerm(std::vector<Filter>& terms, const QueryManager::Field& field, QString text,
             FilterOp plain, FilterOp marked, QChar mark) {
    // An empty slot adds no term.
    if (text.isEmpty()) {
        return;
    }
    FilterOp op = plain;
    // The mark must come before "^": "^=x" keeps the plain operator and gives the value "=X".
    if (text.startsWith(mark)) {
        op = marked;
        text.remove(0, 1);
    }
    bool noCase = false;
    if (text.startsWith(QLatin1Char('^'))) {
        // A compare that ignores case gets the uppercased value: a lower value "=^abc" gives
        // GreaterEqual on "ABC".
        noCase = true;
        text.remove(0, 1);
    }
    terms.push_back(Filter::Term(field.name.toStdString(), op,
                                 ValueOf(noCase ? text.toUpper() : text, field.picture), noCase));
}

}  // namespace

void QueryManager::AddQueryField(const QString& name, const QString& title,
                                 const QString& picture) {
    fields_.push_back({name, title, picture, {}, {}, {}});
}

bool QueryManager::SetFieldValues(const QString& name, const QString& lower, const QString& upper,
                                  const QString& equal) {
    for (Field& field : fields_) {
        // Only the first field whose name matches, ignoring case, is set.
        if (field.name.compare(name, Qt::CaseInsensitive) == 0) {
            field.lower = lower;
            field.upper = upper;
            field.equal = equal;
            return true;
        }
    }
    return false;
}

void QueryManager::ClearValues() {
    for (Field& field : fields_) {
        field.lower.clear();
        field.upper.clear();
        field.equal.clear();
    }
}

Filter QueryManager::BuildQueryFilter() const {
    std::vector<Filter> terms;
    for (const Field& field : fields_) {
        AddTerm(terms, field, field.lower, FilterOp::Greater, FilterOp::GreaterEqual,
                QLatin1Char('='));
        AddTerm(terms, field, field.upper, FilterOp::Less, FilterOp::LessEqual, QLatin1Char('='));
        AddTerm(terms, field, field.equal, FilterOp::Equal, FilterOp::NotEqual, QLatin1Char('~'));
    }
    return Filter::All(std::move(terms));
}

}  // namespace ql
