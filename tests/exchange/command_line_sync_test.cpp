/*
 * Checks SyncRequestOf, which turns a CommandLine built from argument lists into an optional
 * SyncRequest holding a direction, user, password and file. A table of argument lists runs through
 * it one case at a time: a case with no direction expects no request, and any other case expects
 * all four values. A second test checks that overlong values are clipped and how Complete() judges
 * the result.
 */
#include <gtest/gtest.h>

#include <optional>

#include "exchange/command_line_sync.h"

namespace ql {
namespace {

// One argument list and what it should yield; an empty user, password or file means the request
// holds that value empty.
struct Case {
    QStringList arguments;
    std::optional<SyncDirection> direction;  // nothing: no synchronisation asked
    QString user;
    QString password;
    QString file;
};

// Among the cases, "Sync=Oh" ahead of "SYNC=I" gives Send, while an empty "Sync=" gives way to the
// later "SYNC=Inward".
TEST(SyncRequestOf, ReadsDirectionUserPasswordAndFile) {
    const auto I = SyncDirection::Receive;
    const auto O = SyncDirection::Send;
    const std::vector<Case> cases = {
        {{"Sync=In", "UserName=Ann", "Password=pw", "File=a.syn"}, I, "Ann", "pw", "a.syn"},
        {{"SYNC=Out", "NAME=Ann", "PASSWORD=pw", "FILE=a.syn"}, O, "Ann", "pw", "a.syn"},
        {{"Sync=Oh", "SYNC=I", "Name=Ann"}, O, "Ann", "", ""},
        {{"Sync=", "SYNC=Inward"}, I, "", "", ""},
        {{"/SyncOut", "Ann", "pw", "a.syn"}, O, "Ann", "pw", "a.syn"},
        {{"/SYNCIN", "Ann", "pw", "a.syn"}, I, "Ann", "pw", "a.syn"},
        {{"/Syncin", "/Syncout", "Ann", "pw"}, O, "/Syncout", "Ann", "pw"},
        {{"/SYNCOUT"}, O, "", "", ""},
        // Named values win over positional ones; File= over the 4th, the 4th over FILE=.
        {{"Sync=I", "x", "Ann", "pw", "pos.syn", "UserName=Bea", "FILE=late.syn"},
         I,
         "Bea",
         "pw",
         "pos.syn"},
        {{"Sync=I", "x", "Ann", "pw", "FILE=late.syn"}, I, "Ann", "pw", "late.syn"},
        {{"Sync=I", "UserName=Ann", "Name=Bea", "NAME=Cy"}, I, "Ann", "", ""},
        // Names are matched as written; lower-case letters ask for nothing.
        {{"Sync=in", "UserName=Ann"}, std::nullopt, "", "", ""},
        {{"sync=I", "UserName=Ann"}, std::nullopt, "", "", ""},
        {{"/syncin", "Ann", "pw", "a.syn"}, std::nullopt, "", "", ""},
        {{"Sync=X"}, std::nullopt, "", "", ""},
        {{"Data=/tmp/q"}, std::nullopt, "", "", ""},
    };
    for (const Case& c : cases) {
        // Each failure report names the arguments of the case it came from.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const std::optional<SyncRequest> request = SyncRequestOf(CommandLine(c.arguments));
        // A missing or unexpected request ends the test here, because the checks below would read
        // an empty optional.
        ASSERT_EQ(request.has_value(), c.direction.has_value());
        if (!request) {
            continue;
        }
        EXPECT_EQ(request->direction, *c.direction);
        EXPECT_EQ(request->user, c.user);
        EXPECT_EQ(request->password, c.password);
        EXPECT_EQ(request->file, c.file);
    }
}

// 300 characters are cut to 128 for user and password and to 255 for the file. Such a request
// still counts as complete, but one whose password is only blanks does not.
TEST(SyncRequestOf, ClipsToTheFieldWidths) {
    const QString longText(300, 'x');
    const std::optional<SyncRequest> request = SyncRequestOf(CommandLine(
        QStringList{"Sync=O", "UserName=" + longText, "Password=" + longText, "File=" + longText}));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->user.size(), 128);
    EXPECT_EQ(request->password.size(), 128);
    EXPECT_EQ(request->file.size(), 255);
    EXPECT_TRUE(request->Complete());
    SyncRequest blank = *request;
    blank.password = "  ";
    EXPECT_FALSE(blank.Complete());
}

}  // namespace
}  // namespace ql
