#include "base/files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

using base::Error;
namespace files = base::files;

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info{};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(Files, WriteAtomicReplacesTheTargetOwnerOnly) {
    test_support::TempDir dir;
    const auto target = dir / "state.json";
    ASSERT_TRUE(files::writeAtomic(target, "first"));
    ASSERT_TRUE(files::writeAtomic(target, "second"));
    EXPECT_EQ(files::readRegular(target, 100).value(), "second");
    EXPECT_EQ(modeOf(target), 0600u);
    // Nothing but the target is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Files, WriteAtomicNeverFollowsALinkAtTheTarget) {
    test_support::TempDir dir;
    const auto victim = dir / "victim";
    std::ofstream(victim) << "keep";
    std::filesystem::create_symlink(victim, dir / "link");
    ASSERT_TRUE(files::writeAtomic(dir / "link", "new"));
    // The link itself is replaced by a regular file; what it pointed to is untouched.
    EXPECT_EQ(files::readRegular(victim, 100).value(), "keep");
    EXPECT_EQ(files::readRegular(dir / "link", 100).value(), "new");
}

TEST(Files, ReadRegularRefusesWhatIsNotASmallRegularFile) {
    test_support::TempDir dir;
    std::ofstream(dir / "big") << std::string(101, 'x');
    std::ofstream(dir / "ok") << "fine";
    std::filesystem::create_symlink(dir / "ok", dir / "link");
    std::filesystem::create_directory(dir / "folder");
    ::mkfifo((dir / "fifo").c_str(), 0600);

    const std::pair<std::string_view, Error> cases[] = {
        {"missing", Error::NotFound},      {"big", Error::FileTooLarge},    {"link", Error::NotRegularFile},
        {"folder", Error::NotRegularFile}, {"fifo", Error::NotRegularFile},
    };
    for (const auto& [name, error] : cases)
        EXPECT_EQ(files::readRegular(dir / name, 100).error(), error) << name;
    EXPECT_EQ(files::readRegular(dir / "ok", 4).value(), "fine");
}

TEST(Files, NamesRelativeToADirectoryMustBePlain) {
    test_support::TempDir dir;
    files::Fd folder{::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)};
    for (const std::string_view name : {"", ".", "..", "a/b", "../escape"}) {
        EXPECT_EQ(files::writeAtomicAt(folder.get(), name, "x").error(), Error::InvalidPath) << name;
        EXPECT_EQ(files::readRegularAt(folder.get(), name, 10).error(), Error::InvalidPath) << name;
    }
}

// The id of a process that has exited and been reaped.
pid_t goneProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(Files, WriteRemovesOnlyTheTemporariesOfGoneWriters) {
    test_support::TempDir dir;
    const std::string gone = std::to_string(goneProcess());
    const std::string live = std::to_string(::getpid());
    const std::pair<std::string, bool> cases[] = {
        {".qiv-" + gone + "-3.tmp", false},
        {".qiv-" + gone + "-17.tmp", false},
        // This process may still rename its own, and another prefix belongs to another store.
        {".qiv-" + live + "-999999.tmp", true},
        {".other-" + gone + "-3.tmp", true},
        {".qiv-" + gone + "-x.tmp", true},
        {".qiv-" + gone + ".tmp", true},
        {"notes.txt", true},
    };
    for (const auto& [name, kept] : cases) std::ofstream{dir / name} << "partial";

    ASSERT_TRUE(files::writeAtomic(dir / "state.json", "saved"));
    for (const auto& [name, kept] : cases) EXPECT_EQ(std::filesystem::exists(dir / name), kept) << name;
    EXPECT_EQ(files::readRegular(dir / "state.json", 100).value(), "saved");
}

TEST(Files, KeepRejectedCopyPreservesTheBytes) {
    test_support::TempDir dir;
    const auto copy = files::keepRejectedCopy(dir / "settings.json", "{broken", 1700000000);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->filename(), "settings.json.rejected-1700000000");
    EXPECT_EQ(files::readRegular(*copy, 100).value(), "{broken");
    EXPECT_EQ(modeOf(*copy), 0600u);
}

} // namespace
