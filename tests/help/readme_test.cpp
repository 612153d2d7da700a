// What README.md, the scripts and the help pages promise a new user, against what the scripts
// and the programs do.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "support/help_page.h"
#include "support/test_application.h"

namespace ql::testing {
namespace {

QString SourceDir() {
    return qEnvironmentVariable("QL_SOURCE_DIR");
}

// Returns an empty string when the file cannot be opened, so a missing file makes the later
// contains checks fail instead of stopping the test; only README is asserted non-empty.
QString SourceFile(const QString& name) {
    QFile file(SourceDir() + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The packages of a set of scripts/deps, as it lists them.
QSet<QString> Packages(const char* set) {
    // The checks are EXPECT rather than ASSERT because gtest's ASSERT macros only work in
    // functions returning void. Each non-empty output line counts as one package, and repeated
    // names collapse in the set.
    QProcess deps;
    deps.start(SourceDir() + QStringLiteral("/scripts/deps"), {QLatin1String(set), "--list"});
    EXPECT_TRUE(deps.waitForFinished(10000));
    EXPECT_EQ(deps.exitCode(), 0) << deps.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(deps.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return QSet<QString>(lines.begin(), lines.end());
}

// ./scripts/run installs what building and running need and nothing of the test stack: no
// window manager, no virtual display, no test or benchmark library, no print scheduler.
TEST(GettingStarted, RunInstallsOnlyWhatBuildingAndRunningNeed) {
    const QSet<QString> run = Packages("run");
    const QSet<QString> test = Packages("test");
    ASSERT_FALSE(run.isEmpty());
    // Each of these packages belongs to the test stack, so it must be missing from the run set and
    // present in the test set.
    for (const char* testOnly :
         {"openbox", "trayer", "xvfb", "xdotool", "libgtest-dev", "libgmock-dev",
          "libbenchmark-dev", "cups-daemon", "python3-gi", "poppler-utils"}) {
        EXPECT_FALSE(run.contains(testOnly)) << testOnly;
        EXPECT_TRUE(test.contains(testOnly)) << testOnly;
    }
    // QSet::contains with a set is true only when every package of the run set is also in the test
    // set.
    EXPECT_TRUE(test.contains(run)) << "the test set holds the run set";
    const QString script = SourceFile("scripts/run");
    // The trailing newline in each expected command makes it end its line, so the command must
    // take no further arguments.
    EXPECT_TRUE(script.contains("./scripts/deps run\n"));
    EXPECT_TRUE(script.contains("./scripts/build --programs\n"));
    // The apt option stops recommended packages from being pulled in beside the listed ones, which
    // would quietly widen what the run set installs.
    EXPECT_TRUE(SourceFile("scripts/deps").contains("--no-install-recommends"));
    EXPECT_TRUE(SourceFile("scripts/test").contains("./scripts/deps test\n"));
}

// The programs configure without any package of the test stack.
TEST(GettingStarted, TheProgramsConfigureWithoutTheTestLibraries) {
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    QProcess cmake;
    // With the channels merged, readAll gives cmake's errors and its normal output together in the
    // failure message.
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    // CMAKE_DISABLE_FIND_PACKAGE_<name> makes find_package act as if GTest and benchmark were
    // absent, so this configure succeeds only if no program target needs them.
    cmake.start("cmake", {"-S", SourceDir(), "-B", tree.path(), "-G", "Ninja", "-DQL_TESTS=OFF",
                          "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                          "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"});
    ASSERT_TRUE(cmake.waitForFinished(120000));
    EXPECT_EQ(cmake.exitCode(), 0) << cmake.readAll().toStdString();
    // The lambda is called at once; a missing build.ninja yields an empty string, and the target
    // checks then fail.
    const QString ninja = [&] {
        QFile file(tree.path() + "/build.ninja");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    // Ninja declares each output as "build <path>:", so these lines prove that both program
    // targets were generated.
    EXPECT_TRUE(ninja.contains("build apps/quillock/quillock:"));
    EXPECT_TRUE(ninja.contains("build apps/qlmon/qlmon:"));
    EXPECT_FALSE(ninja.contains("_tests:")) << "no test program is configured";
}

// README tells what the programs do not do, and how to start the monitor on quillock's folder.
TEST(GettingStarted, ReadmeTellsTheTruth) {
    const QString readme = SourceFile("README.md");
    ASSERT_FALSE(readme.isEmpty());
    // section with start 1 keeps everything after the first heading to the end of the file;
    // without that heading it is empty and every check below fails.
    const QString doesNot = readme.section("## What it does not do", 1);
    EXPECT_TRUE(
        doesNot.contains("It does not protect the data files at rest unless "
                         "`QUILLOCK_SEED` is set."));
    EXPECT_TRUE(doesNot.contains("A user's log-in password only guards the windows"));
    EXPECT_TRUE(doesNot.contains("export QUILLOCK_SEED="));
    // The expected text keeps the README's line break inside the sentence.
    EXPECT_TRUE(doesNot.contains("writes passwords as plain\ntext"));

    // The monitor on the folder ./scripts/run gives quillock.
    const QRegularExpression runFolder(QStringLiteral("data=\"(.*)\"\n"));
    const QRegularExpressionMatch folder = runFolder.match(SourceFile("scripts/run"));
    ASSERT_TRUE(folder.hasMatch());
    EXPECT_TRUE(readme.contains("./build/apps/qlmon/qlmon Data=\"" + folder.captured(1) + "\""))
        << folder.captured(1).toStdString();

    TestApplication();
    for (const QString& text : {readme, HelpPageText("contents.html")}) {
        // simplified() folds line breaks and runs of spaces into single spaces, so a phrase
        // wrapped across lines is still found.
        EXPECT_FALSE(text.simplified().contains("clipboard that clears itself"));
    }
    EXPECT_FALSE(readme.contains("Arrange Icons"));
    EXPECT_TRUE(HelpPageSays("frame.html", "Arrange Icons is never available"));
    EXPECT_TRUE(HelpPageSays("export.html",
                             "under Normal, the encryption type a new installation starts with, "
                             "they are written as plain text"));
    // The export page must not also claim that passwords cannot be read, which would contradict
    // the sentence checked above.
    EXPECT_FALSE(HelpPageText("export.html").contains("no way to read passwords"));
    EXPECT_TRUE(HelpPageSays("password_form.html",
                             "A monitored record without a window title is told when you press "
                             "OK"));
    EXPECT_TRUE(HelpPageSays("synchronize.html",
                             "asks for the file to write (\"File to Send to...\", *.SYN), then for "
                             "the user"));
    EXPECT_TRUE(HelpPageSays("synchronize.html",
                             "asks for the file to read (\"File to Receive from...\"), then for "
                             "the user"));
    EXPECT_TRUE(HelpPageSays("import.html", "Choose the user, then the file"));
}

}  // namespace
}  // namespace ql::testing
