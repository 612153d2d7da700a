#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace ql {

// One settings file of "[section]" headers and "key=value" lines.
//
// Sections and keys are found without regard to case and written as the caller spells
// them, so keys such as "ListExtFormatString-?Browse:11" and sections such as
// "DISPLAY STRINGS 2.0" work as they are. Lines that are neither (comments, blank lines,
// anything garbled) are kept as they were when the file is written back, so saving never
// loses what another program or a person put there. Values have no length limit.
//
// A value is read with the spaces around it removed; a value that needs its outer spaces,
// or that is itself wrapped in double quotes, is written inside an extra pair of double
// quotes, which reading removes again, so every value read back is the value put.
class IniFile {
  public:
    // Reads the file. A missing file gives an empty one; so does a file that cannot be
    // read, but that one is marked unreadable and Save() then refuses to replace it.
    static IniFile Load(const QString& path);

    const QString& Path() const { return path_; }
    bool Readable() const { return readable_; }

    std::optional<QString> Find(const QString& section, const QString& key) const;
    QString Get(const QString& section, const QString& key, const QString& fallback = {}) const;

    // Sets the entry in memory, adding the section and key when they are missing. Returns
    // false (and leaves the contents alone) when the name or value cannot be written as
    // one line: a line break anywhere, "]" in a section, "=" in a key, a key that is
    // empty, has outer spaces or starts like a section or a comment.
    bool Set(const QString& section, const QString& key, const QString& value,
             QString* error = nullptr);

    // Writes the contents back atomically (see WriteFileAtomically).
    bool Save(QString* error = nullptr) const;

  private:
    struct Line {
        QByteArray raw;     // as read or as it will be written, without the line end
        bool crlf = false;  // the line ended in CR LF: written back the same way
        QString section;    // for a "[section]" line
        QString key;        // for a "key=value" line
        bool isHeader = false;
        bool isEntry = false;
    };
    static std::vector<Line> Parse(const QByteArray& bytes);
    // Index of the entry line for the key in the first matching section that has it.
    std::optional<size_t> FindEntry(const QString& section, const QString& key) const;

    QString path_;
    bool readable_ = true;
    std::vector<Line> lines_;
};

// The runtime's one-call forms: read or change one entry of the file at `path`. Every call
// reads the file afresh, so changes made by another program are seen at once.
QString GetIni(const QString& path, const QString& section, const QString& key,
               const QString& fallback = {});
bool PutIni(const QString& path, const QString& section, const QString& key, const QString& value,
            QString* error = nullptr);

}  // namespace ql
