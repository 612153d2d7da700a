/*
 * Tests BlobToFile and FileToBlob, which write a byte vector to a file and read it back. The cases
 * cover sizes on both sides of 65536 and a large one, and the 0600 mode of written files. They
 * also check failures that must return false or no value. Saving over a target replaces it: a
 * symlink is not followed, the old mode is dropped, and a write cut short leaves the old content
 * in place.
 */
#include "core/helpers/blob_file_copy.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <random>

namespace ql {
namespace {

TEST(BlobFileCopy, RoundTripsAnySizeByteForByte) {
    QTemporaryDir dir;
    // A fixed seed makes any failing size reproducible.
    std::mt19937 random(7);
    for (const std::size_t size :
         {std::size_t(0), std::size_t(65535), std::size_t(65536), std::size_t(5 * 1024 * 1024)}) {
        std::vector<uint8_t> blob(size);
        for (uint8_t& b : blob)
            b = uint8_t(random());
        const std::filesystem::path file = dir.filePath("copy.bin").toStdString();

        ASSERT_TRUE(BlobToFile(file, blob)) << size;
        EXPECT_EQ(std::filesystem::file_size(file), size);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        // Filled beforehand to show that FileToBlob replaces the vector's content rather than
        // appending to it.
        std::vector<uint8_t> back = {1, 2, 3};
        const std::optional<std::size_t> read = FileToBlob(file, back);
        ASSERT_TRUE(read.has_value()) << size;
        EXPECT_EQ(*read, size);
        EXPECT_TRUE(back == blob) << size;
    }
}

TEST(BlobFileCopy, FailuresAreNeverReportedAsSuccess) {
    QTemporaryDir dir;
    std::vector<uint8_t> blob = {1, 2, 3};
    EXPECT_FALSE(FileToBlob(dir.filePath("missing.bin").toStdString(), blob).has_value());
    // A failed read also leaves the output vector empty.
    EXPECT_TRUE(blob.empty());
    // A folder is not a file to read.
    EXPECT_FALSE(FileToBlob(dir.path().toStdString(), blob).has_value());

    const std::vector<uint8_t> data(100, 0x5A);
    EXPECT_FALSE(BlobToFile(dir.filePath("no/such/folder/x.bin").toStdString(), data));
    // A device that is always full: the write comes up short.
    if (std::filesystem::exists("/dev/full")) {
        // Writes to /dev/full always come up short, so the save must report failure.
        EXPECT_FALSE(BlobToFile("/dev/full", data));
    }
}

std::string Content(const std::filesystem::path& file) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(FileToBlob(file, bytes).has_value()) << file;
    return {bytes.begin(), bytes.end()};
}

// Counts directory entries, to show that no temporary file is left behind.
std::size_t EntriesIn(const QTemporaryDir& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(dir.path().toStdString())) {
        ++n;
    }
    return n;
}

// Saving over a file replaces it whole: a link is not followed, the old mode goes, and a
// write that fails half-way leaves the old content and no stray file.
TEST(BlobFileCopy, ReplacesTheTargetOnlyWhenTheNewContentIsComplete) {
    QTemporaryDir dir;
    const std::filesystem::path target = dir.filePath("save.txt").toStdString();
    const std::filesystem::path elsewhere = dir.filePath("elsewhere.txt").toStdString();
    const std::vector<uint8_t> old(11, 'o');
    ASSERT_TRUE(BlobToFile(elsewhere, old));
    std::filesystem::create_symlink(elsewhere, target);
    const std::vector<uint8_t> data(100, 'n');
    ASSERT_TRUE(BlobToFile(target, data));
    // The symlink itself was replaced by a regular file, and the file it pointed to keeps its 11
    // bytes.
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(Content(target), std::string(100, 'n'));
    EXPECT_EQ(Content(elsewhere), std::string(11, 'o'));

    ::chmod(target.c_str(), 0644);
    ASSERT_TRUE(BlobToFile(target, old));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The 0644 mode set just before is not kept; the rewritten file is 0600 again.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A file-size limit makes the write fail after its first bytes, for any user.
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // SIGXFSZ is ignored so that going past the limit returns EFBIG instead of killing the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // 50 bytes is less than the 100 to be written, so the write fails part-way.
    small.rlim_cur = 50;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = BlobToFile(target, data);
    // errno is read at once, before setrlimit and signal can change it.
    const int error = errno;
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(Content(target), std::string(11, 'o'));
    // Only save.txt and elsewhere.txt remain, with no partial file next to them.
    EXPECT_EQ(EntriesIn(dir), 2u);
}

}  // namespace
}  // namespace ql
