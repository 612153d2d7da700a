/*
 * Reads and edits settings files made of "[section]" headers and "key=value" lines, and writes
 * every line it does not change back byte for byte. Parse turns the bytes into lines that remember
 * their raw text and line end. Find and Set look entries up by section and key without regard to
 * case. Save writes the lines back atomically, or not at all when the bytes are unchanged or the
 * file could not be read.
 */
#include "platform/runtime/ini_file.h"

#include <QFile>

#include "platform/runtime/atomic_file.h"

namespace ql {
namespace {

// CR is not a blank, so a CR that is part of a value survives trimming.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray TrimBlanks(QByteArray text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

bool SameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString DecodeValue(const QByteArray& raw) {
    QByteArray value = TrimBlanks(raw);
    // One pair of surrounding quotes is removed after trimming, so a value read as   "a b "
    // becomes a b followed by a blank.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.mid(1, value.size() - 2);
    }
    return QString::fromUtf8(value);
}

QByteArray EncodeValue(const QString& value) {
    const QByteArray bytes = value.toUtf8();
    const bool outerBlanks = !bytes.isEmpty() && (IsBlank(bytes.front()) || IsBlank(bytes.back()));
    const bool quoted = bytes.size() >= 2 && bytes.front() == '"' && bytes.back() == '"';
    // Quoted when trimming or quote stripping on reading would change the value, so DecodeValue
    // gives back the same text; a value already in quotes gets a second pair.
    return outerBlanks || quoted ? '"' + bytes + '"' : bytes;
}

bool HasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

bool Refuse(QString* error, const QString& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

}  // namespace

std::vector<IniFile::Line> IniFile::Parse(const QByteArray& bytes) {
    std::vector<Line> lines;
    QList<QByteArray> raws = bytes.split('\n');
    if (!raws.isEmpty() && raws.back().isEmpty()) {
        // "a=1" followed by one line end splits into "a=1" and an empty piece, which is dropped;
        // with two line ends, one empty line stays.
        raws.removeLast();  // the end of the last line, not an empty line
    }
    for (QByteArray& raw : raws) {
        Line line;
        // Only the CR of the line end is taken off, and put back when the file is written,
        // so a value that itself ends in a CR keeps it.
        if (raw.endsWith('\r')) {
            raw.chop(1);
            line.crlf = true;
        }
        line.raw = raw;
        const QByteArray text = TrimBlanks(raw);
        const qsizetype close = text.indexOf(']');
        const qsizetype equals = text.indexOf('=');
        // A header needs "[" first and a "]" after it, and anything after the "]" is ignored.
        // "[abc=1" without a "]" parses as an entry with key "[abc", which is why Set refuses keys
        // that start with "[".
        if (text.startsWith('[') && close > 0) {
            line.isHeader = true;
            line.section = QString::fromUtf8(TrimBlanks(text.mid(1, close - 1)));
        } else if (equals > 0 && !text.startsWith(';') && !text.startsWith('#')) {
            line.isEntry = true;
            line.key = QString::fromUtf8(TrimBlanks(text.left(equals)));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

IniFile IniFile::Load(const QString& path) {
    IniFile ini;
    ini.path_ = path;
    QFile file(path);
    if (!file.exists()) {
        return ini;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that exists but cannot be read is marked, so Save refuses to replace it.
        ini.readable_ = false;
        return ini;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ini.readable_ = false;
        return ini;
    }
    ini.lines_ = Parse(bytes);
    return ini;
}

std::optional<size_t> IniFile::FindEntry(const QString& section, const QString& key) const {
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.isHeader) {
            // Every section of this name is searched, first match first; entries before any header
            // are never found.
            inSection = SameName(line.section, section);
        } else if (inSection && line.isEntry && SameName(line.key, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<QString> IniFile::Find(const QString& section, const QString& key) const {
    const std::optional<size_t> at = FindEntry(section, key);
    if (!at) {
        return std::nullopt;
    }
    const QByteArray& raw = lines_[*at].raw;
    // The value is everything after the line's first "=", so "a=b=c" reads as "b=c" for key a.
    return DecodeValue(raw.mid(raw.indexOf('=') + 1));
}

QString IniFile::Get(const QString& section, const QString& key, const QString& fallback) const {
    return Find(section, key).value_or(fallback);
}

bool IniFile::Set(const QString& section, const QString& key, const QString& value,
                  QString* error) {
    // A section is found by its name without outer blanks, so one that has them could
    // never be found again.
    if (HasLineBreak(section) || section.contains(QLatin1Char(']')) ||
        section.trimmed() != section) {
        return Refuse(error,
                      QStringLiteral("the section name \"%1\" cannot be written").arg(section));
    }
    // Each refused key would either not parse back as an entry with this key or be read as a
    // header or comment.
    if (key.isEmpty() || HasLineBreak(key) || key.contains(QLatin1Char('=')) ||
        key.trimmed() != key || key.startsWith(QLatin1Char('[')) ||
        key.startsWith(QLatin1Char(';')) || key.startsWith(QLatin1Char('#'))) {
        return Refuse(error, QStringLiteral("the key \"%1\" cannot be written").arg(key));
    }
    if (HasLineBreak(value)) {
        return Refuse(error, QStringLiteral("the value of \"%1\" holds a line break").arg(key));
    }

    Line entry;
    entry.isEntry = true;
    entry.key = key;
    // The line is rebuilt with no blanks around "=", so an existing entry loses its spacing but
    // keeps its line end below.
    entry.raw = key.toUtf8() + '=' + EncodeValue(value);

    if (const std::optional<size_t> at = FindEntry(section, key)) {
        entry.crlf = lines_[*at].crlf;
        lines_[*at] = std::move(entry);
        return true;
    }
    // Add the key after the last entry of the first section of that name.
    std::optional<size_t> insertAt;
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.isHeader) {
            if (insertAt) {
                // Only the first section of this name takes new keys.
                break;
            }
            inSection = SameName(line.section, section);
            if (inSection) {
                insertAt = i + 1;
            }
        } else if (inSection && line.isEntry) {
            // Blank and comment lines after the last entry stay after the new one: with [A], x=1,
            // a blank line, then [B], a new A key lands between x=1 and the blank line. A section
            // with no entries gets the key right after its header.
            insertAt = i + 1;
        }
    }
    if (insertAt) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*insertAt), std::move(entry));
        return true;
    }
    // Separates the new section with a blank line unless the file is empty or already ends blank.
    if (!lines_.empty() && !TrimBlanks(lines_.back().raw).isEmpty()) {
        lines_.push_back(Line{});
    }
    Line header;
    header.isHeader = true;
    header.section = section;
    header.raw = '[' + section.toUtf8() + ']';
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(entry));
    return true;
}

bool IniFile::Save(QString* error) const {
    if (!readable_) {
        return Refuse(error,
                      QStringLiteral("%1 could not be read, so it is not replaced").arg(path_));
    }
    QByteArray bytes;
    for (const Line& line : lines_) {
        bytes += line.raw;
        // Every line, the last included, gets its own line end, so the written file always ends
        // with one.
        bytes += line.crlf ? "\r\n" : "\n";
    }
    // A file that already holds these bytes is left alone: closing a window that did not
    // move must not rewrite the settings file.
    if (QFile current(path_); current.open(QIODevice::ReadOnly) && current.readAll() == bytes) {
        return true;
    }
    return WriteFileAtomically(path_, bytes, error);
}

QString GetIni(const QString& path, const QString& section, const QString& key,
               const QString& fallback) {
    return IniFile::Load(path).Get(section, key, fallback);
}

bool PutIni(const QString& path, const QString& section, const QString& key, const QString& value,
            QString* error) {
    IniFile ini = IniFile::Load(path);
    // Save is not attempted when Set refuses, and error then holds Set's reason.
    return ini.Set(section, key, value, error) && ini.Save(error);
}

}  // namespace ql
