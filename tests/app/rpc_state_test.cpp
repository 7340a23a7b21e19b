// The state snapshot and the pane data descriptions it reports.
#include "app/agent/pane_data.hpp"
#include "app/commands/commands.hpp"
#include "app/crypto/crypto.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/rpc_fixture.hpp"
#include "market/request_token.hpp"

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using recording_kesto::Kind;
using rpc_test::paneAction;
using rpc_test::RpcApp;
using testing::ElementsAre;
using testing::ElementsAreArray;
using workspace::DockZone;
namespace pane_actions = app::pane_actions;
using Panel = pane_actions::BoundPanel;

std::vector<std::string> keys(const json::Value& object) {
    std::vector<std::string> out;
    if (const json::Object* members = object.asObject())
        for (const json::Member& member : members->members()) out.push_back(member.key);
    return out;
}

const json::Value& at(const json::Value& value, std::string_view key) {
    static const json::Value missing;
    const json::Value* found = value.find(key);
    return found ? *found : missing;
}

// Whether any white space lies between the tokens of a JSON text.
bool spaced(std::string_view text) {
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (inString && text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            inString = !inString;
        } else if (!inString && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t' || text[i] == '\r')) {
            return true;
        }
    }
    return false;
}

std::string textOf(const json::Value& value) {
    return value.asString() ? *value.asString() : "<not a string>";
}

class State : public RpcApp {
protected:
    json::Value state() { return reply(R"({"method":"state"})"); }

    // Appends placeholder securities until the registry holds `count`, and watches the first `watched`.
    void watch(std::size_t watched) {
        for (std::size_t i = app->registry.count(); i < watched; ++i) {
            const auto symbol = market::securities::OwnedSymbol::placeholder(
                "T" + std::to_string(i), market::securities::SecurityClass::equity,
                market::securities::SecurityGroup::americas);
            ASSERT_TRUE(app->registry.add(symbol.symbol()));
        }
        ASSERT_TRUE(app->securitySlots.ensure(app->registry.count()));
        std::vector<std::uint64_t> all(app->watchlist.items());
        ASSERT_TRUE(app->watchlist.removeBatch(all, app->registry.count()));
        std::vector<std::uint64_t> indices(watched);
        for (std::size_t i = 0; i < watched; ++i) indices[i] = i;
        ASSERT_TRUE(app->watchlist.appendBatch(indices, app->registry.count()));
    }
};

TEST_F(State, WritesItsKeysInOrderWithOkFirst) {
    const std::string text = call(R"({"method":"state"})");
    EXPECT_TRUE(text.starts_with(R"({"ok":true,)"));
    EXPECT_FALSE(spaced(text));
    EXPECT_THAT(keys(*json::parse(text)),
                ElementsAre("ok", "venue_feed", "public_book", "scrollbars", "native_ui", "toasts",
                            "command_draft", "command_draft_active", "command_hint", "theme", "preferences",
                            "crypto", "security_search", "shortcut_actions", "panel", "symbol", "interval",
                            "range", "source", "loading", "fetch_failed", "fetch_error", "data_error",
                            "simulated", "frame_timing", "sidebar", "watchlist", "watchlist_total",
                            "watchlist_next_offset", "watchlist_revision", "watchlist_visible", "chart",
                            "status", "status_error", "panels", "windows", "controls"));
}

TEST_F(State, ReportsTheFeedAndTheFocusedPublicBook) {
    std::uint64_t stream = 0;
    for (const auto& call : recording_kesto::callsOf(Kind::streamOpen))
        if (market::request_token::tagOf(call.token) == market::request_token::TokenTag::publicStream)
            stream = call.token;
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(at(state(), "public_book").kind(), json::Kind::null) << "the focused pane is a chart";

    qiv_stream_received(stream, 1, nullptr, 0);
    ASSERT_TRUE(pane_actions::openPanel(*app, Panel::book));
    app::quote_feed::syncStreams(*app);
    const json::Value before = state();
    EXPECT_EQ(at(before, "public_book").kind(), json::Kind::null) << "no book received yet";
    EXPECT_TRUE(*at(at(before, "venue_feed"), "connected").asBool());

    const workspace::Pane& book = *ws().pane(*ws().focusedId());
    const std::string contract{*app->registry.at(*app->registry.find(book.symbol))->contract};
    const std::string message =
        R"({"channel":"l2Book","data":{"coin":")" + contract + R"(","time":)" +
        std::to_string(app_test::unixNow * 1000) +
        R"(,"levels":[[{"px":"99.5","sz":"2","n":1}],[{"px":"100.5","sz":"3","n":1}]]}})";
    qiv_stream_received(stream, 2, message.data(), message.size());
    const json::Value after = state();
    const json::Value& shown = at(after, "public_book");
    EXPECT_THAT(keys(shown), ElementsAre("pane_id", "symbol", "contract", "network", "connected", "fresh",
                                         "source_ms", "received_at", "bids", "asks", "timing", "inspection"));
    EXPECT_EQ(*at(shown, "pane_id").asInteger(), book.id);
    EXPECT_EQ(textOf(at(shown, "contract")), contract);
    EXPECT_EQ(json::write(at(shown, "bids")), R"([{"price":"99.5","size":"2"}])");
    EXPECT_EQ(json::write(at(shown, "asks")), R"([{"price":"100.5","size":"3"}])");
    EXPECT_EQ(textOf(at(at(shown, "timing"), "network")), "live");
    EXPECT_EQ(*at(at(after, "venue_feed"), "packets").asInteger(), 1);
    // The book's exact bytes, as the reply writes them.
    const std::string text = call(R"({"method":"state"})");
    const std::size_t bookAt = text.find(R"("public_book":)");
    EXPECT_EQ(text.substr(bookAt, text.find(R"(,"scrollbars":)") - bookAt),
              R"("public_book":{"pane_id":2,"symbol":"AAPL","contract":"xyz:AAPL","network":"live",)"
              R"("connected":true,"fresh":true,"source_ms":1700000000000,"received_at":1700000000,)"
              R"("bids":[{"price":"99.5","size":"2"}],"asks":[{"price":"100.5","size":"3"}],)"
              R"("timing":{"network":"live","main_connected":true,"fast_connected":false,"full_fresh":true,)"
              R"("fast_fresh":false,"top_fresh":true,"full":{"source_ms":1700000000000,)"
              R"("received_ms":1700000000000,"age_ms":0,"source_age_ms":0,"fresh":true,"bid_levels":1,)"
              R"("ask_levels":1,"two_sided":true},"fast":{"source_ms":0,"received_ms":0,"age_ms":null,)"
              R"("source_age_ms":null,"fresh":false,"bid_levels":0,"ask_levels":0,"two_sided":false},)"
              R"("bbo":{"source_ms":0,"received_ms":0,"age_ms":null,"source_age_ms":null,"fresh":false,)"
              R"("bid_levels":0,"ask_levels":0,"two_sided":false},"top":{"source_ms":1700000000000,)"
              R"("received_ms":1700000000000,"age_ms":0,"source_age_ms":0,"fresh":true,"bid_levels":1,)"
              R"("ask_levels":1,"two_sided":true}},"inspection":null})");
    EXPECT_EQ(textOf(at(at(after, "security_search"), "source")), "Hyperliquid contract catalog");

    // Right after a switch of the data network the book is not the one shown.
    app->view.marketDataNetwork = app::DataNetwork::testnet;
    EXPECT_EQ(at(state(), "public_book").kind(), json::Kind::null);
}

TEST_F(State, ReportsOnlyToastsThatHaveNotExpired) {
    app->toasts.add("Old", "filed", 100'000, ui::toasts::Tone::alert);
    app_test::mediaNow = 111;
    app->toasts.add("New", "filed", 110'500, ui::toasts::Tone::success);
    EXPECT_EQ(json::write(at(state(), "toasts")),
              R"([{"at_ms":110500,"title":"New","message":"filed","tone":"success"}])");
}

TEST_F(State, DescribesTheBoundPaneAndTheSettings) {
    const json::Value s = state();
    EXPECT_EQ(textOf(at(s, "panel")), "chart");
    EXPECT_EQ(textOf(at(s, "symbol")), app->registry.record(app->view.selected).key);
    EXPECT_EQ(textOf(at(s, "interval")), "1D");
    EXPECT_EQ(textOf(at(s, "range")), "3M");
    EXPECT_EQ(textOf(at(s, "theme")), app->ui.palette.dark ? "dark" : "light");
    EXPECT_EQ(at(s, "panels").asArray()->size(), 5u);

    const json::Value& preferences = at(s, "preferences");
    EXPECT_THAT(keys(preferences), ElementsAre("appearance", "panels", "hotkeys"));
    EXPECT_EQ(*at(at(preferences, "appearance"), "font_scale").asInteger(), 1)
        << "plain decimal, read back whole";
    const json::Array& hotkeys = *at(preferences, "hotkeys").asArray();
    ASSERT_EQ(hotkeys.size(), 53u);
    EXPECT_EQ(json::write(hotkeys[1]), R"({"key":63237,"modifiers":0})") << "F2 for the congress feed";

    const json::Array& shortcuts = *at(s, "shortcut_actions").asArray();
    ASSERT_EQ(shortcuts.size(), 53u);
    EXPECT_EQ(
        json::write(shortcuts[52]),
        R"({"action":"FocusCommand","label":"Focus command input","category":"Workspace","command":"COMMAND","default_chord":"Cmd+L"})");
}

TEST_F(State, PagesTheWatchlistAfter200) {
    const std::tuple<std::size_t, std::size_t, std::string> cases[] = {
        {0, 0, "null"},
        {200, 200, "null"},
        {201, 200, "200"},
    };
    for (const auto& [watched, shown, next] : cases) {
        watch(watched);
        const json::Value s = state();
        EXPECT_EQ(at(s, "watchlist").asArray()->size(), shown) << watched;
        EXPECT_EQ(*at(s, "watchlist_total").asInteger(), static_cast<std::int64_t>(watched));
        EXPECT_EQ(json::write(at(s, "watchlist_next_offset")), next) << watched;
        const json::Value page = reply(R"({"method":"watchlist"})");
        EXPECT_EQ(at(s, "watchlist_revision"), at(page, "revision")) << watched;
    }
}

TEST_F(State, ListsTheVisibleControlsWithTheirTokens) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    drawWorkspace();
    ASSERT_NE(control(2, 9002), nullptr);
    const ui::ActionId close = paneAction(2, 9002);
    issueToken(ui::surface::workspace, close, 18446744073709551615u);
    declare(paneAction(2, 9070), "Title");
    declare(8203, "Record");
    declare(8160, "Change shortcut");
    app->actions.captureRow = 52;
    declare(600, "Flat", {10, 10, 40, 0});
    app->ui.controls.push_back(
        {.rect = {1, 1, 10, 10}, .surface = ui::surface::settingsWindow, .action = 601});
    app->ui.controls.push_back({.rect = {1, 1, 10, 10}, .surface = 7, .action = 602});

    const json::Value s = state();
    const json::Array& controls = *at(s, "controls").asArray();
    std::vector<std::int64_t> actions;
    for (const json::Value& c : controls) actions.push_back(*at(c, "action").asInteger());
    EXPECT_THAT(actions, testing::Not(testing::Contains(600)));
    EXPECT_THAT(actions, testing::Not(testing::Contains(601)));
    EXPECT_THAT(actions, testing::Not(testing::Contains(602)));

    const auto entry = [&](ui::ActionId action) -> const json::Value& {
        for (const json::Value& c : controls)
            if (*at(c, "action").asInteger() == action) return c;
        static const json::Value none;
        return none;
    };
    const json::Value& closeEntry = entry(close);
    EXPECT_THAT(keys(closeEntry),
                ElementsAre("menu", "token", "pane_id", "surface", "action", "x", "y", "width", "height",
                            "label", "selected", "input_field", "input_value_prefix"));
    EXPECT_EQ(textOf(at(closeEntry, "token")), "18446744073709551615");
    EXPECT_EQ(*at(closeEntry, "pane_id").asInteger(), 2);
    EXPECT_TRUE(at(closeEntry, "input_field").isNull());
    EXPECT_EQ(textOf(at(entry(paneAction(2, 9070)), "input_field")), "pane.title");
    EXPECT_EQ(textOf(at(entry(8203), "input_value_prefix")), "Alerts=");
    EXPECT_TRUE(at(entry(8203), "pane_id").isNull());
    EXPECT_EQ(textOf(at(entry(8203), "token")), "0");
    EXPECT_EQ(textOf(at(entry(8160), "input_value_prefix")), "FocusCommand=");
}

// The "menu" of the control under `action` as the reply spells it.
std::string menuText(const std::string& reply, ui::ActionId action) {
    constexpr std::string_view opening = R"({"menu":)";
    const std::size_t entry = reply.find(R"(,"action":)" + std::to_string(action) + ",");
    const std::size_t start = reply.rfind(opening, entry) + opening.size();
    return reply.substr(start, reply.find(R"(,"token":)", start) - start);
}

TEST_F(State, WritesEachMenuAsTheNativeLayerHoldsItNow) {
    const ui::ActionId first = 8203;
    const ui::ActionId second = 8160;
    declare(first, "Record");
    declare(second, "Change shortcut");
    constexpr std::string_view zoom = R"([ {"label":"Zoom", "index":2, "scale":1.5e0} ])";
    constexpr std::string_view zoomWritten = R"([{"label":"Zoom","index":2,"scale":1.5}])";
    constexpr std::string_view chart = R"([{"label":"Chart","index":0,"checked":true}])";
    struct Read {
        std::optional<std::string_view> first, second;
        std::string_view firstWritten, secondWritten;
    };
    // One read after another: a menu that changes, one text on two controls, a text that is not
    // JSON, and a text that returns after a read without it.
    const Read reads[] = {
        {zoom, std::nullopt, zoomWritten, "null"},
        {chart, chart, chart, chart},
        {"[", zoom, "null", zoomWritten},
        {zoom, zoom, zoomWritten, zoomWritten},
    };
    auto& menus = recording_kesto::answers().menuJson;
    for (std::size_t i = 0; i < std::size(reads); ++i) {
        const Read& read = reads[i];
        for (const auto& [action, text] : {std::pair{first, read.first}, std::pair{second, read.second}}) {
            if (text) {
                menus[{ui::surface::workspace, action}] = *text;
            } else {
                menus.erase({ui::surface::workspace, action});
            }
        }
        const std::string reply = call(R"({"method":"state"})");
        EXPECT_EQ(menuText(reply, first), read.firstWritten) << "read " << i;
        EXPECT_EQ(menuText(reply, second), read.secondWritten) << "read " << i;
    }
}

TEST_F(State, ReportsTheCommandDraftAndItsHint) {
    EXPECT_THAT(call(R"({"method":"state"})"),
                testing::HasSubstr(R"("command_draft":"","command_draft_active":false,"command_hint":")"));
    app::commands::setDraft(*app, " \t");
    EXPECT_FALSE(*at(state(), "command_draft_active").asBool());
    app::commands::setDraft(*app, "MSFT");
    json::Value s = state();
    EXPECT_EQ(textOf(at(s, "command_draft")), "MSFT");
    EXPECT_TRUE(*at(s, "command_draft_active").asBool());
    EXPECT_THAT(textOf(at(s, "command_hint")), testing::HasSubstr("MSFT"));
    app::commands::setDraft(*app, std::string(4097, 'x'));
    s = state();
    EXPECT_EQ(textOf(at(s, "command_draft")), "");
    EXPECT_TRUE(*at(s, "command_draft_active").asBool());
    EXPECT_EQ(textOf(at(s, "command_hint")), "Command too long");
}

TEST_F(State, ReportsFrameTimingOnceAnIntervalArrived) {
    EXPECT_THAT(call(R"({"method":"state"})"),
                testing::HasSubstr(R"("frame_ms":null,"fps":null,"samples":0,)"));
    app->frameTiming = {.reports = 3, .lastDraw = 2.5, .averageInterval = 0.05, .sample = true};
    EXPECT_THAT(
        call(R"({"method":"state"})"),
        testing::HasSubstr(R"("last_ms":2.5,"max_ms":0,"ui_ms":0,"frame_ms":0.05,"fps":10000,"samples":3,)"));
}

TEST_F(State, ShowsTheNoticeAndTheSidebar) {
    app->status.set("Saved", false);
    app->sidebar = {.offset = 10, .content = 500, .visible = 300};
    app->ui.verticalScale = 1.2;
    const std::string text = call(R"({"method":"state"})");
    EXPECT_THAT(text, testing::HasSubstr(R"("status":"Saved","status_error":false,)"));
    EXPECT_THAT(text,
                testing::HasSubstr(
                    R"("scroll":{"offset":12,"max_offset":240,"content_height":600,"viewport_height":360,)"
                    R"("units":"points"},"rename":null})"));
}

TEST_F(State, EmbedsTheNativeStateWhenItIsJson) {
    recording_kesto::answers().uiState = R"({"owner_pane_id":1,"scale":1.5,"revision":"9"})";
    EXPECT_THAT(
        call(R"({"method":"state"})"),
        testing::HasSubstr(
            R"("native_ui":{"owner_pane_id":1,"scale":1.5,"revision":"9"},"toasts":[],"command_draft")"));
    for (const std::string_view broken : {"", "{", "{} x"}) {
        recording_kesto::answers().uiState = broken;
        EXPECT_TRUE(at(state(), "native_ui").isNull()) << broken;
    }
}

TEST(PaneData, DescribesEachPanelWithoutItsFeed) {
    app::App app;
    const std::tuple<Panel, std::string_view, std::string_view, bool> cases[] = {
        {Panel::chart, "unavailable", "Loading market history\u2026", false},
        {Panel::markets, "hyperliquid", "Testnet crypto venue \u00B7 virtual collateral", false},
        {Panel::search, "Hyperliquid contract catalog",
         "Explicit venue contracts; research identities are retained separately.", true},
        {Panel::settings, "local", "Local preferences and workspace settings.", false},
        {Panel::help, "local", "Commands and keyboard shortcuts.", false},
        {Panel::congress, "Congress disclosures", "", true},
        {Panel::news, "unavailable", "No monitor response loaded.", true},
        {Panel::book, "unavailable", "No order book pane selected.", false},
        {Panel::heatmap, "hyperliquid_public_ws", "Live public observations.", false},
        {Panel::volatility, "hyperliquid", "Testnet option tickers; freshness is reported per cell.", false},
    };
    for (const auto& [panel, source, detail, ready] : cases) {
        app.panes.bound.panel = panel;
        const app::rpc::PaneDataInfo info = app::rpc::panelDataInfo(app);
        EXPECT_EQ(info.source, source) << static_cast<int>(panel);
        EXPECT_EQ(info.detail, detail) << static_cast<int>(panel);
        EXPECT_EQ(info.ready, ready) << static_cast<int>(panel);
    }
    EXPECT_EQ(app::rpc::paneContentSummary(app::rpc::panelDataInfo(app)),
              "Testnet option tickers; freshness is reported per cell.");
    app.panes.bound.panel = Panel::settings;
    EXPECT_EQ(app::rpc::paneContentSummary(app::rpc::panelDataInfo(app)),
              "Local preferences and workspace settings.");
}

TEST(PaneData, NamesTheSourcesOfWatchlists) {
    using market::data_source::Source;
    app::App app;
    app.panes.bound.panel = Panel::watchlist;
    std::vector<std::uint64_t> all(app.watchlist.items());
    ASSERT_TRUE(app.watchlist.removeBatch(all, app.registry.count()));
    EXPECT_EQ(app::rpc::panelDataInfo(app).source, "unavailable");

    // A sampled security and a streamed one make a mixed watchlist.
    const std::uint64_t two[] = {0, 1};
    ASSERT_TRUE(app.watchlist.appendBatch(two, app.registry.count()));
    app.securitySlots.at(0)->bars = {{.time = 1, .open = 1, .high = 1, .low = 1, .close = 1}};
    app.securitySlots.at(0)->source = Source::sample;
    app.securitySlots.at(1)->streamed = app.securitySlots.at(1)->live = true;
    app.securitySlots.at(1)->sourceOverride = Source::hyperliquid;
    app::rpc::PaneDataInfo info = app::rpc::panelDataInfo(app);
    EXPECT_EQ(info.source, "mixed");
    EXPECT_TRUE(info.simulated);
    EXPECT_EQ(app::rpc::paneContentSummary(info),
              "Source: mixed. Streaming perpetual mark prices and rolling 24h references. Simulated values.");

    info.detail = std::string(1024, 'x');
    EXPECT_EQ(app::rpc::paneContentSummary(info), app::rpc::summaryUnavailable);
}

// The volatility row reads the venue, its option list and its stream as they are now.
TEST(PaneData, VolatilityFollowsTheVenueItsOptionsAndItsStream) {
    namespace crypto = app::crypto::crypto;
    app::App app;
    app.panes.bound.panel = Panel::volatility;
    crypto::Controller& c = app.crypto;
    c = crypto::Controller{};
    const auto option = [](std::string_view name, bool isOption) {
        trading::crypto_model::Market m;
        EXPECT_TRUE(m.name.set(name));
        m.option = isOption;
        m.active = true;
        return m;
    };
    const std::string_view testnet = "Testnet option tickers; freshness is reported per cell.";
    const std::string_view live = "Live option tickers; freshness is reported per cell.";

    c.venue = crypto::Venue::derive;
    c.market_data.markets = {option("ETH-PERP", false)};
    app::rpc::PaneDataInfo info = app::rpc::panelDataInfo(app);
    EXPECT_EQ(info.source, "derive");
    EXPECT_FALSE(info.ready) << "no option cells yet";
    EXPECT_EQ(app::rpc::paneContentSummary(info), testnet);

    c.market_data.markets.push_back(option("ETH-20260130-3000-C", true));
    c.network = crypto::VenueNetwork::live;
    info = app::rpc::panelDataInfo(app);
    EXPECT_TRUE(info.ready);
    EXPECT_FALSE(info.fresh) << "the venue stream is not connected";
    EXPECT_EQ(app::rpc::paneContentSummary(info), "Source: derive. " + std::string{live});

    c.stream.connected = true;
    EXPECT_TRUE(app::rpc::panelDataInfo(app).fresh);
    app.session.offline = true;
    EXPECT_FALSE(app::rpc::panelDataInfo(app).fresh);
    app.session.offline = false;

    // The grid is Derive's alone: the other venue lists the same options but draws none.
    c.venue = crypto::Venue::hyperliquid;
    info = app::rpc::panelDataInfo(app);
    EXPECT_EQ(info.source, "hyperliquid");
    EXPECT_FALSE(info.ready);
    EXPECT_FALSE(info.fresh);
    c = crypto::Controller{};
}

class OfflineChart : public RpcApp {
protected:
    void SetUp() override {
        app_test::AppTest::SetUp();
        ASSERT_TRUE(start({.offline = true}));
        app::exports::install(app.get());
    }
};

TEST_F(OfflineChart, ReportsSampleHistoryAndItsStudies) {
    drawWorkspace();
    const json::Value s = reply(R"({"method":"state"})");
    EXPECT_EQ(textOf(at(s, "source")), "sample");
    EXPECT_TRUE(*at(s, "simulated").asBool());
    EXPECT_FALSE(*at(s, "loading").asBool());
    const json::Value& chart = at(s, "chart");
    EXPECT_EQ(textOf(at(chart, "type")), "candles");
    EXPECT_GT(*at(chart, "total").asInteger(), 0);
    EXPECT_EQ(app::rpc::paneContentSummary(app::rpc::panelDataInfo(*app)),
              "Source: sample.  Simulated values.");

    const json::Value studied =
        reply(R"({"method":"set_field","field":"chart.studies","value":"SMA 20; RSI 14"})");
    EXPECT_EQ(*at(at(at(studied, "chart"), "studies"), "len").asInteger(), 2);
    EXPECT_EQ(error(R"({"method":"set_field","field":"chart.studies","value":"NOPE 3"})"), "UnknownStudy");
    EXPECT_EQ(*at(at(at(reply(R"({"method":"state"})"), "chart"), "studies"), "len").asInteger(), 2);
}

} // namespace

namespace {

// Offline, each kind of pane names what it shows: the news monitor is offline, the curve shows its
// built-in sample, the venue panes name the venue, and a book or tape is not loading.
TEST_F(OfflineChart, EachPaneKindReadsItsOwnSource) {
    const struct {
        std::string_view command, panel, source;
        bool simulated;
    } cases[] = {
        {"NEW NEWS", "news", "Offline", false},           {"NEW GC", "curve", "Sample", true},
        {"NEW OPTIONS", "options", "hyperliquid", false}, {"BTCUSD BOOK", "book", "hyperliquid", false},
        {"BTCUSD TAPE", "tape", "hyperliquid", false},
    };
    for (const auto& k : cases) {
        ASSERT_TRUE(app::commands::execute(*app, k.command)) << k.command;
        drawWorkspace();
        const json::Value s = reply(R"({"method":"state"})");
        EXPECT_EQ(textOf(at(s, "panel")), k.panel) << k.command;
        EXPECT_EQ(textOf(at(s, "source")), k.source) << k.command;
        EXPECT_EQ(*at(s, "simulated").asBool(), k.simulated) << k.command;
        EXPECT_FALSE(*at(s, "loading").asBool()) << k.command << " offline";
    }
}

} // namespace
