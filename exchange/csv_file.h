#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace ql {

// How a field is written and read, by the kind letter of its display picture.
enum class CsvFieldKind { Text, Number, Formatted };
CsvFieldKind CsvKindOf(std::string_view picture);

// What NextField found.
enum class CsvFieldResult { None = 0, Quoted = 1, Unquoted = 2 };

// How the line read last breaks the format, if it does.
enum class CsvLineProblem {
    None,
    TooLong,         // longer than CsvFile::kMaxLineLength: the rest of it was not read
    UnclosedQuote,   // a quoted field without its closing quote
    TextAfterQuote,  // text between a closing quote and the next separator
};

// A failed file operation as the messages tell it: "Error #" number " - " text.
struct CsvError {
    int number = 0;
    std::string text;
};

// One comma-separated exchange file, written line by line (export) or read line by line and
// field by field (import). Fields are separated by commas; text and formatted values are
// written in double quotes with a quote inside doubled; numbers are written bare. Each export
// or import owns its own object, so two of them never share a line or a position.
//
// Lines are written as they are built (CR LF at the end) and are not cut at any length, so
// two long memos stay whole; a line is read up to kMaxLineLength characters, longer ones
// count as malformed. Field texts are at most kMaxFieldLength characters.
class CsvFile {
  public:
    static constexpr size_t kMaxFieldLength = 8192;
    static constexpr size_t kMaxLineLength = 262144;

    CsvFile() = default;
    ~CsvFile();
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    const QString& FileName() const { return fileName_; }

    // --- writing ---

    // A blank name asks for one ("Export Comma-Separated Value File"); Cancel answers false.
    // The file is created (mode 0600, replacing one of that name) for writing; a failure is
    // told ("Cannot CREATE " and the name) and answers false.
    bool OpenExport(const QString& name);
    void BeginLine();
    // Appends a field: `value` as text (a number in decimal), `header` for a column name of
    // the header line, `picture` the field's display picture.
    void AppendField(std::string_view value, bool header, std::string_view picture);
    // Writes the line built so far up to its last non-blank character, then CR LF. A failure
    // asks Retry or Abort ("Cannot ADD to " and the name); false after Abort.
    bool AddLine();
    const std::string& Line() const { return line_; }
    // Why the last line could not be added.
    const CsvError& LastError() const { return lastError_; }

    // --- reading ---

    // A blank name asks for one ("Import Comma-Separated Value File") until a non-empty file
    // is chosen, a chosen file cannot be opened or the dialog is cancelled; an empty file
    // chosen there is told and the dialog comes back. The file's size in bytes; 0 when no
    // file is open (cancelled, not openable - told - or empty).
    int64_t OpenImport(const QString& name);
    // Back to the first line.
    void SetFile();
    // Reads the next line that is not empty; its byte count (blank lines skipped on the way
    // included), 0 at the end of the file or on a read error (ReadFailed tells which).
    int64_t ReadLine();
    bool ReadFailed() const { return readFailed_; }
    // The number of the line read last in the file, blank lines counted (1 for the first).
    int64_t LineNumber() const { return lineNumber_; }
    // The next field of the line into Field().
    CsvFieldResult NextField();
    // Turns a formatted field into its stored value by the picture (once per field read);
    // text and number fields stay as read. False when the picture cannot be read or the
    // text does not fit it (the field is then left as read).
    bool DeformatField(std::string_view picture);
    const std::string& Field() const { return field_; }
    // The field read last holds a NUL character: no field of a record can carry one (a text
    // field would end at it), so the line it is on cannot be taken as it is.
    bool FieldHoldsNul() const { return field_.find('\0') != std::string::npos; }
    // The line read last breaks the format: a quoted field without its closing quote, text
    // behind a closing quote, or a line longer than kMaxLineLength. The first such problem
    // found counts: a line cut at the length limit may well leave a quote open.
    bool LineMalformed() const { return problem_ != CsvLineProblem::None; }
    CsvLineProblem LineProblem() const { return problem_; }

    void Close();
    bool IsOpen() const { return file_ != nullptr || writeFd_ >= 0; }

  private:
    bool CreateFile();
    bool OpenForReading();
    void Malformed(CsvLineProblem problem);

    QString fileName_;
    int writeFd_ = -1;           // the export's file
    std::FILE* file_ = nullptr;  // the import's file, read buffered
    std::string line_;
    size_t position_ = 0;  // 0-based; npos: the line has no further field
    std::string field_;
    bool firstField_ = true;
    bool deformatted_ = false;
    CsvLineProblem problem_ = CsvLineProblem::None;
    bool readFailed_ = false;
    int64_t lineNumber_ = 0;
    CsvError lastError_;
};

// The error of the last failed file operation (errno) as the messages name it.
CsvError CsvErrorFromErrno(int error);

}  // namespace ql
