/*
 * Tests CsvFile, which writes comma-separated lines field by field with a picture per field and
 * reads them back line by line and field by field. It also tests the helpers that carry stored
 * passwords as hexadecimal and read numbers from field text. Writing goes BeginLine, then
 * AppendField per field, then Line() to inspect or AddLine() to write to a file opened by
 * OpenExport. Reading goes OpenImport, ReadLine, then NextField and Field() until NextField
 * returns None. Files live in a temporary folder, and a scripted message service answers dialogs
 * from queued answers and records every message and file dialog shown.
 */
#include "exchange/csv_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "exchange/csv_password_fields.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/scripted_message_service.h"
#include "platform/storage/data_folder.h"

namespace ql {
namespace {

// Each test gets its own temporary folder, removed with the fixture, and its own scripted message
// service.
class CsvFileTest : public ::testing::Test {
  protected:
    std::string Path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }
    // Writes in binary so line ends stay exactly as given. The temporary stream is flushed and
    // closed before Path is called for the return.
    std::string Write(const char* name, const std::string& content) const {
        std::ofstream(Path(name), std::ios::binary) << content;
        return Path(name);
    }
    // Whole file as bytes, used to show that a refused export left its target as it was.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    QTemporaryDir dir_;
    ScriptedMessageService messages_;
    // Routes messages to messages_ while the fixture lives; it is declared after messages_, so it
    // is built after it and destroyed before it.
    ScopedMessageService use_{messages_};
};

TEST_F(CsvFileTest, FieldsAreWrittenByTheKindOfTheirPicture) {
    // 3 + 252 = 255 characters, exactly the picture's width, and 3 + 253 = 256, one over, to show
    // where a tab stops being kept.
    const std::string text255 = "a\tb" + std::string(252, 'x');
    const std::string text256 = "a\tb" + std::string(253, 'x');
    // Each case gives a value, whether it is a header name, its picture and the exact text
    // written. Text pictures come out quoted with inner quotes doubled and trailing blanks
    // clipped; number pictures come out unquoted.
    struct Case {
        std::string value;
        bool header;
        const char* picture;
        std::string written;
    } cases[] = {
        {"say \"hi\"", false, "@s20", "\"say \"\"hi\"\"\""},
        {"plain, with comma   ", false, "@s40", "\"plain, with comma\""},
        {"", false, "@s10", "\"\""},
        {"P_:Name,x", true, "@s50", "\"P_:Name,x\""},
        {"A[1],B", true, "@s50", "\"A_1 _B\""},
        {"  42 ", false, "@n3", "42"},
        {"0", false, "@n_3b", "0"},
        // A short text keeps a tab; a long one has its control characters blanked.
        {text255, false, "@s255", "\"" + text255 + "\""},
        {text256, false, "@s255", "\"a b" + std::string(253, 'x') + "\""},
        // A line break never splits the line, whatever the length.
        {"one\r\ntwo", false, "@s255", "\"one  two\""},
        {"7", false, "@p<<<# secondspb", "\"" + *Format(7.0, "@p<<<# secondspb") + "\""},
        // A value the picture cannot show is written as it is.
        {"Google", false, "@d17", "\"Google\""},
    };
    // A new CsvFile per case, so each Line() holds only that one field and no separating comma.
    for (const Case& c : cases) {
        CsvFile csv;
        csv.BeginLine();
        csv.AppendField(c.value, c.header, c.picture);
        EXPECT_EQ(csv.Line(), c.written) << c.value;
    }
    // Fields after the first are separated by one comma.
    CsvFile csv;
    csv.BeginLine();
    csv.AppendField("a", false, "@s5");
    csv.AppendField("12", false, "@n3");
    csv.AppendField("b", false, "@s5");
    EXPECT_EQ(csv.Line(), "\"a\",12,\"b\"");
}

TEST_F(CsvFileTest, LinesAreSplitIntoTheirFields) {
    using Fields = std::vector<std::pair<CsvFieldResult, std::string>>;
    const auto Q = CsvFieldResult::Quoted;
    const auto U = CsvFieldResult::Unquoted;
    using P = CsvLineProblem;
    struct Case {
        std::string line;
        Fields fields;
        CsvLineProblem problem;
    } cases[] = {
        {"a,,b", {{U, "a"}, {U, ""}, {U, "b"}}, P::None},
        {"a,", {{U, "a"}}, P::None},
        {"\"x\"\"y\",3,\"\"", {{Q, "x\"y"}, {U, "3"}, {Q, ""}}, P::None},
        {"\"a,b\",\"\"\"\"", {{Q, "a,b"}, {Q, "\""}}, P::None},
        {"\"open,rest", {{Q, "open,rest"}}, P::UnclosedQuote},
        {"\"ab\"c,d", {{Q, "ab"}, {U, ""}, {U, "d"}}, P::TextAfterQuote},
        // Cut at the limit, the quote is left open: the length is what is wrong.
        {"\"" + std::string(CsvFile::kMaxLineLength, 'x') + "\"",
         {{Q, std::string(CsvFile::kMaxFieldLength, 'x')}},
         P::TooLong},
    };
    for (const Case& c : cases) {
        CsvFile csv;
        // Each case line is ended with CR LF and written to the same file, replaced per case; a
        // positive size means the file opened and is not empty.
        ASSERT_GT(csv.OpenImport(QString::fromStdString(Write("line.csv", c.line + "\r\n"))), 0);
        ASSERT_GT(csv.ReadLine(), 0);
        Fields read;
        CsvFieldResult result;
        // Fields are collected together with how each was read, quoted or not, until NextField
        // reports None.
        while ((result = csv.NextField()) != CsvFieldResult::None) {
            read.emplace_back(result, csv.Field());
        }
        // Only the first 40 characters go into failure messages, since the too-long case runs far
        // longer.
        const std::string shown = c.line.substr(0, 40);
        EXPECT_EQ(read, c.fields) << shown;
        // A further call after the end still gives None rather than starting the line over.
        EXPECT_EQ(csv.NextField(), CsvFieldResult::None) << shown;
        EXPECT_EQ(csv.LineProblem(), c.problem) << shown;
        EXPECT_EQ(csv.LineMalformed(), c.problem != P::None) << shown;
    }
}

TEST_F(CsvFileTest, WrittenLinesReadBackToTheSameTexts) {
    const std::string path = Path("round.csv");
    const std::vector<std::string> texts = {
        "quote \" and comma ,", "", "trailing blanks are clipped", std::string(9000, 'n'),
        // Doubling would go past the field length: the pair is never cut in half.
        std::string(8191, 'q') + "\"" + "tail"};
    CsvFile out;
    ASSERT_TRUE(out.OpenExport(QString::fromStdString(path)));
    out.BeginLine();
    for (const std::string& text : texts) {
        out.AppendField(text, false, "@s255");
    }
    out.AppendField("-17", false, "@n6");
    ASSERT_TRUE(out.AddLine());
    out.Close();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The export is created readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    CsvFile in;
    const int64_t size = in.OpenImport(QString::fromStdString(path));
    // The single line is the whole file, so ReadLine's byte count equals the size OpenImport
    // reported.
    EXPECT_EQ(in.ReadLine(), size);
    // The 9000-character text reads back cut to kMaxFieldLength. The last text reads back as its
    // 8191 q's alone, with the quote and tail dropped.
    const std::vector<std::string> expected = {
        "quote \" and comma ,", "", "trailing blanks are clipped",
        std::string(CsvFile::kMaxFieldLength, 'n'), std::string(8191, 'q')};
    for (const std::string& text : expected) {
        ASSERT_EQ(in.NextField(), CsvFieldResult::Quoted);
        EXPECT_EQ(in.Field(), text);
    }
    ASSERT_EQ(in.NextField(), CsvFieldResult::Unquoted);
    // The number was written unquoted and reads back through CsvNumber.
    EXPECT_EQ(CsvNumber(in.Field()), -17);
    EXPECT_FALSE(in.LineMalformed());
    EXPECT_EQ(in.ReadLine(), 0);
}

TEST_F(CsvFileTest, BlankLinesAreSkippedAndEveryByteCounts) {
    const std::string content = "first\r\n\r\n\nsecond\nlast";
    CsvFile csv;
    ASSERT_EQ(csv.OpenImport(QString::fromStdString(Write("blank.csv", content))),
              int64_t(content.size()));
    int64_t total = 0;
    std::vector<std::pair<std::string, int64_t>> lines;
    // The byte counts, blank lines included, add up to the file size; a return of 0 ends the loop.
    while (const int64_t bytes = csv.ReadLine()) {
        total += bytes;
        csv.NextField();
        lines.emplace_back(csv.Field(), csv.LineNumber());
    }
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, int64_t>>{
                         {"first", 1}, {"second", 4}, {"last", 5}}));
    EXPECT_EQ(total, int64_t(content.size()));
    EXPECT_FALSE(csv.ReadFailed());
    // After SetFile the next ReadLine starts again from the first line.
    csv.SetFile();
    EXPECT_GT(csv.ReadLine(), 0);
    EXPECT_EQ(csv.LineNumber(), 1);
}

TEST_F(CsvFileTest, AFormattedFieldIsDeformattedOnce) {
    // The day number 80000 shown through @d10, quoted in the file so it reads back as text.
    const std::string date = *Format(80000.0, "@d10");
    CsvFile csv;
    ASSERT_GT(csv.OpenImport(QString::fromStdString(Write("d.csv", "\"" + date + "\",\"x\""))), 0);
    ASSERT_GT(csv.ReadLine(), 0);
    ASSERT_EQ(csv.NextField(), CsvFieldResult::Quoted);
    EXPECT_TRUE(csv.DeformatField("@d10"));
    EXPECT_EQ(csv.Field(), "80000");
    // A second DeformatField on the already-read value still succeeds and leaves 80000.
    EXPECT_TRUE(csv.DeformatField("@d10"));
    EXPECT_EQ(csv.Field(), "80000");
    // Text that does not fit a valid picture is refused and left as read.
    ASSERT_EQ(csv.NextField(), CsvFieldResult::Quoted);
    // The second field "x" does not fit @d10 and keeps its text.
    EXPECT_FALSE(csv.DeformatField("@d10"));
    EXPECT_EQ(csv.Field(), "x");
}

// A picture nothing can read reads no value: "12/31/2026" through "@q9" is no date of 1801.
TEST_F(CsvFileTest, APictureThatCannotBeReadReadsNoValue) {
    CsvFile csv;
    ASSERT_GT(csv.OpenImport(QString::fromStdString(Write("q.csv", "\"12/31/2026\""))), 0);
    ASSERT_GT(csv.ReadLine(), 0);
    ASSERT_EQ(csv.NextField(), CsvFieldResult::Quoted);
    EXPECT_FALSE(csv.DeformatField("@q9"));
    EXPECT_EQ(csv.Field(), "12/31/2026");
}

TEST_F(CsvFileTest, AnEmptyFileIsRefusedQuietlyByNameAndToldInTheDialog) {
    const QString empty = QString::fromStdString(Write("empty.csv", ""));
    const QString full = QString::fromStdString(Write("full.csv", "a\r\n"));
    CsvFile csv;
    // Given a name, an empty file gives 0 and no message.
    EXPECT_EQ(csv.OpenImport(empty), 0);
    EXPECT_TRUE(messages_.Shown().empty());

    // Two queued dialog answers: the empty file, refused with a message before the dialog is shown
    // again, then the full one, whose 3 bytes become the return value.
    messages_.AnswerFile(empty);
    messages_.AnswerFile(full);
    EXPECT_EQ(csv.OpenImport({}), 3);
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].request.title, "Attention!");
    EXPECT_EQ(messages_.Shown()[0].request.text, "That file is empty!  Please pick another file.");
    ASSERT_EQ(messages_.FileDialogs().size(), 2u);
    EXPECT_EQ(messages_.FileDialogs()[0].title, "Import Comma-Separated Value File");
    EXPECT_EQ(messages_.FileDialogs()[0].filter, "Import Files|*.CSV|All Files|*.*");

    EXPECT_EQ(csv.OpenImport({}), 0);  // the dialog cancelled
    EXPECT_EQ(messages_.Shown().size(), 1u);
}

TEST_F(CsvFileTest, FailedCreateAndWriteAreTold) {
    CsvFile csv;
    // A cancelled save dialog returns false and shows no message.
    messages_.AnswerFile(std::nullopt);
    EXPECT_FALSE(csv.OpenExport({}));
    EXPECT_EQ(messages_.FileDialogs().at(0).title, "Export Comma-Separated Value File");
    EXPECT_EQ(messages_.FileDialogs().at(0).filter, "Export Files|*.CSV|All Files|*.*");
    EXPECT_TRUE(messages_.Shown().empty());

    const QString missing = QString::fromStdString(Path("no/such/folder.csv"));
    // A path inside a folder that does not exist fails creation, with the path in the title and
    // error 2 in the text.
    EXPECT_FALSE(csv.OpenExport(missing));
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].request.title, "Cannot CREATE " + missing);
    EXPECT_EQ(messages_.Shown()[0].request.text, "Error #2 - File not found");

    // A full disk: Retry writes again, Abort gives up.
    ASSERT_TRUE(csv.OpenExport("/dev/full"));
    csv.BeginLine();
    csv.AppendField("x", false, "@s1");
    // The first failure prompt is answered Retry, which writes again and fails again; the second
    // is answered Abort, so AddLine returns false.
    messages_.Answer(MessageButton::Retry);
    messages_.Answer(MessageButton::Abort);
    EXPECT_FALSE(csv.AddLine());
    ASSERT_EQ(messages_.Shown().size(), 3u);
    // Messages accumulate across the test: index 0 is the creation failure, and 1 and 2 are the
    // two write prompts.
    const MessageRequest& asked = messages_.Shown()[1].request;
    EXPECT_EQ(asked.title, "Cannot ADD to /dev/full");
    EXPECT_TRUE(asked.text.startsWith("Error #90 - ")) << asked.text.toStdString();
    EXPECT_EQ(asked.buttons, MessageButtons::RetryAbort);
    EXPECT_EQ(asked.defaultButton, MessageButton::Abort);
    EXPECT_EQ(asked.icon, MessageIcon::Stop);
}

TEST_F(CsvFileTest, AnExportNeverReplacesOneOfTheProgramsOwnFiles) {
    // The data folder's own files, reached by name, by a hard link and by a symbolic link;
    // an earlier export in the same folder is the user's to replace.
    const std::string data = Write("QL_DATA.TPS", "data");
    const std::string settings = Write("QUILLOCK.INI", "[Main]");
    const std::string journal = Write("ZDQMDATA.TPS-journal", "journal");
    const std::string earlier = Write("passwords.csv", "old export");
    // Makes the temporary folder a data folder, so the three files written above count as the
    // program's own.
    AddDataFolder(dir_.path().toStdString());
    QTemporaryDir elsewhere;
    const std::string hard = (elsewhere.path() + "/hard.csv").toStdString();
    const std::string soft = (elsewhere.path() + "/soft.csv").toStdString();
    // Links in another folder still lead to protected files: a hard link to the data file and a
    // symbolic link to the settings file.
    ASSERT_EQ(::link(data.c_str(), hard.c_str()), 0);
    ASSERT_EQ(::symlink(settings.c_str(), soft.c_str()), 0);
    const std::pair<std::string, bool> targets[] = {
        {data, false}, {settings, false}, {journal, false},
        {hard, false}, {soft, false},     {earlier, true},
    };
    for (const auto& [target, allowed] : targets) {
        SCOPED_TRACE(target);
        const std::string before = Read(target);
        // Messages are cleared for each target, so each refusal is counted alone.
        messages_ = {};
        CsvFile csv;
        // Only the earlier export may be opened; the file is closed either way before its contents
        // are compared.
        EXPECT_EQ(csv.OpenExport(QString::fromStdString(target)), allowed);
        csv.Close();
        if (!allowed) {
            EXPECT_EQ(Read(target), before);
            ASSERT_EQ(messages_.Shown().size(), 1u);
            EXPECT_EQ(messages_.Shown()[0].request.text,
                      "Error #13 - The file is one of the program's own data files");
        }
    }
}

TEST(CsvPasswordFields, StoredPasswordsTravelAsHexadecimalAndNumbersKeepToTheirField) {
    std::string bytes(128, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 7 + 3);  // line breaks, quotes, commas, blanks at the end
    }
    // The last byte is a blank, which a text field would clip but the hexadecimal form keeps.
    bytes[127] = ' ';
    const std::string hex = EncodeStoredPassword(bytes);
    // Two hexadecimal digits per byte, so 128 bytes give 256.
    EXPECT_EQ(hex.size(), 256u);
    EXPECT_EQ(DecodeStoredPassword(hex), bytes);
    // A text two digits short, or one of the right length with no hexadecimal digits, decodes to
    // nothing.
    EXPECT_EQ(DecodeStoredPassword(hex.substr(2)), std::nullopt);
    EXPECT_EQ(DecodeStoredPassword(std::string(256, 'g')), std::nullopt);

    struct Case {
        const char* text;
        int64_t number;
    } numbers[] = {{"  12/05/2026", 12}, {"-3.9", -3}, {"+7 seconds", 7}, {"abc", 0}, {"", 0}};
    // CsvNumber skips leading blanks, takes an optional sign and the digits up to the first other
    // character, so "-3.9" gives -3. Text with no leading digits gives 0.
    for (const Case& c : numbers) {
        EXPECT_EQ(CsvNumber(c.text), c.number) << c.text;
    }
}

}  // namespace
}  // namespace ql
