#include "core/program_startup.h"

#include <fstream>

#include "core/dictionary/dictionary_fixture.h"
#include "core/settings/settings_store.h"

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
    int Start(QStringList arguments) {
        auto frame = [this](Dictionary& dictionary) {
            ranIn_ = std::filesystem::current_path();
            SettingsStore store(dictionary.Access(DataFileId::Configuration));
            Settings settings;
            return LoadSettings(store, settings) ? 0 : 1;
        };
        return ProgramStartup(CommandLine(std::move(arguments)), frame, clock_);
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

}  // namespace
}  // namespace ql::testing
