// The command-line synchronisation of the real quillock program, run the way a script or a
// scheduled job runs it: no display, no toolkit platform, nobody to press a button. Its
// messages must come out on standard error and the run must end with its exit status.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <string>

#include "exchange/sync_fixture.h"
#include "support/raw_database.h"

namespace ql::testing {
namespace {

// The seed whose cipher key is kTestCipherKey, so the program opens the folders made here.
const QString kSeed(64, QLatin1Char('4'));

struct Outcome {
    int exitCode = -1;
    QString errors;  // standard error
    QString output;  // standard output
};

// Runs quillock on the data folder with the arguments, with no display at all. A run that has
// not ended within the limit waits for someone (which is the fault) and is killed.
Outcome Quillock(const std::filesystem::path& folder, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QLatin1String(name));
    }
    environment.insert(QStringLiteral("QUILLOCK_SEED"), kSeed);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QL_QUILLOCK_PATH),
                  QStringList{"Data=" + QString::fromStdString(folder.string())} + arguments);
    Outcome run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "quillock did not end by itself";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return run;
}

class CommandLineSyncE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApplication();
        a_.AddUser("Ann", "s3cret");
        b_.AddUser("Ann", "s3cret");
        a_.AddUser("Cy", "");
        b_.AddUser("Cy", "");
        a_.Add("Ann", {"Bank", "ann", "bank-pw"});
        a_.Add("Ann", {"Mail", "ann", "mail-pw"});
        a_.Add("Cy", {"Shop", "cy", "shop-pw"});
    }

    QString Argument(const char* name, const QString& value) const {
        return QLatin1String(name) + QLatin1Char('=') + value;
    }

    QTemporaryDir media_;
    QString file_ = media_.filePath("carry.SYN");
    FakeClock clock_{80000, 100};
    Installation a_{clock_};
    Installation b_{clock_};
};

TEST_F(CommandLineSyncE2E, RunsWithoutADisplayTellingOnStandardErrorAndEndingWithItsStatus) {
    const QString noUser = Argument("UserName", "Nobody");
    const struct {
        const char* what;
        Installation& at;
        QStringList arguments;
        int exitCode;
        QString errors;
    } cases[] = {
        {"send", a_,
         QStringList{"Sync=Out", "UserName=Ann", "Password=s3cret", Argument("File", file_)}, 0,
         "Done: Records added to the synchonization file:  2\n"},
        {"receive", b_,
         QStringList{"Sync=In", "UserName=Ann", "Password=s3cret", Argument("File", file_)}, 0,
         "Done: Records added:  2\n\nRecords updated:  0\n"},
        {"receive again: nothing to tell", b_, QStringList{"/SyncIn", "Ann", "s3cret", file_}, 0,
         ""},
        {"wrong password", b_,
         QStringList{"Sync=In", "UserName=Ann", "Password=guess", Argument("File", file_)}, 1,
         "Access Denied: Invalid user name or password.\n"},
        {"no password given", a_, QStringList{"Sync=Out", "UserName=Ann", Argument("File", file_)},
         2,
         "Synchonization cancelled: Synchonization parameters incorrect.  Check command line.\n"},
        {"a user without a password", a_,
         QStringList{"Sync=Out", "UserName=Cy", "Password=Not Required", Argument("File", file_)},
         0, "Done: Records added to the synchonization file:  1\n"},
        {"his file received", b_,
         QStringList{"Sync=In", "UserName=Cy", "Password=Not Required", Argument("File", file_)}, 0,
         "Done: Records added:  1\n\nRecords updated:  0\n"},
        {"a file that is not there", b_,
         QStringList{"Sync=In", "UserName=Cy", "Password=Not Required",
                     Argument("File", media_.filePath("missing.SYN"))},
         1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = Quillock(c.at.Folder(), c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (!c.errors.isEmpty() || c.exitCode == 0) {
            EXPECT_EQ(run.errors.toStdString(), c.errors.toStdString());
        } else {
            EXPECT_FALSE(run.errors.isEmpty());
        }
        EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
        EXPECT_FALSE(run.errors.contains("s3cret") || run.errors.contains("guess"));
    }
    EXPECT_EQ(Deciphered(*b_.Find("Ann", "Mail")), "mail-pw");
    EXPECT_EQ(Deciphered(*b_.Find("Cy", "Shop")), "shop-pw");

    // A data folder that cannot be used is told and ends the run as a parameter fault does.
    const QString blocked = media_.filePath("blocked");
    QFile(blocked).open(QIODevice::WriteOnly);
    const Outcome run =
        Quillock(blocked.toStdString() + "/data",
                 QStringList{"Sync=In", "UserName=Cy", "Password=x", Argument("File", file_)});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.startsWith("Quillock: The data folder")) << run.errors.toStdString();

    // A folder that does not exist holds no user to log in: refused, and nothing is made.
    const std::filesystem::path missing = media_.filePath("nowhere").toStdString();
    const Outcome refused =
        Quillock(missing / "data",
                 QStringList{"Sync=In", "UserName=Cy", "Password=x", Argument("File", file_)});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.errors.contains("it does not exist")) << refused.errors.toStdString();
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// Damage met on the way is told on standard error too, and the run ends with a failure: the
// offer to rebuild the keys takes the answer that stops, as every question does here.
TEST_F(CommandLineSyncE2E, DamagedKeysAreToldAndEndTheRunAsAFailure) {
    const std::filesystem::path data = a_.Folder() / "QL_DATA.TPS";
    a_.dictionary().Shutdown();  // everything it wrote is in the file itself
    // The key the send walks the user's records by.
    DamagePage(data, RootPage(data, kTestCipherKey, "Pwd_KEYDATECHANGED"));
    const Outcome run = Quillock(
        a_.Folder(),
        QStringList{"Sync=Out", "UserName=Ann", "Password=s3cret", Argument("File", file_)});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.exitCode, -1) << "the run crashed: " << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("key file is invalid")) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains("Done")) << run.errors.toStdString();
}

}  // namespace
}  // namespace ql::testing
