// Command texts and what they do to the workspace, the settings and the watchlist; the words read
// before parsing; the command bar's entry points.
#include "app/app_fixture.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/commands/commands.hpp"
#include "app/commands/table.hpp"
#include "app/crypto/crypto.hpp"
#include "app/disclosures/panes.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/exports.hpp"
#include "app/window/sidebar.hpp"
#include "boundary/qiv.h"
#include "support/temp_dir.hpp"

#include "workspace/support.hpp"

#include <gmock/gmock.h>

#include <map>
#include <string>

namespace {

using app_test::RunningApp;
using base::Error;
using recording_kesto::Kind;
using workspace::DockZone;
using workspace::PaneKind;
using workspace_test::FailsWith;
using workspace_test::shape;
namespace commands = app::commands;
namespace pane_actions = app::pane_actions;

class Commands : public RunningApp {
protected:
    void SetUp() override {
        RunningApp::SetUp();
        first = recording_kesto::calls().size();
    }

    base::Result<void> run(std::string_view text) { return commands::execute(*app, text); }
    const workspace::Pane& focused() { return *ws().focusedPane(); }
    // The calls of a kind since the test began.
    std::vector<recording_kesto::Call> since(Kind kind) const {
        std::vector<recording_kesto::Call> out;
        const auto& all = recording_kesto::calls();
        for (std::size_t i = first; i < all.size(); ++i)
            if (all[i].kind == kind) out.push_back(all[i]);
        return out;
    }
    std::vector<std::string> history() const {
        std::vector<std::string> texts;
        for (const auto& call : since(Kind::historyRecord)) texts.push_back(call.text);
        return texts;
    }
    // Three panes side by side: charts 1 and 2, and a news pane 3, which has the focus.
    void threePanes() {
        ASSERT_TRUE(pane_actions::addDockedPane(*app, PaneKind::chart, "MSFT", DockZone::right));
        ASSERT_TRUE(pane_actions::addDockedPane(*app, PaneKind::news, "BTCUSD", DockZone::right));
    }

    std::size_t first = 0;
};

TEST_F(Commands, RefuseBadTextsWithTheirNames) {
    threePanes();
    const std::pair<std::string_view, Error> cases[] = {
        {"<GO>", Error::EmptyCommand},
        {"BTCUSD BUY", Error::UseCryptoPortWalletsOrModeTestnet},
        {"TICKET", Error::UseCryptoPortWalletsOrModeTestnet},
        {"MODE", Error::NetworkRequired},
        {"MODE REAL", Error::InvalidNetwork},
        {"DEMO", Error::UseModeTestnet},
        {"ORD CANCEL", Error::OrderIdRequired},
        {"ORD CANCEL x1", Error::InvalidOrderId},
        {"RANGE 2D", Error::InvalidRange},
        {"LINK pink", Error::InvalidLink},
        {"THEME neon", Error::ChooseDarkOrLight},
        {"NEW NOPE", Error::UnknownPanel},
        {"DOCK 2", Error::MissingTarget},
        {"DOCK 2 1", Error::MissingDockZone},
        {"DOCK x 1 left", Error::InvalidCharacter},
        {"DOCK 2 1 middle", Error::InvalidDockZone},
        {"DOCK 2 1 middle x", Error::UnexpectedArgument}, // the extra word is found before the zone
        {"RESIZE", Error::MissingNode},
        {"RESIZE 0", Error::MissingRatio},
        {"RESIZE 0 half", Error::InvalidCharacter},
        {"RESIZE 3 0.5", Error::InvalidSplit}, // a group, not a split
        {"RESIZE 9 0.5", Error::InvalidSplit},
        {"RESIZE 0 0.95", Error::InvalidRatio},
        {"RESIZE 0 0.5 x", Error::InvalidRatio},
        {"FOCUS 99", Error::UnknownPane},
        {"FOCUS one", Error::InvalidCharacter},
    };
    for (const auto& [text, error] : cases) EXPECT_THAT(run(text), FailsWith(error)) << text;
    EXPECT_THAT(run("SEARCH " + std::string(192, 'q')), FailsWith(Error::QueryTooLong));
    EXPECT_TRUE(history().empty()) << "failed commands are not recorded";
}

TEST_F(Commands, CryptoWordsOpenTheCryptoPaneWithoutBeingRecorded) {
    const std::pair<std::string_view, commands::CryptoView> cases[] = {
        {"BUY BTC 0.5", commands::CryptoView::summary},    {"pos", commands::CryptoView::positions},
        {"POS CANCEL 5", commands::CryptoView::positions}, // only orders can be cancelled
        {"ORDERS", commands::CryptoView::orders},          {"ACTV", commands::CryptoView::activity},
        {"CRYPTO MARKETS", commands::CryptoView::markets}, {"OPTIONS", commands::CryptoView::markets},
    };
    for (const auto& [text, view] : cases) {
        app->commands.cryptoView = commands::CryptoView::book;
        ASSERT_TRUE(run(text)) << text;
        EXPECT_EQ(focused().kind, PaneKind::portfolio) << text;
        EXPECT_EQ(app->commands.cryptoView, view) << text;
    }
    // A cancel goes to the order path's review, which wants an approved wallet first.
    EXPECT_THAT(run("ORD CANCEL 12"), FailsWith(Error::WalletApprovalRequired));
    EXPECT_TRUE(run("MODE paper"));
    EXPECT_TRUE(run("mode live"));
    EXPECT_EQ(ws().panes().size(), 2u) << "the crypto pane is reused";
    EXPECT_TRUE(history().empty());
}

TEST_F(Commands, ASecurityGoesToTheFocusedChartAndItsLinkGroup) {
    threePanes();
    ASSERT_TRUE(run("FOCUS 1"));
    ASSERT_TRUE(run("LINK red"));
    ASSERT_TRUE(run("FOCUS 2"));
    ASSERT_TRUE(run("LINK Red"));
    ASSERT_TRUE(run("NVDA <GO>"));
    EXPECT_EQ(ws().pane(1)->symbol, "NVDA") << "linked";
    EXPECT_EQ(ws().pane(2)->symbol, "NVDA");
    EXPECT_EQ(app->registry.record(app->view.selected).key, "NVDA");
    // From a pane that is no chart the first chart takes the security.
    ASSERT_TRUE(run("LINK OFF"));
    ASSERT_TRUE(run("FOCUS 3"));
    ASSERT_TRUE(run("AAPL"));
    EXPECT_EQ(ws().focusedId(), 1u);
    EXPECT_EQ(ws().pane(1)->symbol, "AAPL");
    EXPECT_EQ(ws().pane(2)->symbol, "NVDA") << "unlinked";
    EXPECT_EQ(ws().pane(3)->symbol, "BTCUSD");
    EXPECT_EQ(history().back(), "AAPL") << "recorded as passed";
    EXPECT_THAT(history(), testing::Contains("NVDA <GO>"));
}

TEST_F(Commands, FunctionsOpenTheirPanels) {
    const std::pair<std::string_view, PaneKind> cases[] = {
        {"WL", PaneKind::watchlist}, {"GC", PaneKind::curve},        {"HELP", PaneKind::help},
        {"WEI", PaneKind::markets},  {"CONG", PaneKind::congress},   {"MHEAT", PaneKind::heatmap},
        {"RADAR", PaneKind::radar},  {"FUNDING", PaneKind::funding}, {"VOLMAP", PaneKind::volatility},
        {"SECF", PaneKind::search},  {"GP", PaneKind::chart},
    };
    for (const auto& [text, kind] : cases) {
        ASSERT_TRUE(run(text)) << text;
        EXPECT_EQ(focused().kind, kind) << text;
    }
    ASSERT_TRUE(run("SECF apple pie"));
    EXPECT_EQ(focused().query, "apple pie");
    EXPECT_EQ(ws().panes().size(), 11u) << "each panel once, beside the first chart";
}

// Each navigation row's word opens what the row opens, and the row follows the focused pane.
TEST_F(Commands, SidebarRowsShowAWordThatOpensThemAndFollowTheFocus) {
    namespace sidebar_ui = workspace::sidebar_ui;
    for (std::size_t row = 0; row < sidebar_ui::catalogSize; ++row) {
        const sidebar_ui::CatalogRow& entry = sidebar_ui::catalog[row];
        // The options monitor's own word belongs to the options pane.
        if (entry.code == "OMON") continue;
        ASSERT_TRUE(run(entry.code)) << entry.code;
        const bool window = app->settingsWindow.open;
        const PaneKind kind = focused().kind;
        const std::uint32_t selected = app::sidebar::model(*app).selectedNavigation;
        ASSERT_TRUE(run(entry.command)) << entry.command;
        EXPECT_EQ(app->settingsWindow.open, window) << entry.code;
        if (window) continue;
        EXPECT_EQ(focused().kind, kind) << entry.code;
        EXPECT_EQ(selected, row) << entry.code;
    }
    ASSERT_TRUE(run("GP"));
    EXPECT_EQ(app::sidebar::model(*app).selectedNavigation, sidebar_ui::catalogSize) << "a chart has no row";
    ASSERT_TRUE(run("BTCUSD VOL"));
    EXPECT_EQ(focused().kind, PaneKind::chart) << "VOL stays the chart's volume word";
}

// A bare split is a chart of the focused pane's security, whatever that pane shows.
TEST_F(Commands, ABareSplitChartsTheFocusedPanesSecurity) {
    ASSERT_TRUE(run("NEW TAB OB ETHUSD"));
    ASSERT_EQ(focused().kind, PaneKind::book);
    ASSERT_TRUE(run("SPLIT RIGHT"));
    EXPECT_EQ(focused().kind, PaneKind::chart);
    EXPECT_EQ(focused().symbol, "ETHUSD");
}

TEST_F(Commands, ANewPortfolioPaneStartsOnTheAccountSummary) {
    for (const std::string_view before : {"OPTIONS", "WEI", "CRYPTO MARKETS"}) {
        ASSERT_TRUE(run(before)) << before;
        ASSERT_TRUE(run("NEW TAB PORT")) << before;
        EXPECT_EQ(focused().kind, PaneKind::portfolio);
        EXPECT_EQ(app->commands.cryptoView, commands::CryptoView::summary) << before;
        EXPECT_FALSE(app->cryptoUi.optionsOnly) << before;
    }
}

// The options words and the palette's row all switch to Derive and open the markets view on the
// option list.
TEST_F(Commands, OptionWordsOpenDerivesOptionList) {
    for (const std::string_view text : {"OMON", "OPT", "CHAIN", "OMST", "BTC OMON", "OPTIONS"}) {
        app->crypto.venue = trading::order_journal::Venue::hyperliquid;
        app->cryptoUi.optionsOnly = false;
        app->commands.cryptoView = commands::CryptoView::summary;
        ASSERT_TRUE(run(text)) << text;
        EXPECT_EQ(app->crypto.venue, trading::order_journal::Venue::derive) << text;
        EXPECT_EQ(focused().kind, PaneKind::portfolio) << text;
        EXPECT_EQ(app->commands.cryptoView, commands::CryptoView::markets) << text;
        EXPECT_TRUE(app->cryptoUi.optionsOnly) << text;
    }
    EXPECT_EQ(ws().panes().size(), 2u) << "the crypto pane is reused";
}

// Every function word either changes what the user sees or fails with a named error. Each runs
// on a fresh application, after what it needs to act on.
TEST_F(Commands, EveryKeywordHasAnEffectOrANamedError) {
    using command::Function;
    struct Case {
        std::string_view args;
        std::string_view before; // a command run first, empty for none
    };
    const auto caseOf = [](Function function) -> Case {
        switch (function) {
        case Function::chart:
            return {"", "NEW WL"};
        case Function::candles:
            return {"", "LINE"};
        case Function::interval:
            return {"5m", ""};
        case Function::range:
            return {"1Y", ""};
        case Function::clear:
            return {"", "SMA 7"};
        case Function::compare:
            return {"MSFT", ""};
        case Function::escape:
            return {"", "TL"};
        case Function::news:
            return {"", "LINK red"};
        case Function::track:
        case Function::untrack:
            return {"Nancy Pelosi", ""};
        case Function::layout:
            return {"2", ""};
        case Function::newPanel:
        case Function::split:
            return {"WL", ""};
        case Function::link:
            return {"red", ""};
        case Function::theme:
            return {"LIGHT", ""};
        case Function::title:
            return {"Mine", ""};
        case Function::focus:
            return {"NEXT", "NEW WL"};
        case Function::dock:
            return {"", "POP"};
        case Function::resize:
            return {"0 0.3", "NEW WL"};
        case Function::search:
            return {"apple", ""};
        default:
            return {"", ""};
        }
    };
    const auto fingerprint = [this] {
        app::pane_actions::syncFocused(*app);
        app::chart_pane::syncDocuments(*app);
        std::string out = ws().toJson().value_or("");
        const auto& bound = app->panes.bound;
        out += " panel " + std::to_string(static_cast<int>(bound.panel));
        out += " pane " + std::to_string(bound.pane.value_or(0));
        if (const app::chart_pane::PaneChart* chart = app::chart_pane::boundChart(*app))
            out += " view " + std::to_string(chart->state.first) + " " +
                   std::to_string(chart->state.visible) + " tool " +
                   std::to_string(static_cast<int>(chart->state.pendingTool)) + " drawings " +
                   std::to_string(chart->state.drawings.size());
        out += " view " + std::to_string(static_cast<int>(app->view.interval)) + " " +
               std::to_string(app->view.range) + " " + std::to_string(app->view.sidebarVisible) +
               std::to_string(app->view.sidebarRight) + std::to_string(app->settingsWindow.open) +
               std::to_string(app->frameTiming.enabled);
        out += " prefs " + std::to_string(static_cast<int>(app->prefs.appearance.mode)) +
               std::to_string(static_cast<int>(app->prefs.appearance.density));
        out += " crypto " + std::to_string(static_cast<int>(app->commands.cryptoView)) +
               std::to_string(app->cryptoUi.optionsOnly) +
               std::to_string(static_cast<int>(app->crypto.venue));
        out += " settings " + app->panes.settingsPane.query;
        out += " congress " + std::to_string(app->congress.disclosures.running());
        out += " notice " + app->status.text;
        return out;
    };
    for (const command::Keyword& keyword : command::keywordTable()) {
        SetUp();
        const Case c = caseOf(keyword.function);
        // A chart with a view of its own and a selected drawing, for FIT and DELETE.
        if (app::chart_pane::PaneChart* chart = app::chart_pane::boundChart(*app)) {
            chart->state.first = 7;
            chart->state.drawings.push_back({.tool = chart::chart_drawings::DrawTool::horizontal});
            chart->state.selection = 0;
        }
        if (!c.before.empty()) {
            ASSERT_TRUE(run(c.before)) << c.before;
        }
        const std::string before = fingerprint();
        const std::string text =
            std::string{keyword.text} + (c.args.empty() ? "" : " ") + std::string{c.args};
        const base::Result<void> done = run(text);
        if (done) {
            EXPECT_TRUE(fingerprint() != before) << text << " answered ok and changed nothing";
        } else {
            EXPECT_NE(done.error(), Error::none) << text;
        }
        TearDown();
    }
}

TEST_F(Commands, NewAndSplitAddPanesWhereTheirWordsSay) {
    ASSERT_TRUE(run("NEW TAB WL"));
    EXPECT_EQ(shape(ws()), "[1 2*]");
    EXPECT_EQ(focused().kind, PaneKind::watchlist);
    ASSERT_TRUE(run("SPLIT DOWN OB MSFT"));
    EXPECT_EQ(shape(ws()), "col([1 2*], [3*])");
    EXPECT_EQ(focused().kind, PaneKind::book);
    EXPECT_EQ(focused().symbol, "MSFT");
    ASSERT_TRUE(run("NEW CONG AAPL"));
    EXPECT_EQ(focused().kind, PaneKind::ticker);
    EXPECT_EQ(focused().symbol, "AAPL");
    ASSERT_TRUE(run("NEW SECF apple"));
    EXPECT_EQ(focused().query, "apple");
    ASSERT_TRUE(run("SPLITH GC SPX")) << "a security without a venue contract for a panel that serves it";
    EXPECT_EQ(focused().kind, PaneKind::curve);
    EXPECT_EQ(focused().symbol, "SPX");
    ASSERT_TRUE(run("NVDA NEW"));
    EXPECT_EQ(focused().kind, PaneKind::chart);
    EXPECT_EQ(focused().symbol, "NVDA");
    EXPECT_THAT(run("NEW BOOK HELP"), FailsWith(Error::UnknownSecurity));
}

TEST_F(Commands, CloseClosesTheSettingsWindowWhileItIsShown) {
    threePanes();
    app->settingsWindow.open = true;
    ASSERT_TRUE(run("CLOSE <GO>"));
    EXPECT_FALSE(app->settingsWindow.open);
    const auto closed = since(Kind::popoutClose);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].surface, ui::surface::settingsWindow);
    EXPECT_EQ(ws().panes().size(), 3u);

    ASSERT_TRUE(run("close <GO>"));
    EXPECT_EQ(ws().panes().size(), 2u);
    EXPECT_EQ(ws().pane(3), nullptr);
}

TEST_F(Commands, EscapeEndsAWorkspaceDragFirst) {
    qiv_pointer(ui::surface::workspace, 6, 20, 12, 0, 0);
    ASSERT_TRUE(app->panes.controller.hasPressedTab());
    first = recording_kesto::calls().size();
    ASSERT_TRUE(run("ESC <GO>"));
    EXPECT_FALSE(app->panes.controller.hasPressedTab());
    const auto cursors = since(Kind::setCursor);
    ASSERT_EQ(cursors.size(), 1u);
    EXPECT_EQ(cursors[0].surface, ui::surface::workspace);
    EXPECT_EQ(cursors[0].value, 0);
    EXPECT_TRUE(history().empty());
}

TEST_F(Commands, WorkspaceCommandsArrangeThePanes) {
    threePanes();
    ASSERT_TRUE(run("LINK Purple"));
    EXPECT_EQ(focused().link, workspace::LinkGroup::purple);
    ASSERT_TRUE(run("TITLE Rates desk"));
    EXPECT_EQ(focused().title, "Rates desk");
    ASSERT_TRUE(run("FOCUS NEXT"));
    EXPECT_EQ(ws().focusedId(), 1u) << "cyclic";
    ASSERT_TRUE(run("FOCUS PREV"));
    EXPECT_EQ(ws().focusedId(), 3u);
    ASSERT_TRUE(run("DOCK 3 1 center"));
    EXPECT_EQ(shape(ws()), "row([1 3*], [2*])");
    ASSERT_TRUE(run("RESIZE 0 0.9"));
    EXPECT_DOUBLE_EQ(ws().tree().split(0)->ratio, 0.9);
    ASSERT_TRUE(run("POP"));
    EXPECT_TRUE(focused().floating);
    ASSERT_TRUE(run("DOCK"));
    EXPECT_FALSE(focused().floating);
}

// Online, a grid's new charts take the watched securities the venue lists a market of: SPY, watched
// but without one, would show no bars.
TEST_F(Commands, AGridTakesTheWatchedSecuritiesWithVenueMarkets) {
    ASSERT_EQ(app->registry.record(app->watchlist.items()[3]).key, "SPY");
    ASSERT_TRUE(run("LAYOUT 4"));
    ASSERT_EQ(ws().panes().size(), 4u);
    for (const workspace::Pane& pane : ws().panes()) {
        const std::optional<std::size_t> security = app->registry.find(pane.symbol);
        ASSERT_TRUE(security) << pane.symbol;
        EXPECT_TRUE(app->registry.record(*security).contract) << pane.symbol;
    }
}

TEST_F(Commands, RangeWordsSetThePresetAndItsInterval) {
    ASSERT_TRUE(run("RANGE 1d"));
    EXPECT_EQ(ws().pane(1)->range, 0);
    EXPECT_EQ(ws().pane(1)->interval, workspace::Timeframe::m1);
    ASSERT_TRUE(run("RANGE ytd"));
    EXPECT_EQ(ws().pane(1)->range, 5);
    EXPECT_EQ(ws().pane(1)->interval, workspace::Timeframe::d1);
}

TEST_F(Commands, WatchlistEditsSayWhenNothingChanged) {
    ASSERT_TRUE(run("WATCH ADD AAPL"));
    EXPECT_EQ(app->status.text, "Watchlist unchanged");
    EXPECT_FALSE(app->status.isError);
    ASSERT_TRUE(run("WATCH DEL AAPL, MSFT"));
    EXPECT_EQ(app->watchlist.items().front(), 2u);
    EXPECT_TRUE(app->status.text.empty());
    ASSERT_TRUE(run("WATCH ADD MSFT"));
    EXPECT_EQ(app->watchlist.items().back(), 1u);
}

TEST_F(Commands, ThemeAndSidebarWords) {
    ASSERT_TRUE(run("THEME LIGHT"));
    EXPECT_FALSE(app->ui.palette.dark);
    EXPECT_EQ(app->prefs.appearance.mode, settings::ThemeMode::light);
    EXPECT_EQ(since(Kind::setTheme).back().value, 0);
    ASSERT_TRUE(run("THEME NEXT"));
    EXPECT_TRUE(app->ui.palette.dark);
    ASSERT_TRUE(run("THEME compact"));
    EXPECT_EQ(app->prefs.appearance.density, settings::Density::compact);
    EXPECT_DOUBLE_EQ(app->ui.verticalScale, 0.82);

    const std::tuple<std::string_view, bool, bool> sidebar[] = {
        // word, then shown, on the right
        {"SIDEBAR HIDE", false, false}, {"SIDEBAR", true, false},      {"SIDEBAR SWAP", true, true},
        {"SIDEBAR LEFT", true, false},  {"SIDEBAR RIGHT", true, true}, {"SIDEBAR SHOW", true, true},
    };
    for (const auto& [text, shown, right] : sidebar) {
        ASSERT_TRUE(run(text)) << text;
        EXPECT_EQ(app->view.sidebarVisible, shown) << text;
        EXPECT_EQ(app->view.sidebarRight, right) << text;
    }
}

TEST_F(Commands, TimingSwitchesTheFrameClock) {
    app->frameTiming.reports = 7;
    ASSERT_TRUE(run("TIMING"));
    EXPECT_TRUE(app->frameTiming.enabled);
    EXPECT_EQ(app->frameTiming.reports, 0u);
    ASSERT_TRUE(run("TIMING"));
    EXPECT_FALSE(app->frameTiming.enabled);
    const auto switched = since(Kind::setFrameTiming);
    ASSERT_EQ(switched.size(), 2u);
    EXPECT_EQ(switched[0].value, 1);
    EXPECT_EQ(switched[1].value, 0);
}

TEST_F(Commands, ACommandLeavingAFailedCongressViewBoundFails) {
    ASSERT_TRUE(run("CONG"));
    ASSERT_EQ(app->panes.bound.panel, pane_actions::BoundPanel::congress);
    const std::size_t recorded = since(Kind::historyRecord).size();
    app::congress_ui::live(*app).failure = "Disclosure database is locked";
    EXPECT_THAT(run("LINK red"), FailsWith(Error::CongressUnavailable));
    EXPECT_EQ(app->status.text, "Disclosure database is locked");
    EXPECT_TRUE(app->status.isError);
    EXPECT_EQ(since(Kind::historyRecord).size(), recorded) << "a failed command is not recorded";
    // The command bar keeps the readable cause.
    qiv_search("LINK blue", 9);
    EXPECT_EQ(app->status.text, "Disclosure database is locked");
    EXPECT_TRUE(app->status.isError);
}

TEST(NextPane, StepsThroughThePaneListCyclically) {
    // Three panes in list order 4, 2, 7; the focus is given per case.
    const auto workspace = [](std::string_view focused) {
        return workspace::Workspace::fromJson(
                   std::string{R"({"version":1,"next_pane_id":8,"root":0,)"} +
                   R"("nodes":[{"kind":"tabs","panes":[4,2,7],"active":0}],)" +
                   R"("panes":[{"id":4,"kind":"chart"},{"id":2,"kind":"book"},{"id":7,"kind":"chart"}])" +
                   std::string{focused} + "}")
            .value();
    };
    struct Case {
        std::string_view focused;
        workspace::PaneId forward, backward;
    };
    const Case cases[] = {
        {R"(,"focused":7)", 4, 2}, {R"(,"focused":4)", 2, 7}, {"", 2, 7}, // counted from the first pane
    };
    for (const Case& c : cases) {
        const workspace::Workspace ws = workspace(c.focused);
        EXPECT_EQ(commands::table::nextPane(ws, false), c.forward) << c.focused;
        EXPECT_EQ(commands::table::nextPane(ws, true), c.backward) << c.focused;
    }
    EXPECT_EQ(commands::table::nextPane(workspace::Workspace{"Empty"}, false), std::nullopt);
}

TEST_F(Commands, TheCommandBarRunsTrimmedLinesAndSaysWhyOneFailed) {
    qiv_search("  WL\t\n", 6);
    EXPECT_EQ(focused().kind, PaneKind::watchlist);
    EXPECT_TRUE(app->status.text.empty());
    const std::string tooLong(4097, 'A');
    qiv_search(tooLong.data(), tooLong.size());
    EXPECT_EQ(app->status.text, "Command too long");
    EXPECT_TRUE(app->status.isError);
    qiv_search("RANGE 2D", 8);
    EXPECT_EQ(app->status.text, "InvalidRange");
    // A later command that succeeds takes an earlier failure off the strip, a crypto word too.
    for (const std::string_view later : {"PORT", "ORDERS", "RSI"}) {
        qiv_search("RANGE 2D", 8);
        ASSERT_TRUE(app->status.isError);
        qiv_search(later.data(), later.size());
        EXPECT_TRUE(app->status.text.empty()) << later;
        EXPECT_FALSE(app->status.isError) << later;
    }

    const std::size_t redraws = since(Kind::redraw).size();
    qiv_command_draft("AAPL", 4);
    qiv_command_draft("AAPL", 4);
    EXPECT_EQ(since(Kind::redraw).size(), redraws + 1) << "an unchanged draft asks for nothing";
    EXPECT_THAT(std::string{qiv_command_hint()}, testing::HasSubstr("AAPL"));
    EXPECT_THAT(std::string{qiv_suggestions("NVD", 3)}, testing::HasSubstr(R"("name":"NVIDIA Corp")"));
    EXPECT_EQ(qiv_command_opens_ticket("SELL ETH", 8), 1);
    EXPECT_EQ(qiv_command_opens_ticket("AAPL", 4), 0);
}

class LayoutCommands : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        const char* home = std::getenv("HOME");
        savedHome = home ? std::optional<std::string>{home} : std::nullopt;
        ::setenv("HOME", outside.path().c_str(), 1);
    }
    void TearDown() override {
        savedHome ? ::setenv("HOME", savedHome->c_str(), 1) : ::unsetenv("HOME");
        Commands::TearDown();
    }
    static bool stored(std::string_view name) {
        return std::filesystem::exists(dataFile("layouts") / (std::string{name} + ".json"));
    }
    // The stored layouts' files and their contents.
    static std::map<std::string, std::string> layoutFiles() {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dataFile("layouts")))
            files[entry.path().filename().string()] = contents(entry.path());
        return files;
    }

    test_support::TempDir outside;
    std::optional<std::string> savedHome;
};

TEST_F(LayoutCommands, SaveSwitchAndEditStoredLayouts) {
    ASSERT_TRUE(run("LAYOUT SAVEAS Desk"));
    EXPECT_TRUE(stored("Desk"));
    ASSERT_TRUE(run("LAYOUT NEW Rates"));
    EXPECT_EQ(ws().name(), "Rates");
    EXPECT_THAT(run("LAYOUT NEW rates"), FailsWith(Error::AlreadyExists));
    ASSERT_TRUE(run("LAYOUT Desk"));
    EXPECT_EQ(ws().name(), "Desk");
    ASSERT_TRUE(run("LAYOUT SLOT 2")); // Desk, Rates
    EXPECT_EQ(ws().name(), "Rates");
    EXPECT_THAT(run("LAYOUT SLOT 3"), FailsWith(Error::NotFound));
    EXPECT_THAT(run("LAYOUT SLOT 10"), FailsWith(Error::InvalidInput));
    ASSERT_TRUE(run("LAYOUT DUP"));
    EXPECT_TRUE(stored("Rates copy"));
    ASSERT_TRUE(run("LAYOUT RENAME Curves"));
    EXPECT_EQ(ws().name(), "Curves");
    EXPECT_FALSE(stored("Rates"));
    ASSERT_TRUE(run("LAYOUT DEL Desk"));
    EXPECT_FALSE(stored("Desk"));
    ASSERT_TRUE(run("LAYOUT THEME ON"));
    EXPECT_EQ(ws().theme(), workspace::Theme::dark);
    ASSERT_TRUE(run("LAYOUT THEME OFF"));
    EXPECT_EQ(ws().theme(), std::nullopt);
    ASSERT_TRUE(run("LAYOUT 2"));
    EXPECT_EQ(ws().preset(), workspace::Preset::two);
    EXPECT_THAT(run("LAYOUT Nowhere"), FailsWith(Error::NotFound));
    EXPECT_THAT(run("LAYOUT"), FailsWith(Error::MissingArgument));
}

TEST_F(LayoutCommands, ExportAndImportReplaceNothingTheUserDidNotConfirm) {
    ASSERT_TRUE(run("LAYOUT EXPORT ~/desk.json"));
    ASSERT_TRUE(std::filesystem::exists(outside / "desk.json"));
    EXPECT_THAT(run("LAYOUT EXPORT " + (outside / "desk.json").string()), FailsWith(Error::AlreadyExists));
    EXPECT_THAT(run("LAYOUT EXPORT desk.json"), FailsWith(Error::InvalidPath));
    // The save panel asks before it lets an existing file be chosen.
    recording_kesto::answers().chosenFile = (outside / "desk.json").string();
    writeFile(outside / "desk.json", "old");
    ASSERT_TRUE(run("LAYOUT EXPORT"));
    EXPECT_NE(contents(outside / "desk.json"), "old");

    ASSERT_TRUE(run("LAYOUT IMPORT ~/desk.json"));
    EXPECT_TRUE(stored("desk"));
    EXPECT_THAT(run("LAYOUT IMPORT ~/desk.json"), FailsWith(Error::AlreadyExists));
    recording_kesto::answers().chosenFile.reset();
    const auto before = layoutFiles();
    const std::string current = ws().name();
    const std::size_t panels = since(Kind::chooseFile).size();
    EXPECT_TRUE(run("LAYOUT IMPORT"));
    EXPECT_EQ(since(Kind::chooseFile).size(), panels + 1) << "the open panel was shown";
    EXPECT_EQ(layoutFiles(), before) << "a cancelled panel imports nothing";
    EXPECT_EQ(ws().name(), current);

    ASSERT_TRUE(run("LAYOUT FOLDER"));
    EXPECT_EQ(since(Kind::openFolder).back().text, dataFile("layouts").string());
}

} // namespace
