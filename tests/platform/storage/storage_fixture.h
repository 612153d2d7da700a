/*
 * Gives each storage test its own temporary directory, made in SetUp and deleted with everything
 * in it in TearDown, plus helpers that build paths inside it, read or overwrite a file's raw bytes
 * and make a password record.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/storage/data_file.h"
#include "tests/platform/storage/sample_schemas.h"

namespace ql::testing {

// The password the tests open their data files with.
inline constexpr const char* kOwnerPassword = "owner-password-0123456789";

// A fresh directory per test, removed afterwards.
class StorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ql_storage_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the pattern's buffer becomes the new
        // directory's name; on failure the assertion ends SetUp before dir_ is set.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path File(const std::string& name) const { return dir_ / name; }

    static std::string ReadBytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
        // The file is truncated first, so afterwards it holds exactly these bytes.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // A password record of a user; the remaining fields blank.
    static Record Password(const std::string& user, const std::string& service,
                           const std::string& name) {
        Record record(PasswordsSchema());
        record.SetText("P_:User", user);
        record.SetText("P_:Service", service);
        record.SetText("P_:Name", name);
        return record;
    }

    std::filesystem::path dir_;
};

}  // namespace ql::testing
