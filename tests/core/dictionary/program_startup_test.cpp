#include "core/program_startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "core/cipher/cipher_key.h"
#include "core/dictionary/dictionary_fixture.h"
#include "core/settings/settings_store.h"
#include "support/another_user.h"

namespace ql::testing {
namespace {

class ProgramStartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(dir_.isValid());
        start_ = std::filesystem::current_path();
    }
    void TearDown() override { std::filesystem::current_path(start_); }

    // Starts the program with the arguments; the frame loads the settings as the main
    // frame's initialisation does and notes where it ran.
    int Start(QStringList arguments, bool createDataFolder = true) {
        auto frame = [this](Dictionary& dictionary) {
            ranIn_ = std::filesystem::current_path();
            SettingsStore store(dictionary.Access(DataFileId::Configuration));
            Settings settings;
            return LoadSettings(store, settings) ? 0 : 1;
        };
        return ProgramStartup(CommandLine(std::move(arguments)), frame, clock_, createDataFolder);
    }

    QTemporaryDir dir_;
    std::filesystem::path start_;
    std::optional<std::filesystem::path> ranIn_;
    ScriptedMessageService messages_;
    ScopedMessageService useMessages_{messages_};
    FakeClock clock_{80000, 100};
};

TEST_F(ProgramStartupTest, DataNamesTheFolderOfTheDataFiles) {
    const std::filesystem::path folder = dir_.path().toStdString() + "/new/data";
    EXPECT_EQ(Start({"Data=" + QString::fromStdString(folder.string())}), 0);
    ASSERT_TRUE(ranIn_.has_value());
    EXPECT_EQ(std::filesystem::canonical(*ranIn_), std::filesystem::canonical(folder));
    EXPECT_TRUE(std::filesystem::exists(folder / "QL_DATA.TPS"));
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_TRUE(messages_.Shown().empty());
    EXPECT_FALSE(messages_.Ended());
    // Everything was shut down: the dictionary is gone.
    EXPECT_THROW(DataDictionary(), std::logic_error);
}

// A run that works only on an installation that exists (the command-line synchronisation)
// refuses a missing folder and makes neither it nor a data file.
TEST_F(ProgramStartupTest, AMissingFolderIsRefusedAndNotMadeWhenTheRunMakesNone) {
    const std::filesystem::path folder = dir_.path().toStdString() + "/new/data";
    const QString name = QString::fromStdString(folder.string());
    EXPECT_EQ(Start({"Data=" + name}, false), 2);
    EXPECT_FALSE(ranIn_.has_value());
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path()));
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].request.text,
              "The data folder \"" + name + "\" cannot be used: it does not exist.");
    EXPECT_EQ(std::filesystem::current_path(), start_);
}

TEST_F(ProgramStartupTest, WithoutDataTheCurrentFolderServes) {
    std::filesystem::current_path(dir_.path().toStdString());
    EXPECT_EQ(Start({}), 0);
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(dir_.path().toStdString()) / "QL_DATA.TPS"));
}

TEST_F(ProgramStartupTest, AFolderThatCannotBeUsedIsAClearError) {
    const std::string blocker = dir_.path().toStdString() + "/plain-file";
    std::ofstream(blocker) << "x";
    const QString folder = QString::fromStdString(blocker + "/data");
    EXPECT_EQ(Start({"Data=" + folder}), 2);
    EXPECT_FALSE(ranIn_.has_value());
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_TRUE(messages_.Shown()[0].request.text.startsWith("The data folder \"" + folder +
                                                             "\" cannot be used: "));
    EXPECT_EQ(messages_.ExitCode(), 2);
    EXPECT_EQ(std::filesystem::current_path(), start_);
}

// A data file that is no file, a data file or a folder that cannot be written, is told at
// start: the open of a named pipe would wait forever, and a read-only file or folder would
// fail at the first save, long after the user started working. The start runs as a user whom
// the modes bind (root may write anyway).
TEST_F(ProgramStartupTest, AnUnusableDataFileOrFolderIsToldAtStart) {
    const std::filesystem::path base = dir_.path().toStdString();
    const struct {
        const char* name;
        std::function<bool(const std::filesystem::path&)> make;
        const char* problem;
    } cases[] = {
        {"pipe",
         [](const std::filesystem::path& folder) {
             return ::mkfifo((folder / "QL_DATA.TPS").c_str(), 0600) == 0;
         },
         "\"QL_DATA.TPS\" is a named pipe, not a data file."},
        {"folder",
         [](const std::filesystem::path& folder) {
             return std::filesystem::create_directory(folder / "ZDQMDATA.TPS");
         },
         "\"ZDQMDATA.TPS\" is a folder, not a data file."},
        {"read-only folder",
         [](const std::filesystem::path& folder) {
             std::filesystem::permissions(
                 folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
             return true;
         },
         "nothing can be written there: Permission denied."},
        {"read-only data file",
         [this](const std::filesystem::path& folder) {
             // The data files of an earlier start, one of them then made read-only.
             const bool made = Start({"Data=" + QString::fromStdString(folder.string())}) == 0;
             std::filesystem::current_path(start_);
             std::filesystem::permissions(folder / "QL_DATA.TPS",
                                          std::filesystem::perms::owner_read);
             return made;
         },
         "the file \"QL_DATA.TPS\" cannot be written: Permission denied."},
    };
    for (const auto& [name, make, problem] : cases) {
        SCOPED_TRACE(name);
        const std::filesystem::path folder = base / name;
        std::filesystem::create_directory(folder);
        ASSERT_TRUE(make(folder));
        ASSERT_TRUE(GiveToModeBoundUser(base));
        const QString data = QString::fromStdString(folder.string());
        const std::string outcome = RunBoundByModes([&] {
            messages_ = {};
            ranIn_.reset();
            const int code = Start({"Data=" + data});
            std::string text = "exit " + std::to_string(code) + (ranIn_ ? ", ran" : "");
            for (const auto& shown : messages_.Shown()) {
                text += "\n" + shown.request.text.toStdString();
            }
            std::filesystem::current_path(start_);
            return text;
        });
        EXPECT_EQ(outcome, "exit 2\nThe data folder \"" + data.toStdString() +
                               "\" cannot be used: " + problem);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
}

// Only digits of the seed count, and only 64 of them: a seed that is anything else would
// make a weaker key, or the same key as another seed.
TEST_F(ProgramStartupTest, ASeedSettingThatGivesNoFullStrengthKeyIsRefused) {
    const QString data = dir_.path() + "/data";
    const std::pair<std::string, bool> seeds[] = {
        {"lettersonlyseed", false},
        {"anotherletterseed", false},
        {std::string(63, '7'), false},
        {std::string(65, '7'), false},
        {std::string(63, '7') + "x", false},
        {"0123456789012345678901234567890123456789012345678901234567890123", true},
    };
    for (const auto& [seed, accepted] : seeds) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(IsFullStrengthSeed(seed), accepted);
    }
    ::setenv(kCipherSeedSetting, "lettersonlyseed", 1);
    const int code = Start({"Data=" + data});
    ::unsetenv(kCipherSeedSetting);
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(ranIn_.has_value());
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].request.text.toStdString(), WeakSeedMessage());
    EXPECT_NE(WeakSeedMessage().find("exactly 64 digits"), std::string::npos);
}

}  // namespace
}  // namespace ql::testing
