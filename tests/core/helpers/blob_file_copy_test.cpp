#include "core/helpers/blob_file_copy.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <random>

namespace ql {
namespace {

TEST(BlobFileCopy, RoundTripsAnySizeByteForByte) {
    QTemporaryDir dir;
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
    EXPECT_TRUE(blob.empty());
    // A folder is not a file to read.
    EXPECT_FALSE(FileToBlob(dir.path().toStdString(), blob).has_value());

    const std::vector<uint8_t> data(100, 0x5A);
    EXPECT_FALSE(BlobToFile(dir.filePath("no/such/folder/x.bin").toStdString(), data));
    // A device that is always full: the write comes up short.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(BlobToFile("/dev/full", data));
    }
}

}  // namespace
}  // namespace ql
