/*
 * Tests how CommandLine parses Name=value pairs, positional arguments and switches. Value matches
 * names exactly, with case, and the first occurrence of a name wins. A value is everything after
 * the first equals sign. Any argument that is not a pair counts as positional, numbered from 1,
 * and that includes switches and text with nothing before the equals sign.
 */
#include "platform/runtime/command_line.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(CommandLine, BuiltFromArgvSkipsTheProgram) {
    // argv[0] is skipped, so "extra" is positional 1.
    const char* argv[] = {"/usr/bin/quillock", "Data=/home/me/vault dir", "extra"};
    const CommandLine line(3, argv);
    EXPECT_EQ(line.Value("Data"), "/home/me/vault dir");
    EXPECT_EQ(line.Positional(1), "extra");
    EXPECT_EQ(line.Positional(2), "");
}

TEST(CommandLine, LookupTable) {
    // "/Data=x" holds an equals sign but still counts as a switch.
    const CommandLine line(QStringList{"/SyncOut", "Sync=out", "SYNC=In", "Sync=second", "alice",
                                       "File=a=b.syn", "=odd", "s3cret", "/Data=x", "Empty="});
    struct Case {
        const char* what;
        QString got;
        QString expected;
    };
    const Case cases[] = {
        {"first of a name wins", line.Value("Sync"), "out"},
        {"names are matched as written", line.Value("SYNC"), "In"},
        {"other spellings are not the same name", line.Value("sync"), ""},
        {"value keeps later equals signs", line.Value("File"), "a=b.syn"},
        {"present but empty", line.Value("Empty"), ""},
        {"missing", line.Value("Password"), ""},
        {"first non-blank spelling", line.Value({"Empty", "Password", "SYNC", "Sync"}), "In"},
        {"switches count as positional", line.Positional(1), "/SyncOut"},
        {"second positional", line.Positional(2), "alice"},
        {"no name before equals is positional", line.Positional(3), "=odd"},
        {"fourth positional", line.Positional(4), "s3cret"},
        {"a switch with equals is a switch", line.Positional(5), "/Data=x"},
        {"past the end", line.Positional(6), ""},
        {"zero", line.Positional(0), ""},
        {"a switch holding = is no value", line.Value("/Data"), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected) << c.what;
    }
    EXPECT_TRUE(line.HasSwitch("/SyncOut"));
    EXPECT_FALSE(line.HasSwitch("/SYNCOUT"));
    EXPECT_FALSE(line.HasSwitch("SyncOut"));
    // The list form is true if any of the listed switches is present, spelled exactly.
    EXPECT_TRUE(line.HasSwitch({"/SyncIn", "/SYNCIN", "/SyncOut"}));
    EXPECT_FALSE(line.HasSwitch({"/SyncIn", "/SYNCIN", "/Syncin"}));
}

}  // namespace
}  // namespace ql
