#include "platform/kesto/data_directory.hpp"
#include "platform/kesto/instance_lock.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

namespace dd = kesto::data_directory;
namespace fs = std::filesystem;
using base::Error;

TEST(DataDirectory, RefusesNamesThatAreNotOneFile) {
    const std::string longest(128, 'n');
    std::string wide;
    for (int i = 0; i < 128; ++i) wide += "\xC3\xA9"; // 128 characters in 256 bytes
    for (const std::string& name :
         {std::string{"registry.json"}, longest, wide, std::string{".current.json"}}) {
        EXPECT_TRUE(dd::checkName(name)) << name;
    }
    const std::string tooLong(129, 'n');
    const std::string refused[] = {
        "", ".", "..", "a/b", "a\\b", "a\nb", std::string{"a\0b", 3}, "a\x7F", "\xC2\x85", tooLong, "\xC3"};
    for (const std::string& name : refused)
        EXPECT_EQ(dd::checkName(name).error(), Error::InvalidPath) << name;
}

TEST(DataDirectory, LocationFollowsTheEnvironment) {
    const std::pair<dd::Environment, std::string> cases[] = {
        {{"/srv/qiv", "/x/data", "/home/u"}, "/srv/qiv"},
        {{"", "/x/data", "/home/u"}, "/x/data/qiv-dral"},
        {{nullptr, "relative/data", "/home/u"}, "/home/u/.local/share/qiv-dral"},
        {{nullptr, nullptr, "/home/u"}, "/home/u/.local/share/qiv-dral"},
    };
    for (const auto& [environment, path] : cases)
        EXPECT_EQ(dd::location(environment).value(), fs::path(path));
    EXPECT_EQ(dd::location({"relative/qiv", nullptr, "/home/u"}).error(), Error::InvalidPath);
}

class DataDirectoryOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() / ("qiv-data-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        fs::create_directories(base_);
    }
    void TearDown() override { fs::remove_all(base_); }

    fs::path base_;
};

TEST_F(DataDirectoryOnDisk, CreatesAnOwnerOnlyDirectory) {
    const std::string share = (base_ / "share").string();
    const dd::Environment environment{nullptr, share.c_str(), nullptr};
    const auto path = dd::filePath("history.sqlite3", environment);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, (base_ / "share" / "qiv-dral" / "history.sqlite3").string());
    for (const fs::path& created : {base_ / "share", base_ / "share" / "qiv-dral"}) {
        struct stat info{};
        ASSERT_EQ(::stat(created.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << created;
    }
}

TEST_F(DataDirectoryOnDisk, RefusesWhatIsNotAPrivateDirectory) {
    fs::create_directory(base_ / "open");
    ::chmod((base_ / "open").c_str(), 0750);
    fs::create_directory(base_ / "private");
    ::chmod((base_ / "private").c_str(), 0700);
    fs::create_directory_symlink(base_ / "private", base_ / "link");
    std::ofstream(base_ / "file") << "x";
    for (const char* name : {"open", "link", "file"}) {
        EXPECT_EQ(dd::prepare(base_ / name).error(), Error::DataDirectoryUnavailable) << name;
    }
    struct stat info{};
    ASSERT_EQ(::stat((base_ / "open").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u); // refused, never changed
    EXPECT_TRUE(dd::prepare(base_ / "private"));
}

TEST_F(DataDirectoryOnDisk, RelativeOverrideCreatesNothing) {
    const fs::path before = fs::current_path();
    fs::current_path(base_);
    EXPECT_EQ(dd::filePath("registry.json", {"relative", nullptr, nullptr}).error(), Error::InvalidPath);
    EXPECT_FALSE(fs::exists(base_ / "relative"));
    fs::current_path(before);
}

TEST_F(DataDirectoryOnDisk, TrailingSlashNamesTheDirectory) {
    const std::string override = (base_ / "data").string() + "/";
    EXPECT_EQ(dd::filePath("crypto-v1.json", {override.c_str(), nullptr, nullptr}).value(),
              (base_ / "data" / "crypto-v1.json").string());
}

} // namespace

namespace lock = kesto::instance_lock;

// A claim is an advisory lock on an open file: a second holder, in this process or another, is
// refused until the first descriptor is gone, and only a regular file of this user will do.
TEST(InstanceLock, OneHolderPerLockFile) {
    const test_support::TempDir folder;
    const fs::path path = folder / "qiv.lock";
    EXPECT_EQ(lock::claim(path), lock::Claim::taken);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(lock::claim(path), lock::Claim::busy);

    fs::create_directory(folder / "folder.lock");
    fs::create_symlink(folder / "elsewhere", folder / "link.lock");
    EXPECT_EQ(lock::claim(folder / "folder.lock"), lock::Claim::unusable);
    EXPECT_EQ(lock::claim(folder / "link.lock"), lock::Claim::unusable);
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}
