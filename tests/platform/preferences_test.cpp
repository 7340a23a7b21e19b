#include "platform/kesto/preferences.hpp"

#include "boundary/kesto.h"
#include "platform/core_stub.hpp"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/native.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using kesto::preferences::Store;
namespace fs = std::filesystem;

class PreferenceFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() / ("qiv-prefs-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST(PreferenceSuite, EnvironmentChoosesTheSuite) {
    const std::string longest(255, 's');
    const std::pair<const char*, std::string> cases[] = {
        {nullptr, "ozz.qiv.dral-kesto.preferences"},
        {"", "ozz.qiv.dral-kesto.preferences"},
        {"work", "work"},
        {longest.c_str(), longest},
    };
    for (const auto& [value, suite] : cases) EXPECT_EQ(kesto::preferences::suiteName(value), suite);
    const std::string tooLong(256, 's');
    EXPECT_EQ(kesto::preferences::suiteName(tooLong.c_str()), "ozz.qiv.dral-kesto.preferences");
}

TEST(PreferenceSuite, FileNameStaysInsideTheFolder) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"ozz.qiv.dral-kesto.preferences", "ozz.qiv.dral-kesto.preferences.json"},
        {"..", "%2E..json"},
        {"../../etc/passwd", "%2E.%2F..%2Fetc%2Fpasswd.json"},
        {".hidden", "%2Ehidden.json"},
        {"a b\\c", "a%20b%5Cc.json"},
    };
    for (const auto& [suite, name] : cases)
        EXPECT_EQ(kesto::preferences::suiteFileName(suite), name) << suite;
}

TEST(PreferenceSuite, FolderFollowsTheBaseDirectoryRules) {
    EXPECT_EQ(kesto::preferences::folder("/x/config", "/home/u"), fs::path("/x/config/qiv"));
    EXPECT_EQ(kesto::preferences::folder("relative", "/home/u"), fs::path("/home/u/.config/qiv"));
    EXPECT_EQ(kesto::preferences::folder(nullptr, "/home/u"), fs::path("/home/u/.config/qiv"));
}

TEST_F(PreferenceFile, KeepsValuesAcrossOpenings) {
    Store store = Store::open(folder_, "suite");
    EXPECT_TRUE(store.set("darkTheme", json::Value{true}));
    EXPECT_TRUE(store.set("user.workspace", json::Value{"{\"a\":1}"}));
    ASSERT_TRUE(store.save());

    const Store reopened = Store::open(folder_, "suite");
    EXPECT_EQ(reopened.boolean("darkTheme"), true);
    EXPECT_EQ(reopened.string("user.workspace"), "{\"a\":1}");
    EXPECT_EQ(reopened.string("darkTheme"), std::nullopt);

    struct stat file{}, directory{};
    ASSERT_EQ(::stat(reopened.path().c_str(), &file), 0);
    ASSERT_EQ(::stat(folder_.c_str(), &directory), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(directory.st_mode & 0777, 0700u);
}

TEST_F(PreferenceFile, WritesOnlyWhenAValueChanged) {
    Store store = Store::open(folder_, "suite");
    store.set("darkTheme", json::Value{false});
    ASSERT_TRUE(store.save());
    fs::remove(store.path());

    EXPECT_FALSE(store.set("darkTheme", json::Value{false}));
    ASSERT_TRUE(store.save());
    EXPECT_FALSE(fs::exists(store.path()));

    EXPECT_TRUE(store.set("darkTheme", json::Value{true}));
    ASSERT_TRUE(store.save());
    EXPECT_TRUE(fs::exists(store.path()));
}

TEST_F(PreferenceFile, KeepsAnUnreadableFileAside) {
    const std::string_view contents[] = {"{not json", R"({"version":2,"values":{}})", R"({"values":{}})"};
    for (const std::string_view bytes : contents) {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        std::ofstream(folder_ / "suite.json") << bytes;

        const Store store = Store::open(folder_, "suite");
        EXPECT_EQ(store.find("darkTheme"), nullptr);
        ASSERT_TRUE(store.rejectedCopy()) << bytes;
        std::ifstream kept(*store.rejectedCopy());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), bytes);
    }
}

TEST_F(PreferenceFile, MovesAsideWhatCannotBeReadAndSavesInItsPlace) {
    const fs::path elsewhere = folder_.string() + "-target";
    const std::pair<std::string_view, std::function<void(const fs::path&)>> cases[] = {
        {"a folder", [](const fs::path& file) { fs::create_directories(file / "inside"); }},
        {"a link", [&](const fs::path& file) { fs::create_symlink(elsewhere, file); }},
    };
    for (const auto& [what, lay] : cases) {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        std::ofstream(elsewhere) << R"({"version":1,"values":{"darkTheme":true}})";
        lay(folder_ / "suite.json");

        Store store = Store::open(folder_, "suite");
        ASSERT_TRUE(store.rejectedCopy()) << what;
        EXPECT_EQ(store.find("darkTheme"), nullptr) << what;
        // The entry itself was moved, so nothing of it is lost; the link's target is not touched.
        EXPECT_TRUE(fs::exists(fs::symlink_status(*store.rejectedCopy()))) << what;
        store.set("darkTheme", json::Value{false});
        ASSERT_TRUE(store.save()) << what;
        EXPECT_EQ(Store::open(folder_, "suite").boolean("darkTheme"), false) << what;
        std::ifstream target(elsewhere);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}),
                  R"({"version":1,"values":{"darkTheme":true}})")
            << what;
    }
    fs::remove(elsewhere);
}

TEST_F(PreferenceFile, AFailedSaveKeepsTheValuesForTheNext) {
    // A regular file where the folder should be: every write into it fails.
    std::ofstream(folder_) << "in the way";
    Store store = Store::open(folder_, "suite");
    store.set("darkTheme", json::Value{true});
    EXPECT_FALSE(store.save());
    EXPECT_TRUE(store.dirty());

    fs::remove(folder_);
    ASSERT_TRUE(store.save());
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(Store::open(folder_, "suite").boolean("darkTheme"), true);
}

// The C interface runs against the process's store, in the folder the test fixture prepared.
TEST(CorePreferences, ReadCutsAtACharacterBoundary) {
    ASSERT_EQ(kesto_pref_write("cut", "ab\xC3\xA9z"), 1); // "abéz", 5 bytes
    const std::pair<std::size_t, std::string_view> cases[] = {
        {1, ""}, {3, "ab"}, {4, "ab"}, {5, "ab\xC3\xA9"}, {6, "ab\xC3\xA9z"},
    };
    for (const auto& [capacity, expected] : cases) {
        char out[8] = "xxxxxxx";
        EXPECT_EQ(kesto_pref_read("cut", out, capacity), 5u) << capacity;
        EXPECT_EQ(std::string_view(out), expected) << capacity;
    }
    EXPECT_EQ(kesto_pref_read("cut", nullptr, 0), 5u);
    char out[4] = "xxx";
    EXPECT_EQ(kesto_pref_read("absent", out, sizeof out), 0u);
    EXPECT_STREQ(out, "");
}

TEST(CorePreferences, RefusesBadKeysAndValues) {
    const std::string longest(128, 'k');
    const std::string tooLong(129, 'k');
    std::string wideKey;
    for (int i = 0; i < 128; ++i) wideKey += "\xC3\xA9";
    const std::string bigValue(kesto::preferences::maxValueBytes + 1, 'v');
    const std::string largest(kesto::preferences::maxValueBytes, 'v');

    EXPECT_EQ(kesto_pref_write(longest.c_str(), "1"), 1);
    EXPECT_EQ(kesto_pref_write(wideKey.c_str(), "1"), 1);
    EXPECT_EQ(kesto_pref_write(largest.c_str() + largest.size() - 3, largest.c_str()), 1);
    const std::pair<const char*, const char*> refused[] = {
        {tooLong.c_str(), "1"},    {"", "1"},       {nullptr, "1"}, {"key", nullptr},
        {"key", bigValue.c_str()}, {"key", "\xC3"}, {"\xFF", "1"},
    };
    for (const auto& [key, value] : refused) EXPECT_EQ(kesto_pref_write(key, value), 0);
    EXPECT_EQ(kesto_pref_read(tooLong.c_str(), nullptr, 0), 0u);
}

// A value written while a frame waits reaches the disk after that frame, in one write with the
// values written beside it, so that syncing the file never holds a frame back.
TEST(CorePreferences, ASaveWaitsBehindTheFramesAskedFor) {
    kesto::EnsureApplication();
    kesto::KestoCanvas canvas(QIV_SURFACE_WORKSPACE);
    kesto::RegisterCanvas(canvas);
    canvas.resize(4, 4);
    canvas.show();
    QCoreApplication::sendPostedEvents(); // the frame that showing asked for
    std::vector<bool> dirtyInFrames;
    platform_test::drawHook() = [&](int, double, double) {
        dirtyInFrames.push_back(kesto::preferences::Preferences().dirty());
    };

    ASSERT_EQ(kesto_pref_write("queued", "first"), 1);
    canvas.setNeedsDisplay();
    ASSERT_EQ(kesto_pref_write("queued", "second"), 1);
    QCoreApplication::sendPostedEvents();
    platform_test::drawHook() = nullptr;

    EXPECT_EQ(dirtyInFrames, std::vector<bool>{true});
    EXPECT_FALSE(kesto::preferences::Preferences().dirty());
    std::ifstream file(kesto::preferences::Preferences().path());
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    EXPECT_THAT(text, ::testing::HasSubstr(R"("user.queued":"second")"));
}

} // namespace
