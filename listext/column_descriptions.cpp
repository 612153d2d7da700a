/*
 * Packs column, sort and appended-component descriptions into byte tables and reads them back into
 * the queues a list extension keeps. The Put helpers append counted Latin-1 texts, two-byte
 * low-first numbers and single-byte flags. Reader walks a table with one cursor and a short flag
 * that stays set, so a record is read whole and tested once. UnpackDescriptions reads the three
 * tables in turn, and after each, Finished demands that no read ran past the end and no bytes were
 * left over.
 */
#include "listext/column_descriptions.h"

#include <stdexcept>

namespace ql {

namespace {

void PutText(QByteArray& out, const QString& text) {
    const QByteArray bytes = text.toLatin1();
    // The limit is checked on the Latin-1 bytes, because the length must fit the single byte
    // stored before them.
    if (bytes.size() > 255) {
        throw std::invalid_argument("a packed text is longer than 255 characters: " +
                                    text.left(40).toStdString());
    }
    out.append(char(bytes.size()));
    out.append(bytes);
}

void PutShort(QByteArray& out, int value) {
    // Low byte first: 300 packs as 0x2C then 0x01. Only the low 16 bits are kept.
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

void PutComponent(QByteArray& out, const SortComponent& component) {
    PutText(out, component.fieldName);
    out.append(char(component.ascDesc));
    // Only the first two characters of a component's picture are packed.
    PutText(out, component.picture.left(2));
}

// Reads a packed table front to back; any read past its end marks it short.
class Reader {
  public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}

    bool Short() const { return short_; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }

    // Past the end it answers 0 and marks the table short instead of failing, so a caller can read
    // a whole record and test Short() once.
    uint8_t Byte() {
        if (pos_ >= bytes_.size()) {
            short_ = true;
            return 0;
        }
        return uint8_t(bytes_[pos_++]);
    }
    int Word() {
        // The low byte is read into its own variable first so the two reads happen in order;
        // within one `|` expression the order of the operands is not fixed.
        const int low = Byte();
        return low | (Byte() << 8);
    }
    QString Text() {
        const int length = Byte();
        // A length running past the end moves the cursor to the end, so every later read also
        // comes back short instead of reading misaligned bytes.
        if (pos_ + length > bytes_.size()) {
            short_ = true;
            pos_ = bytes_.size();
            return {};
        }
        const QString text = QString::fromLatin1(bytes_.constData() + pos_, length);
        pos_ += length;
        return text;
    }
    SortComponent Component() {
        SortComponent component;
        component.fieldName = Text();
        component.ascDesc = Byte();
        component.picture = Text();
        return component;
    }

  private:
    // Held by reference, so a Reader must not outlive the array it reads.
    const QByteArray& bytes_;
    qsizetype pos_ = 0;
    bool short_ = false;
};

bool Fail(QString* error, const QString& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

bool Finished(const Reader& reader, const QString& table, QString* error) {
    if (reader.Short()) {
        return Fail(error, table + " is shorter than its count says");
    }
    if (!reader.AtEnd()) {
        return Fail(error, table + " has bytes beyond its count");
    }
    return true;
}

}  // namespace

QByteArray PackColumnDescriptions(const std::vector<ColumnDescription>& columns) {
    QByteArray out;
    for (const ColumnDescription& c : columns) {
        PutText(out, c.field);
        PutShort(out, c.width);
        PutText(out, c.header);
        PutText(out, c.picture);
        PutText(out, c.description);
        out.append(c.justification.toLatin1());
        out.append(char(c.shown));
        out.append(char(c.colors));
        out.append(char(c.icon));
        out.append(char(c.viewField));
        PutShort(out, c.tabControl);
        // A two-byte zero between tabControl and totalOk; UnpackDescriptions reads it and drops
        // it.
        PutShort(out, 0);
        out.append(char(c.totalOk));
        out.append(char(c.graphOk));
        out.append(char(c.sortField));
        out.append(c.locatorType.toLatin1());
    }
    return out;
}

QByteArray PackSortDescriptions(const std::vector<SortDescription>& sorts) {
    QByteArray out;
    for (const SortDescription& sort : sorts) {
        PutText(out, sort.field);
        PutShort(out, int(sort.components.size()));
        for (const SortComponent& component : sort.components) {
            PutComponent(out, component);
        }
    }
    return out;
}

QByteArray PackAppendedComponents(bool applyAll, const std::vector<SortComponent>& components) {
    QByteArray out;
    out.append(char(applyAll));
    PutShort(out, int(components.size()));
    for (const SortComponent& component : components) {
        PutComponent(out, component);
    }
    return out;
}

std::optional<DescribedColumns> UnpackDescriptions(const QByteArray& columns, int count,
                                                   const QByteArray& sorts, int sortCount,
                                                   const QByteArray& appended, QString* error) {
    DescribedColumns result;
    Reader reader(columns);
    int q = 0;
    // q is the queue position, i the record number, both from 1. Example: record 1 with colours
    // takes q 1 and moves q to 5, so record 2 takes q 6.
    for (int i = 1; i <= count; ++i) {
        ++q;
        ListColumn c;
        c.field = reader.Text();
        c.widthDlu = reader.Word();
        c.header = reader.Text();
        c.picture = reader.Text();
        c.description = reader.Text();
        // One justification byte sets both the header and the field justification.
        c.hjust = c.fjust = QChar(reader.Byte());
        c.display = reader.Byte() != 0;
        c.colors = reader.Byte() != 0;
        c.iconx = reader.Byte() != 0;
        c.viewField = reader.Byte() != 0;
        c.tabControl = reader.Word();
        reader.Word();
        c.totalOk = reader.Byte() != 0;
        c.graphOk = reader.Byte() != 0;
        c.sortField = reader.Byte();
        c.locatorType = QChar(reader.Byte());
        // A short record is dropped whole; the check after the loop then reports the table as
        // short.
        if (reader.Short()) {
            break;
        }
        const bool colors = c.colors;
        const bool icon = c.iconx;
        // A record is left out only when its locator type is 'X' and it is not displayed; the step
        // of q below still counts it.
        if (c.locatorType != u'X' || c.display) {
            c.qnos = q;
            c.seq = i;
            c.hoffset = 1;
            c.foffset = 1;
            c.border = true;
            c.resize = true;
            c.controlField = c.display;
            c.icon = c.display ? 1 : 0;
            if (c.display) {
                c.col = i;
                // The shown copy is renumbered 1, 2, ... in display order, while the entry in all
                // keeps col = i, its record number.
                ListColumn shown = c;
                shown.seq = shown.col = int(result.shown.size()) + 1;
                result.shown.push_back(shown);
            }
            result.all.push_back(c);
        }
        q += (colors ? 4 : 0) + (icon ? 1 : 0);
    }
    if (!Finished(reader, QStringLiteral("The column table"), error)) {
        return std::nullopt;
    }

    Reader sortReader(sorts);
    for (int i = 0; i < sortCount && !sortReader.Short(); ++i) {
        const QString label = sortReader.Text();
        int qnos = 0;
        // A sort's label is matched to a kept column's field to find its queue position; a label
        // matching none gets qnos 0.
        for (const ListColumn& c : result.all) {
            if (c.field == label) {
                qnos = c.qnos;
                break;
            }
        }
        const int components = sortReader.Word();
        // The Short() test stops a count that runs past the table; Finished still reports the
        // table as short.
        for (int seq = 1; seq <= components && !sortReader.Short(); ++seq) {
            SortComponent component = sortReader.Component();
            component.qnos = qnos;
            component.seq = seq;
            result.sortComponents.push_back(component);
        }
    }
    if (!Finished(sortReader, QStringLiteral("The sort table"), error)) {
        return std::nullopt;
    }

    // An empty appended table means no components, applyAll stays false, and no end checks are
    // made.
    if (!appended.isEmpty()) {
        Reader appendReader(appended);
        result.applyAll = appendReader.Byte() != 0;
        const int components = appendReader.Word();
        for (int seq = 1; seq <= components && !appendReader.Short(); ++seq) {
            SortComponent component = appendReader.Component();
            component.seq = seq;
            result.appendedComponents.push_back(component);
        }
        if (!Finished(appendReader, QStringLiteral("The appended components"), error)) {
            return std::nullopt;
        }
    }
    return result;
}

}  // namespace ql
