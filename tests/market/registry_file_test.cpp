#include "market/registry_file.hpp"

#include "base/files.hpp"
#include "result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace market::registry_file {
namespace {

namespace fs = std::filesystem;
using securities::builtinCount;
using securities::Registry;
using securities::SecurityClass;
using securities::SecurityGroup;
using securities::Symbol;
using testing::FailsWith;
using testing::HoldsValue;
using std::string_view;

constexpr string_view emptyFile = R"({"version":1,"symbols":[]})";

Registry sampleRegistry() {
    Registry registry;
    EXPECT_TRUE(registry.add(Symbol{"NEWCO", "", std::nullopt, "New \"Co\" \xc3\xa9", "New", 100, SecurityClass::equity,
                                    SecurityGroup::stocks}));
    EXPECT_TRUE(registry.add(
        Symbol{"@HL:kBONK", "kBONK", "kBONK", "kBONK", "kBONK", 0.12, SecurityClass::crypto, SecurityGroup::crypto}));
    EXPECT_TRUE(registry.add(
        Symbol{"^MYIDX", "^MYI", std::nullopt, "My Index", "Mine", 1.09, SecurityClass::index, SecurityGroup::emea}));
    return registry;
}

// An element of the file with the required members and the given extra ones.
std::string fileWith(string_view members, string_view key = "NEW") {
    std::string text = R"({"version":1,"symbols":[{"key":")";
    text += key;
    text += R"(","name":"New","short_name":"New")";
    if (!members.empty()) (text += ',') += members;
    return text += "}]}";
}

TEST(RegistryFileText, WritesTheStoredRecordsInOrder) {
    EXPECT_EQ(text(Registry{}), emptyFile);
    EXPECT_EQ(text(sampleRegistry()),
              R"({"version":1,"symbols":[)"
              R"({"key":"NEWCO","alias":"","contract":null,"name":"New \"Co\" )" "\xc3\xa9" R"(","short_name":"New",)"
              R"("class":"equity","group":"stocks","sample_level":1e2},)"
              R"({"key":"@HL:kBONK","alias":"kBONK","contract":"kBONK","name":"kBONK","short_name":"kBONK",)"
              R"("class":"crypto","group":"crypto","sample_level":1.2e-1},)"
              R"({"key":"^MYIDX","alias":"^MYI","contract":null,"name":"My Index","short_name":"Mine",)"
              R"("class":"index","group":"emea","sample_level":1.09e0}]})");
}

TEST(RegistryRestore, ReadsBackWhatWasWritten) {
    const Registry original = sampleRegistry();
    const std::string written = text(original);
    const auto restored = Registry::restore(written);
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->count(), original.count());
    for (std::size_t i = builtinCount; i < original.count(); ++i) {
        const Symbol& a = original.record(i);
        const Symbol& b = restored->record(i);
        EXPECT_EQ(a.key, b.key);
        EXPECT_EQ(a.alias, b.alias);
        EXPECT_EQ(a.contract, b.contract);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.shortName, b.shortName);
        EXPECT_EQ(a.sampleLevel, b.sampleLevel);
        EXPECT_EQ(a.securityClass, b.securityClass);
        EXPECT_EQ(a.group, b.group);
    }
    EXPECT_EQ(text(*restored), written);
    EXPECT_EQ(restored->findContract("kBONK"), builtinCount + 1);
}

TEST(RegistryRestore, ReadsEachMember) {
    struct Case {
        string_view members;
        string_view alias;
        std::optional<string_view> contract;
        SecurityClass securityClass;
        SecurityGroup group;
        double level;
    };
    using C = SecurityClass;
    using G = SecurityGroup;
    const Case cases[] = {
        {"", "", std::nullopt, C::equity, G::stocks, 100},
        {R"("alias":"N-1","contract":"N-PERP","class":"crypto","group":"crypto")", "N-1", "N-PERP", C::crypto, G::crypto, 100},
        {R"("contract":null,"class":2,"group":"1")", "", std::nullopt, C::index, G::emea, 100},
        {R"("sample_level":7)", "", std::nullopt, C::equity, G::stocks, 7},
        {R"("sample_level":"1.5")", "", std::nullopt, C::equity, G::stocks, 1.5},
        {R"("sample_level":2.5e-3)", "", std::nullopt, C::equity, G::stocks, 0.0025},
        {R"("yahoo":"^NEW")", "^NEW", std::nullopt, C::equity, G::stocks, 100},
        {R"("alias":"","yahoo":"^NEW")", "^NEW", std::nullopt, C::equity, G::stocks, 100},
        {R"("alias":"NEW1","yahoo":"^NEW")", "NEW1", std::nullopt, C::equity, G::stocks, 100},
        {R"("extra":[1,{"x":null}])", "", std::nullopt, C::equity, G::stocks, 100},
    };
    for (const Case& test : cases) {
        const auto restored = Registry::restore(fileWith(test.members));
        ASSERT_TRUE(restored) << test.members << ": " << base::errorName(restored.error());
        ASSERT_EQ(restored->count(), builtinCount + 1) << test.members;
        const Symbol& symbol = restored->record(builtinCount);
        EXPECT_EQ(symbol.key, "NEW") << test.members;
        EXPECT_EQ(symbol.alias, test.alias) << test.members;
        EXPECT_EQ(symbol.contract, test.contract) << test.members;
        EXPECT_EQ(symbol.securityClass, test.securityClass) << test.members;
        EXPECT_EQ(symbol.group, test.group) << test.members;
        EXPECT_EQ(symbol.sampleLevel, test.level) << test.members;
    }
}

TEST(RegistryRestore, RejectsBadFiles) {
    const std::pair<std::string, Error> cases[] = {
        {R"({"version":2,"symbols":[]})", Error::InvalidRegistry},
        {R"({"version":"1","symbols":[]})", Error::InvalidRegistry},
        {R"({"version":1})", Error::InvalidRegistry},
        {R"({"symbols":{}})", Error::InvalidRegistry},
        {R"([])", Error::InvalidRegistry},
        {R"({"symbols":[],"symbols":[]})", Error::DuplicateField},
        {R"({"symbols":[1]})", Error::UnexpectedToken},
        {R"({"symbols":[{"key":"A","name":"A"}]})", Error::MissingField},
        {fileWith(R"("name":"Again")"), Error::DuplicateField},
        {fileWith(R"("class":"bond")"), Error::InvalidEnumTag},
        {fileWith(R"("group":9.5)"), Error::UnexpectedToken},
        {fileWith(R"("sample_level":"abc")"), Error::UnexpectedToken},
        {fileWith(R"("sample_level":true)"), Error::UnexpectedToken},
        {fileWith(R"("contract":5)"), Error::UnexpectedToken},
        {fileWith(R"("alias":["A"])"), Error::UnexpectedToken},
        {fileWith(R"("yahoo":5)"), Error::InvalidRegistry},
        {fileWith(R"("sample_level":0)"), Error::InvalidSymbol},
        {fileWith("", "A B"), Error::InvalidSymbol},
        // An element that only names a built-in or an earlier element would shift later indices.
        {fileWith("", "aapl"), Error::InvalidRegistry},
        {fileWith(R"("class":"etf")", "AAPL"), Error::SymbolClassConflict},
        {R"({"symbols":[{"key":"A","name":"A","short_name":"A"},{"key":"a","name":"A","short_name":"A"}]})",
         Error::InvalidRegistry},
        {R"({"symbols":[)", Error::UnexpectedEndOfInput},
        {R"({"symbols":[}])", Error::SyntaxError},
    };
    for (const auto& [text, error] : cases) EXPECT_THAT(Registry::restore(text), FailsWith(error)) << text;
}

class DataDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "registry-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        path_ = pattern;
        directory_ = base::files::Fd{::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        ASSERT_TRUE(directory_);
    }
    void TearDown() override { fs::remove_all(path_); }

    int fd() const { return directory_.get(); }
    fs::path file() const { return path_ / fileName; }
    void put(const fs::path& path, string_view bytes) const { std::ofstream{path} << bytes; }
    std::string contents(const fs::path& path) const {
        std::ostringstream out;
        out << std::ifstream{path}.rdbuf();
        return out.str();
    }
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator{path_}, {})); }
    // The temporary name that the write `ahead` tries after the next one takes.
    fs::path tempName(unsigned long long ahead) const {
        const unsigned long long counter = base::files::nextTempCounter() + ahead;
        return path_ / (std::string{tempPrefix} + std::to_string(::getpid()) + "-" + std::to_string(counter) + ".tmp");
    }
    // Lays stale temporary files in the way of the next tries.
    std::vector<fs::path> stale(unsigned long long count) const {
        std::vector<fs::path> names;
        for (unsigned long long ahead = 0; ahead < count; ++ahead) names.push_back(tempName(ahead));
        for (const fs::path& name : names) put(name, "stale");
        return names;
    }

    fs::path path_;
    base::files::Fd directory_;
};

TEST_F(DataDirectory, LoadReadsTheFile) {
    const std::string written = text(sampleRegistry());
    put(file(), written);
    const auto loaded = load(fd());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->registry.count(), builtinCount + 3);
    EXPECT_EQ(loaded->text, written);
}

TEST_F(DataDirectory, LoadLeavesFilesThatFailAlone) {
    EXPECT_THAT(load(fd()), FailsWith(Error::NotFound));
    EXPECT_EQ(entries(), 0u);

    const std::string bad = R"({"version":2,"symbols":[]})";
    put(file(), bad);
    EXPECT_THAT(load(fd()), FailsWith(Error::InvalidRegistry));
    EXPECT_EQ(contents(file()), bad);
    EXPECT_EQ(entries(), 1u);

    fs::remove(file());
    put(path_ / "elsewhere.json", emptyFile);
    fs::create_symlink(path_ / "elsewhere.json", file());
    EXPECT_THAT(load(fd()), FailsWith(Error::NotRegularFile));
}

TEST_F(DataDirectory, SaveWritesOnlyChangedText) {
    Registry registry = sampleRegistry();
    std::string known;
    ASSERT_TRUE(save(fd(), registry, known));
    EXPECT_EQ(contents(file()), text(registry));
    EXPECT_EQ(known, text(registry));
    EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // Unchanged: the file is not touched again.
    put(file(), "sentinel");
    ASSERT_TRUE(save(fd(), registry, known));
    EXPECT_EQ(contents(file()), "sentinel");

    ASSERT_TRUE(registry.add(Symbol{"LATER", "", std::nullopt, "Later", "Later", 5, SecurityClass::equity,
                                    SecurityGroup::stocks}));
    ASSERT_TRUE(save(fd(), registry, known));
    EXPECT_EQ(contents(file()), text(registry));
    EXPECT_EQ(entries(), 1u); // no temporary file is left behind
}

TEST_F(DataDirectory, SaveWritesTheEmptyListOnce) {
    std::string known;
    ASSERT_TRUE(save(fd(), Registry{}, known));
    EXPECT_EQ(contents(file()), emptyFile);
    EXPECT_TRUE(save(-1, sampleRegistry(), known)); // no data directory: nothing to do
    EXPECT_EQ(known, emptyFile);
}

TEST_F(DataDirectory, SaveSkipsStaleTemporaryNames) {
    const Registry registry = sampleRegistry();
    const std::vector<fs::path> names = stale(99);
    std::string known;
    ASSERT_TRUE(save(fd(), registry, known));
    EXPECT_EQ(contents(file()), known);
    for (const fs::path& name : names) EXPECT_EQ(contents(name), "stale");
    EXPECT_EQ(entries(), names.size() + 1);
}

TEST_F(DataDirectory, SaveFailuresLeaveTheFileAsItWas) {
    const Registry registry = sampleRegistry();
    std::string known = "before";

    // Every name the hundred tries would take is taken.
    const std::vector<fs::path> names = stale(100);
    put(file(), "previous");
    EXPECT_THAT(save(fd(), registry, known), FailsWith(Error::FileCreate));
    EXPECT_EQ(contents(file()), "previous");
    EXPECT_EQ(known, "before");
    for (const fs::path& name : names) fs::remove(name);

    // The target cannot be replaced: the temporary file goes again.
    fs::remove(file());
    fs::create_directory(file());
    EXPECT_THAT(save(fd(), registry, known), FailsWith(Error::FileRename));
    EXPECT_EQ(known, "before");
    EXPECT_EQ(entries(), 1u);
}

} // namespace
} // namespace market::registry_file
