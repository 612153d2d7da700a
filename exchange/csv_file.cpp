/*
 * Writes and reads comma-separated files for export and import. For writing, OpenExport (or
 * CreateFile) is called first, then BeginLine, AppendField for each field and AddLine for each
 * line. For reading, OpenImport is called first, then ReadLine for each line and NextField for
 * each field, with DeformatField optionally turning a formatted field back into stored form. line_
 * and position_ are shared by both directions, and Close ends either one. Failures are shown to
 * the user through the message service as "Error #number - text".
 */
#include "exchange/csv_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/runtime/message_service.h"
#include "platform/runtime/picture.h"
#include "platform/storage/data_folder.h"
#include "platform/storage/schema.h"
#include "platform/storage/storage_error.h"

namespace ql {
namespace {

constexpr char kSeparator = ',';
constexpr char kQuote = '"';
// Texts this long have every control character below this code blanked.
constexpr size_t kLongText = 256;
// Used only for long texts: bytes below this code are blanked, tab, CR and LF included.
constexpr unsigned char kLowestKeptCode = 30;

QString ErrorMessageText(const CsvError& error) {
    return QStringLiteral("Error #") + QString::number(error.number) + QStringLiteral(" - ") +
           QString::fromStdString(ClipRight(error.text));
}

void TellFailure(const QString& title, const CsvError& error) {
    Messages().Show(title, ErrorMessageText(error), MessageIcon::Stop, MessageButtons::Ok);
}

// Doubles every quote, keeping the result within the field length without ever cutting a
// doubled quote in half (a lone quote at the end would swallow the rest of the line).
std::string DoubleQuotes(std::string_view text) {
    // Stops at the first character that no longer fits. When one byte of room is left and the next
    // character is a quote, needing 2 bytes, the text ends there rather than with a single quote.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const size_t need = c == kQuote ? 2 : 1;
        if (out.size() + need > CsvFile::kMaxFieldLength) {
            break;
        }
        out.append(need, c);
    }
    return out;
}

// A line break inside a field would end the line in the middle of it, so it never reaches
// the file, whatever the text's length.
void BlankLineBreaks(std::string& text) {
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
}

}  // namespace

CsvFieldKind CsvKindOf(std::string_view picture) {
    // The picture's kind letter picks how the value is written and read: 's' becomes quoted text,
    // 'n' a bare number, and any other letter a quoted value in the picture's format.
    switch (PictureKindLetter(picture)) {
        case 's':
            return CsvFieldKind::Text;
        case 'n':
            return CsvFieldKind::Number;
        default:
            return CsvFieldKind::Formatted;
    }
}

// errno values without a storage code of their own keep the system's text under the driver error
// code.
CsvError CsvErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return {int(StorageErrorCode::NotFound), StorageErrorText(StorageErrorCode::NotFound)};
        case EACCES:
        case EPERM:
        case EROFS:
            return {int(StorageErrorCode::AccessDenied),
                    StorageErrorText(StorageErrorCode::AccessDenied)};
        default:
            return {int(StorageErrorCode::DriverError), std::strerror(error)};
    }
}

CsvFile::~CsvFile() {
    Close();
}

void CsvFile::Close() {
    // Both handles are checked, so Close works whichever direction was opened, and also when
    // nothing was.
    if (writeFd_ >= 0) {
        ::close(writeFd_);
        writeFd_ = -1;
    }
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

// --- writing ---

bool CsvFile::OpenExport(const QString& name) {
    // Any earlier file is closed first, so one CsvFile holds at most one open file.
    Close();
    if (name.trimmed().isEmpty()) {
        std::optional<QString> chosen =
            Messages().SaveFile(QStringLiteral("Export Comma-Separated Value File"),
                                QStringLiteral("Export Files|*.CSV|All Files|*.*"));
        // A cancelled or empty choice returns false without a message.
        if (!chosen || chosen->isEmpty()) {
            return false;
        }
        fileName_ = *chosen;
    } else {
        fileName_ = name.trimmed();
    }
    return CreateFile();
}

bool CsvFile::CreateFile() {
    const QByteArray path = fileName_.toLocal8Bit();
    // Refuses to overwrite one of the program's own data files. The reported code is EACCES, shown
    // with its own text.
    if (IsDataFolderFile(path.toStdString())) {
        TellFailure(QStringLiteral("Cannot CREATE ") + fileName_,
                    {EACCES, "The file is one of the program's own data files"});
        return false;
    }
    // The file holds passwords: private to its owner, also when it replaces an older one.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    struct stat info {};
    // The mode given to open applies only when the file is created. fchmod also narrows a regular
    // file that already existed. Other kinds of file, such as a device, keep their mode. Any
    // failure closes the descriptor before the message.
    if (fd < 0 || ::fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && ::fchmod(fd, 0600) != 0)) {
        const CsvError error = CsvErrorFromErrno(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        TellFailure(QStringLiteral("Cannot CREATE ") + fileName_, error);
        return false;
    }
    writeFd_ = fd;
    return true;
}

void CsvFile::BeginLine() {
    line_.clear();
    firstField_ = true;
}

void CsvFile::AppendField(std::string_view value, bool header, std::string_view picture) {
    // Every field after the first is preceded by a comma. BeginLine resets firstField_ for each
    // line.
    if (!firstField_) {
        line_ += kSeparator;
    }
    firstField_ = false;
    switch (CsvKindOf(picture)) {
        case CsvFieldKind::Text: {
            // A text longer than kMaxFieldLength is cut to that length before any quote is
            // doubled.
            std::string text(value.substr(0, kMaxFieldLength));
            // Header texts containing "[" have commas and "[" turned to "_" and "]" to a space, so
            // "Pass[1],x" becomes "Pass_1 _x".
            if (header && text.find('[') != std::string::npos) {
                for (char& c : text) {
                    if (c == kSeparator || c == '[') {
                        c = '_';
                    } else if (c == ']') {
                        c = ' ';
                    }
                }
            }
            text = ClipRight(DoubleQuotes(text));
            // The length is measured after quotes are doubled, so doubling can push a text into
            // the long-text blanking.
            if (text.size() >= kLongText) {
                for (char& c : text) {
                    if (static_cast<unsigned char>(c) < kLowestKeptCode) {
                        c = ' ';
                    }
                }
            }
            BlankLineBreaks(text);
            line_ += kQuote;
            line_ += text;
            line_ += kQuote;
            return;
        }
        case CsvFieldKind::Number: {
            // A number is written without quotes, with leading spaces dropped and ClipRight
            // applied. A value of only spaces becomes an empty field.
            const size_t begin = value.find_first_not_of(' ');
            line_ +=
                begin == std::string_view::npos ? std::string() : ClipRight(value.substr(begin));
            return;
        }
        case CsvFieldKind::Formatted: {
            // A value the picture cannot show (not a number, or a picture that does not
            // parse) is written as it is rather than lost.
            std::optional<std::string> shown = Format(value, picture);
            // Quotes are doubled after formatting, since the formatted text is what lands between
            // the quotes.
            std::string text = DoubleQuotes(shown ? *shown : ClipRight(value));
            BlankLineBreaks(text);
            line_ += kQuote;
            line_ += text;
            line_ += kQuote;
            return;
        }
    }
}

bool CsvFile::AddLine() {
    // Every line ends in CR LF, after ClipRight has been applied to the assembled line.
    std::string out = ClipRight(line_);
    out += "\r\n";
    // Retry goes on from the first byte not written, so a line is never written twice.
    size_t written = 0;
    while (written < out.size()) {
        // A closed descriptor is treated as a failed write and reported as EBADF.
        const ssize_t n =
            writeFd_ < 0 ? -1 : ::write(writeFd_, out.data() + written, out.size() - written);
        if (n > 0) {
            written += size_t(n);
            continue;
        }
        // An interrupted write is retried without asking the user.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that returns 0 bytes is reported as EIO, since errno is not set then.
        lastError_ = CsvErrorFromErrno(writeFd_ < 0 ? EBADF : (n == 0 ? EIO : errno));
        const MessageButton answer = Messages().Show(
            QStringLiteral("Cannot ADD to ") + fileName_.trimmed(), ErrorMessageText(lastError_),
            MessageIcon::Stop, MessageButtons::RetryAbort, MessageButton::Abort);
        // Any answer other than Retry, including closing the message, gives up the line and
        // returns false.
        if (answer != MessageButton::Retry) {
            return false;
        }
    }
    return true;
}

// --- reading ---

int64_t CsvFile::OpenImport(const QString& name) {
    Close();
    // When a name is given, it is tried once. Only a file chosen in the dialog can be replaced
    // after the empty-file message.
    const bool asked = name.trimmed().isEmpty();
    while (true) {
        if (asked) {
            std::optional<QString> chosen =
                Messages().OpenFile(QStringLiteral("Import Comma-Separated Value File"),
                                    QStringLiteral("Import Files|*.CSV|All Files|*.*"));
            if (!chosen || chosen->isEmpty()) {
                return 0;
            }
            fileName_ = *chosen;
        } else {
            fileName_ = name.trimmed();
        }
        if (!OpenForReading()) {
            return 0;
        }
        struct stat info {};
        // A failed fstat reads as size 0 and is handled as an empty file.
        const int64_t size = ::fstat(::fileno(file_), &info) == 0 ? int64_t(info.st_size) : 0;
        if (size > 0) {
            // The file size in bytes is returned so the caller can measure progress against the
            // byte counts ReadLine returns. 0 means cancelled, not opened or empty.
            SetFile();
            return size;
        }
        Close();
        if (!asked) {
            return 0;
        }
        Messages().Show(QStringLiteral("Attention!"),
                        QStringLiteral("That file is empty!  Please pick another file."),
                        MessageIcon::Information, MessageButtons::Ok);
    }
}

bool CsvFile::OpenForReading() {
    // The "e" flag opens the file close-on-exec on glibc, as O_CLOEXEC does for the export file.
    file_ = std::fopen(fileName_.toLocal8Bit().constData(), "rbe");
    if (file_ == nullptr) {
        TellFailure(QStringLiteral("Cannot OPEN ") + fileName_, CsvErrorFromErrno(errno));
        return false;
    }
    return true;
}

void CsvFile::SetFile() {
    if (file_ != nullptr) {
        std::rewind(file_);
    }
    line_.clear();
    // npos means no field is pending until ReadLine fills line_.
    position_ = std::string::npos;
    readFailed_ = false;
    problem_ = CsvLineProblem::None;
    lineNumber_ = 0;
}

int64_t CsvFile::ReadLine() {
    line_.clear();
    position_ = std::string::npos;
    problem_ = CsvLineProblem::None;
    if (file_ == nullptr) {
        return 0;
    }
    int64_t bytes = 0;
    while (true) {
        // Counted for every physical line, so skipped blank lines still advance the line number.
        ++lineNumber_;
        bool ended = false;
        int c = 0;
        while ((c = std::getc(file_)) != EOF) {
            // Bytes include the newline and every skipped blank line, so the sum over all calls
            // matches the file size.
            ++bytes;
            if (c == '\n') {
                ended = true;
                break;
            }
            // Characters beyond kMaxLineLength are read and dropped, so the line is marked TooLong
            // rather than split into two.
            if (line_.size() < kMaxLineLength) {
                line_ += char(c);
            } else {
                problem_ = CsvLineProblem::TooLong;
            }
        }
        // A read error sets readFailed_, clears the line and reports 0, as at the end of the file.
        if (c == EOF && std::ferror(file_)) {
            readFailed_ = true;
            line_.clear();
            return 0;
        }
        // Only one trailing CR is removed. For "a,b\r\n" the line is "a,b" and 5 bytes are
        // counted.
        if (!line_.empty() && line_.back() == '\r') {
            line_.pop_back();
        }
        // An empty line is still handed out when LineMalformed reports a problem for it.
        if (!line_.empty() || LineMalformed()) {
            position_ = 0;
            return bytes;
        }
        if (!ended) {
            return 0;  // end of the file
        }
        // A blank line: the lines behind it are data too.
    }
}

CsvFieldResult CsvFile::NextField() {
    deformatted_ = false;
    field_.clear();
    // A rest of only spaces counts as no more fields, so a line ending in "," followed by blanks
    // yields no trailing empty field.
    if (position_ >= line_.size() || line_.find_first_not_of(' ', position_) == std::string::npos) {
        position_ = std::string::npos;
        return CsvFieldResult::None;
    }
    if (line_[position_] == kQuote) {
        size_t q = position_ + 1;
        while ((q = line_.find(kQuote, q)) != std::string::npos) {
            // A doubled quote is part of the text, so the search skips past both quotes and looks
            // for the next one.
            if (q + 1 < line_.size() && line_[q + 1] == kQuote) {
                q += 2;
                continue;
            }
            break;
        }
        if (q == std::string::npos) {
            // Without a closing quote, everything after the opening quote is the field and the
            // line has no more fields.
            field_ = line_.substr(position_ + 1);
            position_ = std::string::npos;
            Malformed(CsvLineProblem::UnclosedQuote);
        } else {
            field_ = line_.substr(position_ + 1, q - position_ - 1);
            if (q + 1 < line_.size() && line_[q + 1] != kSeparator) {
                Malformed(CsvLineProblem::TextAfterQuote);
            }
            // Skips the closing quote and the comma after it. If text follows the quote instead,
            // that text is skipped unread.
            position_ = q + 2;
        }
        std::string single;
        single.reserve(field_.size());
        for (size_t i = 0; i < field_.size(); ++i) {
            single += field_[i];
            // Each doubled quote inside the field becomes one, so the field "a""b" reads as a"b.
            if (field_[i] == kQuote && i + 1 < field_.size() && field_[i + 1] == kQuote) {
                ++i;
            }
        }
        field_ = std::move(single);
        // The field is cut to kMaxFieldLength through WholeCharacters, so the cut never splits a
        // character.
        field_.resize(WholeCharacters(field_, kMaxFieldLength).size());
        return CsvFieldResult::Quoted;
    }
    const size_t separator = line_.find(kSeparator, position_);
    if (separator == std::string::npos) {
        field_ = line_.substr(position_);
        position_ = std::string::npos;
    } else {
        field_ = line_.substr(position_, separator - position_);
        position_ = separator + 1;
    }
    field_.resize(WholeCharacters(field_, kMaxFieldLength).size());
    return CsvFieldResult::Unquoted;
}

void CsvFile::Malformed(CsvLineProblem problem) {
    // Only the first problem found on a line is kept.
    if (problem_ == CsvLineProblem::None) {
        problem_ = problem;
    }
}

bool CsvFile::DeformatField(std::string_view picture) {
    // A field is deformatted at most once. Later calls for the same field return true without
    // touching it again.
    if (deformatted_) {
        return true;
    }
    deformatted_ = true;
    // Text and number fields are kept as read.
    if (CsvKindOf(picture) != CsvFieldKind::Formatted) {
        return true;
    }
    // A picture nothing can read reads no value either.
    if (!IsValidPicture(picture)) {
        return false;
    }
    std::optional<std::string> stored = Deformat(field_, picture);
    // A field the picture cannot read makes the call return false and stays as it was read.
    if (!stored) {
        return false;
    }
    field_ = *stored;
    return true;
}

}  // namespace ql
