#include "workspace/layout_store.hpp"

#include "support/temp_dir.hpp"
#include "workspace/support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

using base::Error;
using test_support::TempDir;
using workspace::DockZone;
using workspace::PaneKind;
using workspace::Workspace;
using workspace_test::FailsWith;
namespace store = workspace::layout_store;

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream{path, std::ios::binary} << bytes;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in{path, std::ios::binary};
    return {std::istreambuf_iterator<char>{in}, {}};
}

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info{};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

Workspace sample(std::string name) {
    Workspace ws{std::move(name)};
    EXPECT_TRUE(ws.add(PaneKind::chart, "BTCUSD", DockZone::center));
    EXPECT_TRUE(ws.add(PaneKind::news, "", DockZone::right));
    return ws;
}

class LayoutStoreTest : public ::testing::Test {
protected:
    std::filesystem::path folder() const { return temp / "layouts"; }
    store::Store open() { return store::Store::open(folder()).value(); }

    TempDir temp;
};

TEST(LayoutStoreNames, ValidatesNames) {
    const std::pair<std::string_view, const char*> valid[] = {
        {"  Morning desk\t\n", "Morning desk"},
        {"a", "a"},
        {"v1.2", "v1.2"},
        {"Crypto \u00B7 Asia", "Crypto \u00B7 Asia"},
    };
    for (const auto& [text, name] : valid) EXPECT_EQ(store::validateName(text).value(), name) << text;
    const std::string invalid[] = {
        "",        "   ",     std::string(91, 'n'), "a/b",      "a:b", "a\\b", "tab\there",
        "del\x7F", ".hidden", "trailing.",          "\xC3\x28",
    };
    for (const std::string& text : invalid)
        EXPECT_THAT(store::validateName(text), FailsWith(Error::InvalidName)) << text;
    EXPECT_TRUE(store::validateName(std::string(90, 'n')));
}

TEST(LayoutStoreNames, ExpandsHomeInPaths) {
    const std::filesystem::path home = "/home/ada";
    const std::pair<std::string_view, const char*> cases[] = {
        {"~", "/home/ada"},
        {"~/Downloads/desk.json", "/home/ada/Downloads/desk.json"},
        {" /tmp/desk.json ", "/tmp/desk.json"},
    };
    for (const auto& [text, path] : cases) EXPECT_EQ(store::expandPath(text, home).value(), path) << text;
    for (const std::string_view text : {"", "~ada/desk.json", "desk.json", "./desk.json"})
        EXPECT_THAT(store::expandPath(text, home), FailsWith(Error::InvalidPath)) << text;
    EXPECT_THAT(store::expandPath("~/desk.json", ""), FailsWith(Error::InvalidPath));
    EXPECT_THAT(store::expandPath(std::string_view{"/tmp/a\0b", 8}, home), FailsWith(Error::InvalidPath));
}

TEST(LayoutStoreNames, RefusesTheOlderLayoutFormat) {
    EXPECT_THAT(store::parseDocument(""), FailsWith(Error::NotFound));
    EXPECT_THAT(store::parseDocument(" \n\t"), FailsWith(Error::NotFound));
    EXPECT_THAT(store::parseDocument(R"({"dock":{"splits":[]},"panes":[]})"),
                FailsWith(Error::UnsupportedLayout));
    EXPECT_EQ(store::parseDocument(sample("Desk").toJson().value()).value().panes().size(), 2u);
}

TEST_F(LayoutStoreTest, OpensTheFolderOwnerOnly) {
    EXPECT_THAT(store::Store::open(""), FailsWith(Error::InvalidDirectory));
    std::filesystem::create_directory(folder());
    std::filesystem::permissions(folder(), std::filesystem::perms::all);
    const store::Store opened = open();
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_GE(opened.descriptor(), 0);

    std::filesystem::create_directory_symlink(folder(), temp / "linked");
    EXPECT_THAT(store::Store::open(temp / "linked"), FailsWith(Error::DirectoryOpen));
    EXPECT_THAT(store::Store::open(temp / "missing" / "layouts"), FailsWith(Error::DirectoryCreate));
    writeFile(temp / "plain", "x");
    EXPECT_THAT(store::Store::open(temp / "plain"), FailsWith(Error::DirectoryOpen));
}

TEST_F(LayoutStoreTest, ReadsOnlyRegularFilesWithinTheirCap) {
    const store::Store s = open();
    writeFile(folder() / "ok.json", "{}");
    writeFile(temp / "outside.json", "secret");
    std::filesystem::create_symlink(temp / "outside.json", folder() / "link.json");
    std::filesystem::create_directory(folder() / "dir.json");
    writeFile(folder() / "huge.json", std::string(store::maxFileBytes + 1, ' '));

    EXPECT_EQ(s.readAt("ok.json").value(), "{}");
    EXPECT_THAT(s.readAt("missing.json"), FailsWith(Error::NotFound));
    EXPECT_THAT(s.readAt("link.json"), FailsWith(Error::NotRegularFile));
    EXPECT_THAT(s.readAt("dir.json"), FailsWith(Error::NotRegularFile));
    EXPECT_THAT(s.readAt("huge.json"), FailsWith(Error::FileTooLarge));
    EXPECT_THAT(s.readAt("../outside.json"), FailsWith(Error::InvalidPath));
}

TEST_F(LayoutStoreTest, SavesListsRenamesDuplicatesAndRemoves) {
    const store::Store s = open();
    ASSERT_TRUE(s.save("Morning", sample("Morning")));
    ASSERT_TRUE(s.save(" Asia ", sample("whatever")));
    writeFile(folder() / "broken.json", "{");
    writeFile(folder() / ".hidden.json", "{}");
    writeFile(folder() / "notes.txt", "");
    EXPECT_EQ(modeOf(folder() / "Morning.json"), 0600u);

    auto names = [&s] {
        std::vector<std::string> out;
        const std::vector<store::Entry> entries = s.list().value();
        for (const store::Entry& e : entries)
            out.push_back(e.name + ":" + (e.panes ? std::to_string(*e.panes) : "-"));
        return out;
    };
    EXPECT_THAT(names(), ::testing::ElementsAre("Asia:2", "Morning:2", "broken:-"));

    // A loaded layout takes its file's name.
    EXPECT_EQ(s.load("Asia").value().name(), "Asia");
    EXPECT_THAT(s.load("broken"), FailsWith(Error::UnexpectedEndOfInput));
    EXPECT_THAT(s.load("Nowhere"), FailsWith(Error::NotFound));

    EXPECT_THAT(s.rename("Asia", "Morning"), FailsWith(Error::AlreadyExists));
    EXPECT_THAT(s.rename("Nowhere", "Else"), FailsWith(Error::NotFound));
    EXPECT_THAT(s.rename("Asia", "a/b"), FailsWith(Error::InvalidName));
    ASSERT_TRUE(s.rename("Asia", "Tokyo"));
    EXPECT_EQ(s.duplicate("Tokyo").value(), "Tokyo copy");
    EXPECT_EQ(s.duplicate("Tokyo").value(), "Tokyo copy 2");
    ASSERT_TRUE(s.remove("broken"));
    EXPECT_THAT(s.remove("broken"), FailsWith(Error::NotFound));
    EXPECT_THAT(names(), ::testing::ElementsAre("Morning:2", "Tokyo:2", "Tokyo copy:2", "Tokyo copy 2:2"));
    EXPECT_EQ(readFile(folder() / "Tokyo copy.json"), readFile(folder() / "Tokyo.json"));

    // A copy's name must still be a valid name.
    const std::string longest(86, 'n');
    ASSERT_TRUE(s.save(longest, sample(longest)));
    EXPECT_THAT(s.duplicate(longest), FailsWith(Error::InvalidName));
}

TEST_F(LayoutStoreTest, SavesTheCurrentWorkspaceAndItsName) {
    const store::Store s = open();
    EXPECT_FALSE(s.active().value());
    ASSERT_TRUE(s.saveCurrent(sample("Evening")));
    EXPECT_EQ(s.active().value(), "Evening");
    EXPECT_EQ(Workspace::fromJson(s.readAt(store::currentFile).value()).value().toJson().value(),
              sample("Evening").toJson().value());
    EXPECT_EQ(s.load("Evening").value().toJson().value(), sample("Evening").toJson().value());

    // A workspace without a layout name is only the current one.
    ASSERT_TRUE(s.saveCurrent(sample("")));
    EXPECT_EQ(s.active().value(), "Evening");
    EXPECT_EQ(Workspace::fromJson(s.readAt(store::currentFile).value()).value().name(), "");
}

TEST_F(LayoutStoreTest, LeavesAnOlderLayoutFileAlone) {
    const store::Store s = open();
    const std::string legacy = R"({"dock":{"root":{"kind":"leaf","panes":[1]}},"panes":[{"id":1}]})";
    writeFile(folder() / "Old.json", legacy);
    EXPECT_THAT(s.load("Old"), FailsWith(Error::UnsupportedLayout));
    EXPECT_THAT(store::parseDocument(s.readAt("Old.json").value()), FailsWith(Error::UnsupportedLayout));
    EXPECT_EQ(readFile(folder() / "Old.json"), legacy);
    EXPECT_THAT(s.list().value(), ::testing::SizeIs(1));
}

TEST_F(LayoutStoreTest, ExportsAndImportsWithoutReplacingUnlessConfirmed) {
    const store::Store s = open();
    ASSERT_TRUE(s.save("Desk", sample("Desk")));
    const std::filesystem::path target = temp / "Desk.json";

    ASSERT_TRUE(s.exportLayout("Desk", target, store::Overwrite::refuse));
    EXPECT_EQ(readFile(target), readFile(folder() / "Desk.json"));
    EXPECT_EQ(modeOf(target), 0600u);
    writeFile(target, sample("Other").toJson().value());
    EXPECT_THAT(s.exportLayout("Desk", target, store::Overwrite::refuse), FailsWith(Error::AlreadyExists));
    EXPECT_EQ(Workspace::fromJson(readFile(target)).value().name(), "Other");
    EXPECT_THAT(s.exportLayout("Nowhere", temp / "n.json", store::Overwrite::replace),
                FailsWith(Error::NotFound));
    EXPECT_THAT(store::exportDocument("{}", "relative.json", store::Overwrite::replace),
                FailsWith(Error::InvalidPath));

    // Importing "Desk.json" meets the stored "Desk".
    EXPECT_THAT(s.importLayout(target, store::Overwrite::refuse), FailsWith(Error::AlreadyExists));
    EXPECT_EQ(s.load("Desk").value().toJson().value(), sample("Desk").toJson().value());
    EXPECT_EQ(s.importLayout(target, store::Overwrite::replace).value(), "Desk");
    EXPECT_EQ(readFile(folder() / "Desk.json"), readFile(target));

    writeFile(temp / "Legacy.json", R"({"dock":{}})");
    EXPECT_THAT(s.importLayout(temp / "Legacy.json", store::Overwrite::replace),
                FailsWith(Error::UnsupportedLayout));
    std::filesystem::create_symlink(target, temp / "Linked.json");
    EXPECT_THAT(s.importLayout(temp / "Linked.json", store::Overwrite::replace),
                FailsWith(Error::NotRegularFile));
    EXPECT_THAT(s.importLayout("Desk.json", store::Overwrite::replace), FailsWith(Error::InvalidPath));
    EXPECT_THAT(s.list().value(), ::testing::SizeIs(1));
}

// What an agent exports lands only in a new file under home, reached without any link.
TEST(LayoutExport, UnderHomeOnlyNewFilesReachedWithoutLinks) {
    const TempDir root;
    const std::filesystem::path home = root / "home";
    std::filesystem::create_directories(home / "Documents");
    std::filesystem::create_directories(root / "elsewhere");
    std::filesystem::create_directory_symlink(root / "elsewhere", home / "linked");
    writeFile(home / "taken.json", "mine");
    std::filesystem::create_symlink(root / "elsewhere" / "target.json", home / "link.json");

    ASSERT_TRUE(store::exportUnderHome("{}", home / "Documents" / "desk.json", home));
    EXPECT_EQ(readFile(home / "Documents" / "desk.json"), "{}");
    const struct {
        std::filesystem::path target;
        Error error;
    } refused[] = {
        {root / "elsewhere" / "out.json", Error::InvalidPath},
        {home / ".." / "out.json", Error::InvalidPath},
        {home, Error::InvalidPath},
        {home / "linked" / "out.json", Error::InvalidPath},
        {home / "missing" / "out.json", Error::InvalidPath},
        {home / "taken.json", Error::AlreadyExists},
        {home / "link.json", Error::AlreadyExists},
        {home / "Documents" / "desk.json", Error::AlreadyExists},
    };
    for (const auto& k : refused)
        EXPECT_THAT(store::exportUnderHome("{\"x\":1}", k.target, home), FailsWith(k.error)) << k.target;
    EXPECT_EQ(readFile(home / "taken.json"), "mine");
    EXPECT_EQ(readFile(home / "Documents" / "desk.json"), "{}");
    EXPECT_TRUE(std::filesystem::is_empty(root / "elsewhere"));
}

} // namespace
