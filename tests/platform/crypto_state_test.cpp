#include "crypto_test_support.hpp"

#include "boundary/kesto.h"
#include "platform/kesto/crypto_state.hpp"
#include "support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace state = kesto::crypto_state;
namespace fs = std::filesystem;
using base::Error;

constexpr long long now = 1'760'000'000;

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream{path, std::ios::binary} << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in{path, std::ios::binary};
    return {std::istreambuf_iterator<char>{in}, {}};
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// Members are public so that the table cases below can lay files through the fixture.
class StateFile : public ::testing::Test {
public:
    test_support::TempDir folder_;
    fs::path path_ = folder_ / "crypto-v1.json";
    state::Guard guard_;
    char buffer_[16] = {};

    std::uint64_t read() { return state::Read(path_, buffer_, sizeof buffer_, guard_); }
};

TEST_F(StateFile, ReadAnswersByWhatIsThere) {
    struct Case {
        std::string_view name;
        std::function<void(const fs::path&)> lay;
        std::uint64_t result;
    };
    const fs::path elsewhere = folder_ / "elsewhere";
    WriteFile(elsewhere, "{}");
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, 0},
        {"empty", [](const fs::path& p) { WriteFile(p, ""); }, 0},
        {"fits", [](const fs::path& p) { WriteFile(p, "{\"version\":1}"); }, 13},
        {"one byte short of the buffer", [](const fs::path& p) { WriteFile(p, std::string(15, 'x')); }, 15},
        {"as large as the buffer", [](const fs::path& p) { WriteFile(p, std::string(16, 'x')); },
         state::unusable},
        {"a link, never followed", [&](const fs::path& p) { fs::create_symlink(elsewhere, p); },
         state::unusable},
        {"a file that cannot be opened",
         [](const fs::path& p) {
             WriteFile(p, "{}");
             fs::permissions(p, fs::perms::none);
         },
         ::geteuid() == 0 ? 2 : state::unusable},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }, state::unusable},
        {"a pipe, which must not stall", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); },
         state::unusable},
    };
    for (const Case& c : cases) {
        fs::remove_all(path_);
        c.lay(path_);
        std::memset(buffer_, 'z', sizeof buffer_);
        const std::uint64_t result = read();
        EXPECT_EQ(result, c.result) << c.name;
        if (result != state::unusable && fs::exists(fs::symlink_status(path_)) && !fs::is_symlink(path_)) {
            EXPECT_EQ(buffer_[result], '\0') << c.name;
            EXPECT_EQ(std::string(buffer_, result), ReadFile(path_)) << c.name;
        }
    }
}

TEST_F(StateFile, ReadRefusesAnotherUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to hand a file to another user";
    WriteFile(path_, "{}");
    ASSERT_EQ(::chown(path_.c_str(), 65534, 65534), 0);
    EXPECT_EQ(read(), state::unusable);
}

TEST_F(StateFile, WriteReplacesTheFileAtomically) {
    ASSERT_TRUE(state::Write(path_, "{\"a\":1}", guard_, now));
    struct stat first{};
    ASSERT_EQ(::stat(path_.c_str(), &first), 0);
    ASSERT_TRUE(state::Write(path_, "{\"b\":2}", guard_, now));
    struct stat second{};
    ASSERT_EQ(::stat(path_.c_str(), &second), 0);

    EXPECT_EQ(ReadFile(path_), "{\"b\":2}");
    EXPECT_EQ(second.st_mode & 0777, 0600u);
    EXPECT_NE(first.st_ino, second.st_ino) << "written in place rather than renamed over";
    EXPECT_THAT(Names(folder_.path()), ::testing::ElementsAre("crypto-v1.json")) << "left a temporary file";
}

TEST_F(StateFile, WriteReplacesALinkRatherThanItsTarget) {
    const fs::path elsewhere = folder_ / "elsewhere";
    WriteFile(elsewhere, "kept");
    ASSERT_TRUE(state::Write(path_, "{}", guard_, now));
    fs::remove(path_);
    fs::create_symlink(elsewhere, path_);
    ASSERT_TRUE(state::Write(path_, "{\"new\":1}", guard_, now));
    EXPECT_FALSE(fs::is_symlink(path_));
    EXPECT_EQ(ReadFile(path_), "{\"new\":1}");
    EXPECT_EQ(ReadFile(elsewhere), "kept");
}

// The first write of a process replaces only what the controller loaded, or nothing at all;
// anything else is kept beside it.
TEST_F(StateFile, FirstWriteKeepsAFileThatWasNotLoaded) {
    const std::string journal = "{\"version\":1,\"owner\":\"0xabc\"}";
    const std::string aside = "crypto-v1.json.rejected-" + std::to_string(now);
    struct Case {
        std::string_view name;
        std::function<void(StateFile&)> lay;
        bool kept;
    };
    const Case cases[] = {
        {"no file", [](StateFile&) {}, false},
        {"an empty file", [](StateFile& t) { WriteFile(t.path_, ""); }, false},
        {"a file that loaded",
         [&](StateFile& t) {
             WriteFile(t.path_, "{}");
             t.read();
             t.guard_.loaded = true;
         },
         false},
        {"a file read but not loaded",
         [&](StateFile& t) {
             WriteFile(t.path_, "{\"version\":2}");
             t.read();
         },
         true},
        {"a file never read", [&](StateFile& t) { WriteFile(t.path_, journal); }, true},
        {"a file too large to read",
         [&](StateFile& t) {
             WriteFile(t.path_, journal);
             EXPECT_EQ(t.read(), state::unusable);
         },
         true},
        {"a file that changed after it loaded",
         [&](StateFile& t) {
             WriteFile(t.path_, "{}");
             t.read();
             t.guard_.loaded = true;
             fs::remove(t.path_);
             WriteFile(t.path_, "{}");
         },
         true},
        {"a link", [&](StateFile& t) { fs::create_symlink(t.folder_ / "elsewhere", t.path_); }, true},
        {"a directory", [](StateFile& t) { fs::create_directory(t.path_); }, true},
    };
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(folder_.path())) fs::remove_all(entry.path());
        guard_ = {};
        c.lay(*this);
        const std::string before = fs::is_regular_file(fs::symlink_status(path_)) ? ReadFile(path_) : "";
        ASSERT_TRUE(state::Write(path_, "{\"fresh\":1}", guard_, now)) << c.name;
        EXPECT_EQ(ReadFile(path_), "{\"fresh\":1}") << c.name;
        const fs::path kept = folder_ / aside;
        EXPECT_EQ(fs::exists(fs::symlink_status(kept)), c.kept) << c.name;
        if (c.kept && fs::is_regular_file(fs::symlink_status(kept))) {
            EXPECT_EQ(ReadFile(kept), before) << c.name;
            struct stat info{};
            ASSERT_EQ(::stat(kept.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u) << c.name;
        }
        // Only the first write keeps anything.
        ASSERT_TRUE(state::Write(path_, "{\"later\":1}", guard_, now)) << c.name;
        EXPECT_EQ(Names(folder_.path()).size(), c.kept ? 2u : 1u) << c.name;
    }
}

TEST_F(StateFile, AsideCopiesNeverReplaceEachOther) {
    WriteFile(path_, "first");
    ASSERT_TRUE(state::Write(path_, "{}", guard_, now));
    state::Guard nextProcess;
    WriteFile(path_, "second");
    ASSERT_TRUE(state::Write(path_, "{}", nextProcess, now));
    const std::string aside = "crypto-v1.json.rejected-" + std::to_string(now);
    EXPECT_EQ(ReadFile(folder_ / aside), "first");
    EXPECT_EQ(ReadFile(folder_ / (aside + "-1")), "second");
}

TEST_F(StateFile, RefusesToWriteWhenTheFileCannotBeKept) {
    const std::string aside = "crypto-v1.json.rejected-" + std::to_string(now);
    WriteFile(folder_ / aside, "");
    for (int i = 1; i < 100; ++i) WriteFile(folder_ / (aside + "-" + std::to_string(i)), "");
    WriteFile(path_, "journal");
    EXPECT_EQ(state::Write(path_, "{}", guard_, now).error(), Error::FileRename);
    EXPECT_EQ(ReadFile(path_), "journal");
}

// The entry points on the data directory, as the controller uses them.
TEST(StateFileEntryPoints, RoundTripWithinTheBounds) {
    const fs::path path = crypto_test::DataDirectory() / "crypto-v1.json";
    fs::remove(path);
    char buffer[64];
    EXPECT_EQ(kesto_crypto_state_read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(kesto_crypto_state_loaded(), 0);
    // Nothing is written before the process holds its files.
    EXPECT_EQ(kesto_crypto_state_write("{\"version\":1}"), 0);
    EXPECT_FALSE(fs::exists(path));
    ASSERT_EQ(kesto_claim_files(), 0);
    ASSERT_EQ(kesto_crypto_state_write("{\"version\":1}"), 1);
    EXPECT_EQ(kesto_crypto_state_read(buffer, sizeof buffer), 13u);
    EXPECT_STREQ(buffer, "{\"version\":1}");
    EXPECT_EQ(kesto_crypto_state_loaded(), 1);
    EXPECT_EQ(kesto_crypto_state_read(buffer, 13), UINT64_MAX);
    EXPECT_EQ(kesto_crypto_state_read(nullptr, 64), 0u);
    EXPECT_EQ(kesto_crypto_state_read(buffer, 0), 0u);

    const std::string largest(1'048'576, ' ');
    EXPECT_EQ(kesto_crypto_state_write(largest.c_str()), 1);
    EXPECT_EQ(kesto_crypto_state_write((largest + " ").c_str()), 0);
    EXPECT_EQ(kesto_crypto_state_write(nullptr), 0);
    EXPECT_EQ(fs::file_size(path), largest.size());
}

} // namespace
