/*
 * Tests IniFile (Load, Find, Set) and the GetIni and PutIni helpers on raw files in a temporary
 * folder that each test gets fresh. Files are written and read as raw bytes, so the tests see
 * exactly what is on disk. The tests cover lookup without regard to case, trimming and quoted
 * values, and updates in place that keep unrelated lines and their line ends. They also cover
 * refusing names and values that cannot stay on one line, garbled and unreadable files, file
 * modes, skipping writes that change nothing, and a failed write leaving the old file whole.
 */
#include "platform/runtime/ini_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

namespace ql {
namespace {

class IniFileTest : public ::testing::Test {
  protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    // An ASSERT in a void helper only returns from the helper; the calling test goes on.
    void WriteRaw(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ReadRaw(const QString& path) {
        QFile file(path);
        // A failed read returns a marker that no expected content equals.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    QTemporaryDir dir_;
};

TEST_F(IniFileTest, ReadsEntriesWithoutRegardToCase) {
    const QString path = PathOf("POSITION.INI");
    // The comment line holds an "=" that must not become a key. Line ends mix CR LF and LF, "Page
    // " must lose its trailing blanks, the quotes must keep their inner blanks, and "  [
    // BrowsePasswords ]" must be found by its trimmed name.
    WriteRaw(path,
             "; comment = not a key\r\n"
             "[DISPLAY STRINGS 2.0]\r\n"
             "PageText = Page  \r\n"
             "Empty=\r\n"
             "Quoted=\"  padded  \"\r\n"
             "\r\n"
             "  [ BrowsePasswords ]\n"
             "ListExtFormatString-?Browse:11=80L(2)|M~Service~@s40@\n"
             "XPos=12\n"
             "[Other]\n"
             "XPos=99\n");
    struct Case {
        const char* section;
        const char* key;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"DISPLAY STRINGS 2.0", "PageText", "Page"},
        {"display strings 2.0", "PAGETEXT", "Page"},
        {"DISPLAY STRINGS 2.0", "Empty", ""},
        {"DISPLAY STRINGS 2.0", "Quoted", "  padded  "},
        {"browsepasswords", "listextformatstring-?browse:11", "80L(2)|M~Service~@s40@"},
        {"BrowsePasswords", "XPos", "12"},
        {"OTHER", "xpos", "99"},
        {"BrowsePasswords", "YPos", std::nullopt},
        {"Missing", "XPos", std::nullopt},
        {"DISPLAY STRINGS 2.0", "; comment", std::nullopt},
    };
    // Each row is checked both through Find on a loaded file, which gives nullopt when the key is
    // missing, and through GetIni with the default "dflt".
    const IniFile ini = IniFile::Load(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.Find(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.expected);
        EXPECT_EQ(GetIni(path, QString::fromUtf8(c.section), QString::fromUtf8(c.key), "dflt"),
                  c.expected.value_or("dflt"));
    }
}

TEST_F(IniFileTest, PutRoundTripsValuesAndKeepsEverythingElse) {
    const QString path = PathOf("POSITION.INI");
    const QByteArray original =
        "; written by hand\n"
        "[Main]\n"
        "XPos=1\n"
        "junk line without equals\n"
        "\n"
        "[Later]\n"
        "A=b\n";
    WriteRaw(path, original);

    // 4000 characters plus a known ending show that a long value is not cut short.
    const QString longValue = QString(4000, QLatin1Char('x')) + QStringLiteral("END");
    // Each value must read back exactly as given: empty, outer blanks, quotes, equals signs,
    // brackets, non-ASCII text and the long value.
    const QString values[] = {
        "plain",          "",          "  outer spaces  ", "\"already quoted\"", "a=b=c",
        "[not a header]", "Ünïcödé ✓", longValue,
    };
    int n = 0;
    for (const QString& value : values) {
        SCOPED_TRACE(value.left(40).toStdString());
        // Keys are numbered 0 to 7 and read back through an upper-case section and a lower-case
        // key.
        const QString key = QStringLiteral("Key-?:%1").arg(n++);
        ASSERT_TRUE(PutIni(path, "Main", key, value));
        EXPECT_EQ(GetIni(path, "MAIN", key.toLower(), "missing"), value);
    }
    // An existing key is replaced in place (matched without case), not added twice.
    ASSERT_TRUE(PutIni(path, "main", "xpos", "2"));
    ASSERT_TRUE(PutIni(path, "New Section", "K", "v"));
    const QByteArray written = ReadRaw(path);
    // The original XPos=1 line is replaced by "xpos=2", written in the case passed to Put; only
    // one "pos=" line remains.
    EXPECT_EQ(written.count("pos="), 1);
    EXPECT_TRUE(written.contains("xpos=2"));
    EXPECT_TRUE(written.startsWith("; written by hand\n[Main]\n"));
    EXPECT_TRUE(written.contains("junk line without equals\n"));
    EXPECT_TRUE(written.contains("[Later]\nA=b\n"));
    // A section that did not exist goes after everything else in the file.
    EXPECT_TRUE(written.endsWith("\n[New Section]\nK=v\n"));
    // New keys of [Main] go into [Main], ahead of [Later].
    EXPECT_LT(written.indexOf("Key-?:7="), written.indexOf("[Later]"));
    EXPECT_EQ(GetIni(path, "Later", "A"), "b");
}

TEST_F(IniFileTest, SavingKeepsEveryOtherLineAndItsLineEndAsItWas) {
    const QString path = PathOf("OTHER.INI");
    // A file written elsewhere with CR LF ends, one value ending in a CR of its own, and a
    // last line with no end at all.
    const QByteArray original =
        "[Main]\r\n"
        "Lone=ends in cr\r\r\n"
        "Unix=lf\n"
        "Last=x";
    WriteRaw(path, original);
    // The value with a stray CR is read before and after the write, so the write must not change
    // how that line parses.
    const std::optional<QString> lone = IniFile::Load(path).Find("Main", "Lone");
    ASSERT_TRUE(lone.has_value());
    ASSERT_TRUE(PutIni(path, "Main", "Added", "1"));
    EXPECT_EQ(IniFile::Load(path).Find("Main", "Lone"), lone);
    // Every old line keeps its own bytes. The unterminated last line gains an LF so the new key
    // starts its own line, and the new key ends in LF.
    EXPECT_EQ(ReadRaw(path), "[Main]\r\nLone=ends in cr\r\r\nUnix=lf\nLast=x\nAdded=1\n");
}

TEST_F(IniFileTest, RefusesNamesAndValuesThatCannotBeOneLine) {
    IniFile ini = IniFile::Load(PathOf("x.ini"));
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Refused: a section holding ] or a line break; a key that is empty, holds =, starts with a
    // blank, [ or ;; a value holding LF or CR; and sections with outer blanks, which could never
    // be found again by that name.
    const Case bad[] = {
        {"Sec]tion", "K", "v"},
        {"Sec\ntion", "K", "v"},
        {"S", "", "v"},
        {"S", "K=1", "v"},
        {"S", " K", "v"},
        {"S", "[K", "v"},
        {"S", ";K", "v"},
        {"S", "K", "line\nbreak"},
        {"S", "K", "cr\rhere"},
        // Sections are found by their name without outer blanks.
        {" S", "K", "v"},
        {"S\t", "K", "v"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
        QString error;
        EXPECT_FALSE(ini.Set(c.section, c.key, c.value, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // None of the refused calls stored anything.
    EXPECT_FALSE(ini.Find("S", "K").has_value());
}

TEST_F(IniFileTest, GarbledOrUnreadableFileReadsAsEmpty) {
    const QString garbled = PathOf("garbled.ini");
    QByteArray noise;
    // 5000 bytes made by a fixed formula, so every run sees the same garbage.
    for (int i = 0; i < 5000; ++i) {
        noise += static_cast<char>((i * 7919 + 13) % 256);
    }
    WriteRaw(garbled, noise);
    EXPECT_EQ(GetIni(garbled, "BrowsePasswords", "XPos", "dflt"), "dflt");
    // Writing into it keeps the unrecognised bytes and adds the entry.
    ASSERT_TRUE(PutIni(garbled, "BrowsePasswords", "XPos", "5"));
    EXPECT_EQ(GetIni(garbled, "BrowsePasswords", "XPos"), "5");

    // A folder in place of the file cannot be read: defaults, and no write over it.
    const QString folder = PathOf("folder.ini");
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(GetIni(folder, "S", "K", "dflt"), "dflt");
    QString error;
    EXPECT_FALSE(PutIni(folder, "S", "K", "v", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(IniFileTest, NewFileIsPrivateAndExistingModeIsKept) {
    const QString fresh = PathOf("fresh.ini");
    ASSERT_TRUE(PutIni(fresh, "S", "K", "v"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    // A file that PutIni creates gets mode 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const QString shared = PathOf("shared.ini");
    WriteRaw(shared, "[S]\nK=old\n");
    // An existing file's mode, here 0640, must survive the rewrite.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0640), 0);
    ASSERT_TRUE(PutIni(shared, "S", "K", "new"));
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(IniFileTest, SavingWhatTheFileAlreadyHoldsLeavesTheFileAlone) {
    const QString path = PathOf("same.ini");
    ASSERT_TRUE(PutIni(path, "S", "K", "v"));
    // The inode shows whether the file was replaced: a write that changes nothing keeps it, while
    // a real change puts a new file in its place.
    auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return st.st_ino;
    };
    const ino_t written = inode();
    ASSERT_TRUE(PutIni(path, "S", "K", "v"));
    EXPECT_EQ(inode(), written);  // nothing was replaced
    ASSERT_TRUE(PutIni(path, "S", "K", "w"));
    EXPECT_NE(inode(), written);
    EXPECT_EQ(GetIni(path, "S", "K"), "w");
}

TEST_F(IniFileTest, FailedWriteLeavesTheOldFileWhole) {
    const QString path = PathOf("POSITION.INI");
    const QByteArray before = "[S]\nK=old\n";
    WriteRaw(path, before);

    // Limit the size of files this process may write, so the new contents cannot be
    // written in full (a full disk, as far as the writer can tell).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // 1024 bytes is below the 5000-character value, so the new contents cannot be written in full.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = PutIni(path, "S", "K", QString(5000, QLatin1Char('n')), &error);
    // The limit is restored right after the write, before any check that could fail.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    // The old bytes are still there, and the count of one file shows that no partly written
    // temporary file remains.
    EXPECT_EQ(ReadRaw(path), before);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

}  // namespace
}  // namespace ql
