#include "app/app_fixture.hpp"
#include "app/charts/history_requests.hpp"
#include "app/shell/persistence.hpp"

#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

namespace {

using app_test::AppTest;
using base::Error;
using recording_kesto::Kind;
namespace fs = std::filesystem;

std::string runAndCaptureErrors(app::App& application, int& status) {
    std::FILE* errors = std::tmpfile();
    status = app::lifecycle::runProcess(application, {}, errors);
    std::rewind(errors);
    std::string text(256, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), errors));
    std::fclose(errors);
    return text;
}

TEST_F(AppTest, BadDataDirectoryOrRegistryEndsStartUpAndOverwritesNothing) {
    // A symbol record that carries nothing but an empty key lacks the fields a symbol needs.
    const std::string corrupt = R"({"version":1,"symbols":[{"key":""}]})";
    struct Case {
        std::string_view name;
        void (*prepare)(const std::string& corrupt);
        Error error;
    };
    const Case cases[] = {
        {"unusable directory",
         [](const std::string&) { recording_kesto::answers().dataDirectoryUsable = false; },
         Error::DataDirectoryUnavailable},
        {"registry is a folder", [](const std::string&) { fs::create_directory(dataFile("registry.json")); },
         Error::NotRegularFile},
        {"registry is a link",
         [](const std::string&) { fs::create_symlink(dataFile("elsewhere"), dataFile("registry.json")); },
         Error::FileOpen},
        {"registry does not restore",
         [](const std::string& text) { writeFile(dataFile("registry.json"), text); }, Error::MissingField},
    };
    for (const Case& c : cases) {
        SetUp();
        c.prepare(corrupt);
        int status = 0;
        const std::string errors = runAndCaptureErrors(*app, status);
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(errors, "error: " + std::string{base::errorName(c.error)} + "\n") << c.name;
        EXPECT_TRUE(recording_kesto::callsOf(Kind::prefWrite).empty()) << c.name;
        EXPECT_TRUE(recording_kesto::callsOf(Kind::run).empty()) << c.name;
    }
    EXPECT_EQ(contents(dataFile("registry.json")), corrupt);
    EXPECT_EQ(fs::status(recording_kesto::dataDirectory()).permissions() & fs::perms::all,
              fs::perms::owner_all);
}

TEST_F(AppTest, ACandleDatabaseThatCannotOpenEndsStartUpAfterTheSettingsAreRead) {
    // Opened while the theme and the settings are read, its failure still ends start-up where the
    // opening stands: after those reads, before the crypto controller starts.
    fs::create_directory(dataFile("history.sqlite3"));
    int status = 0;
    const std::string errors = runAndCaptureErrors(*app, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors, "error: " + std::string{base::errorName(Error::SqliteOpen)} + "\n");
    const auto reads = recording_kesto::callsOf(Kind::prefRead);
    EXPECT_TRUE(std::ranges::any_of(reads, [](const auto& call) { return call.text == "user-settings"; }));
    EXPECT_TRUE(recording_kesto::callsOf(Kind::cryptoStateRead).empty());
    EXPECT_TRUE(recording_kesto::callsOf(Kind::run).empty());
}

TEST_F(AppTest, WhatTheOpeningRunsFirstStopsItBeforeTheDatabaseWhenItFails) {
    // Start-up writes a missing registry file there, and its error then ends the start-up.
    int runs = 0;
    const auto failing = [&runs]() -> base::Result<void> {
        ++runs;
        return base::fail(Error::FileSync);
    };
    const base::Result<void> opened =
        app::history_requests::open(*app, app::history_requests::beginOpen(failing));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), Error::FileSync);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(fs::exists(dataFile("history.sqlite3")));
    EXPECT_FALSE(app->history.ready());

    runs = 0;
    const auto succeeding = [&runs]() -> base::Result<void> {
        ++runs;
        return {};
    };
    EXPECT_TRUE(app::history_requests::open(*app, app::history_requests::beginOpen(succeeding)));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(fs::exists(dataFile("history.sqlite3")));
}

TEST_F(AppTest, WritesTheBuiltInRegistryWhenThereIsNone) {
    ASSERT_TRUE(start());
    const std::string written = contents(dataFile("registry.json"));
    EXPECT_THAT(written, testing::StartsWith(R"({"version":1)"));
    EXPECT_EQ(app->storage.registryText, written);
    EXPECT_TRUE(app->session.running);
    EXPECT_TRUE(app->session.started);
}

TEST_F(AppTest, StartRemovesWhatKilledWritesLeftBesideTheStores) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string gone = std::to_string(child);
    const std::vector<fs::path> left = {dataFile(".qiv-" + gone + "-4.tmp"),
                                        dataFile(".registry-" + gone + "-9.tmp")};
    for (const fs::path& file : left) std::ofstream{file} << "partial";
    ASSERT_TRUE(start());
    for (const fs::path& file : left) EXPECT_FALSE(fs::exists(file)) << file;
}

TEST_F(AppTest, ReadsTheEnvironmentOnce) {
    const std::pair<std::optional<std::string_view>, std::int64_t> refresh[] = {
        {"+15", 900},
        {"15m", 1800},
        {"-5", 1800},
        {"", 1800},
        {std::nullopt, 1800},
        {"0", 0},
        {"153722867280912931", 1800},
        {"153722867280912930", 153722867280912930 * 60},
    };
    for (const auto& [text, seconds] : refresh) EXPECT_EQ(app::parseRefreshMinutes(text), seconds) << *text;

    static std::map<std::string, std::string> variables;
    const app::Lookup lookup = [](const char* name) -> std::optional<std::string_view> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
    variables = {{"TR_FPS", ""}, {"QIV_KESTO_OFFLINE", "true"}};
    EXPECT_TRUE(app::readEnvironment(lookup).frameTiming);
    EXPECT_FALSE(app::readEnvironment(lookup).offline);
    variables = {{"QIV_KESTO_OFFLINE", "1"}};
    EXPECT_FALSE(app::readEnvironment(lookup).frameTiming);
    EXPECT_TRUE(app::readEnvironment(lookup).offline);

    ASSERT_TRUE(start({.frameTiming = true, .refreshSeconds = 0, .offline = true}));
    EXPECT_TRUE(app->frameTiming.enabled);
    EXPECT_EQ(recording_kesto::callsOf(Kind::setFrameTiming).size(), 1u);
    EXPECT_EQ(app->disclosures.next_attempt, std::nullopt);
    EXPECT_EQ(app::lifecycle::banner(*app), "qiv · Dral 0.17 · native Qt kesto · offline sample data");

    fresh();
    ASSERT_TRUE(start());
    EXPECT_EQ(app->disclosures.next_attempt, app_test::unixNow + 3);
    EXPECT_EQ(app->disclosures.interval_seconds, 1800);
}

TEST_F(AppTest, KeepsRejectedStoredTextsAndStartsFromDefaults) {
    const std::string settings = R"({"hotkeys":[{"action":"Help","chord":"Cmd+Q"}]})";
    recording_kesto::prefs()["user-settings"] = settings;
    recording_kesto::prefs()["workspace"] = "{\"range\":";
    ASSERT_TRUE(start());

    EXPECT_EQ(app->status.text, "ReservedShortcut");
    EXPECT_TRUE(app->status.isError);
    EXPECT_EQ(app->prefs.bindings, settings::defaultBindings());
    const std::string stamp = ".rejected-" + std::to_string(app_test::unixNow);
    EXPECT_EQ(contents(dataFile("user-settings" + stamp)), settings);
    EXPECT_EQ(contents(dataFile("workspace" + stamp)), "{\"range\":");

    // The next save replaces the stored settings; the copy stays.
    app::persistence::savePreferences(*app);
    EXPECT_NE(recording_kesto::prefs()["user-settings"], settings);
    EXPECT_EQ(contents(dataFile("user-settings" + stamp)), settings);
}

TEST_F(AppTest, AnUnavailableDataFontFallsBackAndTheRestStillApplies) {
    recording_kesto::answers().fontAvailable = false;
    recording_kesto::prefs()["user-settings"] =
        R"({"appearance":{"mono_font":"bundled","density":"compact"}})";
    ASSERT_TRUE(start());

    EXPECT_EQ(app->status.text, "FontUnavailable");
    const auto fonts = recording_kesto::callsOf(Kind::setFonts);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].color, 4u);
    EXPECT_EQ(fonts[1].color, 0u);
    EXPECT_EQ(app->prefs.appearance.mono_font, settings::MonoFont::bundled);
    EXPECT_DOUBLE_EQ(app->ui.verticalScale, 0.82);
    EXPECT_EQ(recording_kesto::callsOf(Kind::setVibrancy).size(), 1u);
    EXPECT_EQ(recording_kesto::callsOf(Kind::relayout).size(), 1u);
}

TEST_F(AppTest, ReadsTheViewStateKeyByKey) {
    recording_kesto::prefs()["workspace"] =
        R"({"market_data_network":"mainnet","selected":5,"range":9,"interval":"h7","sidebar_visible":false,)"
        R"("sidebar_right":"yes","watch":[6,4,200,4]})";
    app->view.interval = settings::Timeframe::h1;
    ASSERT_TRUE(start());
    EXPECT_EQ(app->view.marketDataNetwork, app::DataNetwork::live);
    EXPECT_EQ(app->view.selected, 5u);
    EXPECT_EQ(app->view.range, app::defaultRange);
    EXPECT_EQ(app->view.interval, settings::Timeframe::d1);
    EXPECT_FALSE(app->view.sidebarVisible);
    EXPECT_FALSE(app->view.sidebarRight);
    EXPECT_EQ(app->watchlist.items(), (std::vector<std::uint64_t>{6, 4}));
}

// A security the venue lists no market of (SPY, 3) is still watched: its row shows daily bars.
TEST_F(AppTest, StartUpKeepsWatchedSecuritiesWithoutAVenueContract) {
    ASSERT_TRUE(start());
    ASSERT_FALSE(app->registry.record(3).contract);
    EXPECT_EQ(app->watchlist.items(), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6}));

    app::lifecycle::shutdown(*app);
    recording_kesto::prefs()["workspace"] = R"({"watch":[3,1]})";
    fresh();
    ASSERT_TRUE(start());
    EXPECT_EQ(app->watchlist.items(), (std::vector<std::uint64_t>{3, 1}));
}

} // namespace
