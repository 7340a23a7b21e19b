// The agent methods that change what the user sees: the dispatcher's rules, `action` with its
// ControlToken, `pointer` and `set_field`.
#include "app/agent/arguments.hpp"
#include "app/agent/controls.hpp"
#include "app/agent/fields.hpp"
#include "app/agent/pointer.hpp"
#include "app/commands/commands.hpp"
#include "app/crypto/crypto.hpp"
#include "app/crypto/panes/market_views_draw.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/input/text_input.hpp"
#include "app/markets/live_markets.hpp"
#include "app/rpc_fixture.hpp"
#include "app/shell/render.hpp"

#include <gmock/gmock.h>

#include <string>

namespace {

using recording_kesto::Kind;
using rpc_test::paneAction;
using rpc_test::RpcApp;
using workspace::DockZone;
namespace pane_actions = app::pane_actions;

std::string with(std::string_view request, std::string_view members) {
    std::string text{request};
    text.insert(text.size() - 1, members);
    return text;
}

class Dispatch : public RpcApp {};

TEST_F(Dispatch, NamesAreExact) {
    for (const std::string_view name : {"State", "STATE", "state ", "command_", "UI"})
        EXPECT_EQ(call(R"({"method":")" + std::string{name} + R"("})"), failure("UnknownMethod")) << name;
    EXPECT_EQ(error(R"({"method":"state"})"), "");
    EXPECT_FALSE(app->rpc.agentRequest);
}

TEST_F(Dispatch, CommitsTypedTextOnlyBeforeTheMethodsThatAct) {
    const std::pair<std::string_view, bool> cases[] = {
        {R"({"method":"state"})", false},
        {R"({"method":"workspace"})", false},
        {R"({"method":"watchlist"})", false},
        {R"({"method":"pointer","kind":"move","x":1,"y":1})", false},
        {R"({"method":"set_field","field":"nothing","value":""})", true},
        {R"({"method":"command","command":""})", true},
        {R"({"method":"action","action":1})", true},
        {R"({"method":"crypto","operation":"state"})", false},
        {R"({"method":"prepare_trade"})", false},
        {R"({"method":"flow_cursor","operation":"state"})", false},
        {R"({"method":"nothing"})", false},
    };
    for (const auto& [request, commits] : cases) {
        const std::size_t before = recording_kesto::calls().size();
        call(request);
        EXPECT_EQ(callsSince(before, Kind::commitInputs).empty(), !commits) << request;
    }
}

TEST_F(Dispatch, LeavesTheFocusedPaneBound) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_TRUE(pane_actions::focusPane(*app, 1));
    // A named pane is bound while the method reads it; a failing field leaves it after binding it.
    EXPECT_EQ(error(R"({"method":"set_field","field":"nothing","value":"","pane_id":2})"), "UnknownField");
    EXPECT_EQ(app->panes.bound.pane, 2u) << "set_field focuses the pane it names";
    ASSERT_TRUE(pane_actions::focusPane(*app, 1));
    EXPECT_EQ(error(R"({"method":"pointer","kind":"move","x":1,"y":1,"pane_id":2})"), "");
    EXPECT_EQ(ws().focusedId(), 1u);
    EXPECT_EQ(app->panes.bound.pane, 1u);

    // The venue and research methods bind nothing, so they leave whatever is bound as it is.
    for (const std::string_view request :
         {R"({"method":"execution_preview"})", R"({"method":"crypto","operation":"state"})",
          R"({"method":"live_view","pane_id":2})", R"({"method":"order_flow","pane_id":2})",
          R"({"method":"flow_cursor","operation":"state","pane_id":2})", R"({"method":"data"})"}) {
        pane_actions::bindPane(*app, *ws().pane(2));
        call(request);
        EXPECT_EQ(app->panes.bound.pane, 2u) << request;
    }
    call(R"({"method":"state"})");
    EXPECT_EQ(app->panes.bound.pane, 1u);
}

class Command : public RpcApp {};

TEST_F(Command, RunsTheTextAsTheCommandBarDoes) {
    const std::string longest(4096, ' ');
    const std::pair<std::string, std::string_view> cases[] = {
        {R"({"method":"command"})", "MissingArgument"},
        {R"({"method":"command","command":1})", "ExpectedString"},
        {R"({"method":"command","command":""})", "InvalidCommandLength"},
        {R"({"method":"command","command":")" + longest + R"(x"})", "InvalidCommandLength"},
    };
    for (const auto& [request, name] : cases) EXPECT_EQ(error(request), name) << request.substr(0, 60);
    EXPECT_NE(error(R"({"method":"command","command":")" + longest + R"("})"), "InvalidCommandLength");

    const std::string refused = error(R"({"method":"command","command":"NO SUCH THING AT ALL"})");
    EXPECT_NE(refused, "");
    EXPECT_EQ(app->status.text, refused);
    EXPECT_TRUE(app->status.isError);

    const json::Value answer = reply(R"({"method":"command","command":"MSFT"})");
    EXPECT_TRUE(answer.find("controls")) << "the state reply";
    EXPECT_EQ(*answer.find("symbol")->asString(), "MSFT");
    EXPECT_EQ(ws().focusedPane()->symbol, "MSFT");
}

class PaneResolution : public RpcApp {};

TEST_F(PaneResolution, BindsTheNamedPane) {
    using app::rpc::Focus;
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_TRUE(pane_actions::focusPane(*app, 1));
    const std::pair<std::string_view, base::Error> failures[] = {
        {R"({"pane_id":2.5})", base::Error::InvalidPaneId},
        {R"({"pane_id":0})", base::Error::InvalidPaneId},
        {R"({"pane_id":-1})", base::Error::InvalidPaneId},
        {R"({"pane_id":130002})", base::Error::InvalidPaneId},
        {R"({"pane_id":"2"})", base::Error::ExpectedNumber},
        {R"({"pane_id":130001})", base::Error::UnknownPane},
        {R"({"pane_id":3})", base::Error::UnknownPane},
    };
    for (const auto& [text, error] : failures)
        EXPECT_EQ(app::rpc::rpcPane(*app, *json::parse(text), Focus::move), base::fail(error)) << text;

    ASSERT_TRUE(app::rpc::rpcPane(*app, *json::parse(R"({"pane_id":2.0})"), Focus::keep));
    EXPECT_EQ(app->panes.bound.pane, 2u);
    EXPECT_EQ(ws().focusedId(), 1u);
    ASSERT_TRUE(app::rpc::rpcPane(*app, *json::parse("{}"), Focus::move));
    EXPECT_EQ(app->panes.bound.pane, 1u);
    ASSERT_TRUE(app::rpc::rpcPane(*app, *json::parse(R"({"pane_id":2})"), Focus::move));
    EXPECT_EQ(ws().focusedId(), 2u);

    app->settingsWindow.open = true;
    ASSERT_TRUE(app::rpc::rpcPane(*app, *json::parse(R"({"pane_id":130001})"), Focus::move));
    EXPECT_TRUE(app->settingsWindow.focused);
    EXPECT_EQ(app->panes.bound.panel, pane_actions::BoundPanel::settings);
}

class SetField : public RpcApp {};

TEST_F(SetField, RefusesBadRequestsBeforeAnySetter) {
    const std::string longValue(app::rpc::maxFieldValueBytes + 1, 'x');
    const std::pair<std::string, std::string_view> cases[] = {
        {R"({"method":"set_field","value":"x"})", "MissingArgument"},
        {R"({"method":"set_field","field":7,"value":"x"})", "ExpectedString"},
        {R"({"method":"set_field","field":"pane.title"})", "MissingArgument"},
        {R"({"method":"set_field","field":"layout.sidebar_name","value":"x","pane_id":3})",
         "UnexpectedPaneId"},
        {R"({"method":"set_field","field":"pane.title","value":"x","pane_id":7.5})", "InvalidPaneId"},
        {R"({"method":"set_field","field":"pane.title","value":"x","pane_id":9})", "UnknownPane"},
        {R"({"method":"set_field","field":"no.such","value":")" + longValue + R"("})", "ValueTooLong"},
        {R"({"method":"set_field","field":"ticket.size","value":"1"})", "BrokerageRetiredUseCrypto"},
        {R"({"method":"set_field","field":"trading.qty","value":"1"})", "BrokerageRetiredUseCrypto"},
        {R"({"method":"set_field","field":"demo.reset","value":""})", "BrokerageRetiredUseCrypto"},
        {R"({"method":"set_field","field":"no.such","value":"x"})", "UnknownField"},
    };
    for (const auto& [request, name] : cases) EXPECT_EQ(error(request), name) << request.substr(0, 80);
    EXPECT_EQ(ws().pane(1)->title, "");
}

TEST_F(SetField, NeedsTheFieldsPanelBound) {
    // The default workspace shows one chart.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"congress.query", "CongressNotVisible"},
        {"news.filter", "WrongPanel"},
        {"security.query", "SearchNotVisible"},
        {"settings.font_scale", "SettingsNotVisible"},
    };
    for (const auto& [field, name] : cases)
        EXPECT_EQ(error(R"({"method":"set_field","field":")" + std::string{field} + R"(","value":"1"})"),
                  name)
            << field;

    ASSERT_TRUE(pane_actions::openPanel(*app, pane_actions::BoundPanel::watchlist));
    EXPECT_EQ(error(R"({"method":"set_field","field":"chart.studies","value":"SMA 20"})"), "ChartNotVisible");
    ASSERT_TRUE(pane_actions::openPanel(*app, pane_actions::BoundPanel::news));
    EXPECT_EQ(error(R"({"method":"set_field","field":"news.filter","value":"oil"})"), "");
    EXPECT_EQ(error(R"({"method":"set_field","field":"news.filter","value":"a\u0000b"})"),
              "InvalidNewsFilter");
}

TEST_F(SetField, SetsTheLivePanesSettingsOnTheFocusedPane) {
    const auto set = [&](std::string_view field, std::string_view value) {
        return error(R"({"method":"set_field","field":")" + std::string{field} + R"(","value":")" +
                     std::string{value} + R"("})");
    };
    // The default workspace focuses its chart.
    const std::pair<std::pair<std::string_view, std::string_view>, std::string_view> onChart[] = {
        {{"chart.footprint", "yes"}, "InvalidBoolean"},
        {{"radar.spread_bps", "5"}, "LiveMarketPaneRequired"},
        {{"live.query", "BTC"}, "LiveMarketPaneRequired"},
        {{"volatility.basis", "bid"}, "VolatilityPaneRequired"},
        {{"chart.footprint", "true"}, ""},
    };
    for (const auto& [field, name] : onChart) EXPECT_EQ(set(field.first, field.second), name) << field.first;
    const json::Value chart = *reply(R"({"method":"state"})").find("chart");
    EXPECT_TRUE(*chart.find("footprint")->asBool());

    ASSERT_TRUE(pane_actions::openPanel(*app, pane_actions::BoundPanel::watchlist));
    EXPECT_EQ(set("chart.footprint", "false"), "ChartNotVisible");

    ASSERT_TRUE(pane_actions::openPanel(*app, pane_actions::BoundPanel::radar));
    const std::pair<std::pair<std::string_view, std::string_view>, std::string_view> onRadar[] = {
        {{"radar.spread_bps", "x"}, "InvalidThreshold"},
        {{"radar.no_such", "1"}, "UnknownField"},
        {{"live.query", "ETH"}, ""},
    };
    for (const auto& [field, name] : onRadar) EXPECT_EQ(set(field.first, field.second), name) << field.first;
    EXPECT_EQ(ws().pane(*ws().focusedId())->query, "ETH");

    ASSERT_TRUE(pane_actions::openPanel(*app, pane_actions::BoundPanel::volatility));
    const std::pair<std::pair<std::string_view, std::string_view>, std::string_view> onVolatility[] = {
        {{"volatility.basis", "mid"}, "InvalidVolatilityBasis"},
        {{"volatility.puts", "1"}, "InvalidBoolean"},
        {{"volatility.expiry_offset", "-1"}, "InvalidExpiryOffset"},
        // Without option tickers there is no expiry to move to; 0 is always accepted.
        {{"volatility.expiry_offset", "1"}, "InvalidExpiryOffset"},
        {{"volatility.expiry_offset", "0"}, ""},
        {{"volatility.skew_expiry", "20261231"}, "InvalidExpiry"},
        {{"volatility.strikes", "3"}, "UnknownField"},
        {{"volatility.puts", "true"}, ""},
    };
    for (const auto& [field, name] : onVolatility)
        EXPECT_EQ(set(field.first, field.second), name) << field.first << " " << field.second;
}

TEST_F(SetField, AHelpFilterStartsAtTheTopAndANamedShortcutEndsACapture) {
    ASSERT_TRUE(pane_actions::openPanel(*app, pane_actions::BoundPanel::help));
    const ui::PaneId help = *ws().focusedId();
    ws().pane(help)->scroll = 200;
    EXPECT_EQ(error(R"({"method":"set_field","field":"settings.shortcut_filter","value":"chart"})"), "");
    EXPECT_EQ(ws().pane(help)->scroll, 0u);

    const std::size_t before = recording_kesto::calls().size();
    EXPECT_EQ(error(R"({"method":"set_field","field":"settings.shortcut","value":"Help=none"})"), "");
    const auto stopped = callsSince(before, Kind::shortcutCapture);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].surface, 0);
    EXPECT_EQ(stopped[0].action, 0);
}

TEST_F(SetField, RenamesThePaneItFocusesAndAnswersTheState) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_TRUE(pane_actions::beginTabRename(*app, 1));
    const json::Value answer =
        reply(R"({"method":"set_field","field":"pane.title","value":"Main","pane_id":1})");
    EXPECT_TRUE(answer.find("controls")) << "the state reply";
    EXPECT_EQ(ws().pane(1)->title, "Main");
    EXPECT_EQ(ws().focusedId(), 1u);
    EXPECT_FALSE(app->panes.tabRename.active());
    EXPECT_FALSE(recording_kesto::callsOf(Kind::endInputEditing).empty());

    EXPECT_EQ(error(R"({"method":"set_field","field":"pane.title","value":"a\u0001b"})"), "InvalidQuery");
    EXPECT_EQ(ws().pane(1)->title, "Main");
    EXPECT_EQ(app->status.text, "InvalidQuery");
}

class Action : public RpcApp {
protected:
    std::string press(ui::ActionId action, std::string_view extra = R"(,"expected_control_token":"42")") {
        return call(R"({"method":"action","action":)" + std::to_string(action) + std::string{extra} + "}");
    }
};

TEST_F(Action, RefusesBadIdsAndTokens) {
    declare(500);
    issueToken(ui::surface::workspace, 500, 42);
    const std::pair<std::string, std::string_view> cases[] = {
        {R"({"method":"action"})", "MissingArgument"},
        {R"({"method":"action","action":"500"})", "ExpectedNumber"},
        {R"({"method":"action","action":2.5})", "InvalidAction"},
        {R"({"method":"action","action":2147483648})", "InvalidAction"},
        {R"({"method":"action","action":501,"expected_control_token":"42"})", "ControlNotVisible"},
        {R"({"method":"action","action":500})", "ControlTokenRequired"},
        {R"({"method":"action","action":500,"expected_control_token":42})", "ExpectedString"},
        {R"({"method":"action","action":500,"expected_control_token":""})", "InvalidControlToken"},
        {R"({"method":"action","action":500,"expected_control_token":"0"})", "InvalidControlToken"},
        {R"({"method":"action","action":500,"expected_control_token":"007x"})", "InvalidControlToken"},
        {R"({"method":"action","action":500,"expected_control_token":"123456789012345678901"})",
         "InvalidControlToken"},
        {R"({"method":"action","action":500,"expected_control_token":"18446744073709551616"})",
         "InvalidControlToken"},
        {R"({"method":"action","action":500,"expected_control_token":"43"})", "StaleControlToken"},
    };
    for (const auto& [request, name] : cases) EXPECT_EQ(error(request), name) << request;

    // A control the frame declared with no size, or on a hidden surface, is not visible.
    declare(502, "Flat", {10, 10, 0, 20});
    app->ui.controls.push_back(
        {.rect = {1, 1, 10, 10}, .surface = ui::surface::settingsWindow, .action = 503});
    issueToken(ui::surface::settingsWindow, 503, 42);
    EXPECT_EQ(press(502), failure("ControlNotVisible"));
    EXPECT_EQ(press(503), failure("ControlNotVisible"));
}

TEST_F(Action, RefusesControlsThatTakeTypedInput) {
    const std::pair<ui::ActionId, std::string_view> cases[] = {
        {430, "InputRequiredUseTerminalSetField"},
        {paneAction(1, 9070), "InputRequiredUseTerminalSetField"},
        {paneAction(1, 16052), "InputRequiredUseTerminalSetField"},
        {11401, "NativeCredentialInputRequired"},
        {paneAction(1, 11403), "NativeCredentialInputRequired"},
        // The shortcut capture buttons are pressed: the dispatcher answers for them.
        {8205, "Shortcut control is no longer visible"},
        {8160, "Shortcut control is no longer visible"},
    };
    for (const auto& [action, name] : cases) {
        declare(action);
        issueToken(ui::surface::workspace, action, 42);
        EXPECT_EQ(error(R"({"method":"action","action":)" + std::to_string(action) +
                        R"(,"expected_control_token":"42"})"),
                  name)
            << action;
    }
}

TEST_F(Action, MenuButtonsNeedAnItem) {
    const ui::ActionId addTab = paneAction(1, 9003);
    declare(addTab);
    issueToken(ui::surface::workspace, addTab, 42);
    recording_kesto::answers().menuJson[{ui::surface::workspace, addTab}] =
        R"([{"label":"Chart","index":0,"children":[],"checked":false,"separator":false}])";
    EXPECT_EQ(press(addTab), failure("MenuSelectionRequired"));

    const std::pair<std::string_view, std::string_view> items[] = {
        {R"(,"expected_control_token":"42","menu_index":-1)", "InvalidMenuIndex"},
        {R"(,"expected_control_token":"42","menu_index":0.5)", "InvalidMenuIndex"},
        {R"(,"expected_control_token":"42","menu_index":2428)", "InputRequiredUseChartStudiesField"},
        {R"(,"expected_control_token":"42","menu_index":400)", "InputRequiredUsePaneTitleField"},
        {R"(,"expected_control_token":"42","menu_index":0)", "MenuItemNotVisible"},
    };
    for (const auto& [extra, name] : items) EXPECT_EQ(press(addTab, extra), failure(name)) << extra;
    EXPECT_EQ(recording_kesto::callsOf(Kind::controlMenuInvoke).size(), 1u);

    recording_kesto::answers().menuInvoke[{ui::surface::workspace, addTab}] = true;
    const json::Value answer = reply(with(R"({"method":"action","action":)" + std::to_string(addTab) + "}",
                                          R"(,"expected_control_token":"42","menu_index":3)"));
    EXPECT_TRUE(answer.find("controls"));
    const std::vector<recording_kesto::Call> invoked = recording_kesto::callsOf(Kind::controlMenuInvoke);
    ASSERT_EQ(invoked.size(), 2u);
    EXPECT_EQ(invoked[1].value, 3);
}

TEST_F(Action, PressesADrawnButtonAsAClickWould) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    drawWorkspace();
    const ui::FrameControl* close = control(2, 9002);
    ASSERT_NE(close, nullptr);
    const ui::ActionId pressed = close->action;
    issueToken(close->surface, pressed, 77);
    const std::uint64_t context = app::rpc::rpcControlContext(*app, pressed);
    EXPECT_NE(context, 0u);
    app->status.set("An earlier failure", true);

    const std::size_t before = recording_kesto::calls().size();
    const json::Value answer = reply(R"({"method":"action","action":)" + std::to_string(pressed) +
                                     R"(,"expected_control_token":"77"})");
    EXPECT_TRUE(answer.find("controls"));
    EXPECT_EQ(ws().panes().size(), 1u);
    EXPECT_FALSE(app->status.isError);

    // The token was asked for with what the control acts on.
    const std::vector<recording_kesto::Call> tokens = callsSince(before, Kind::controlToken);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.front().action, pressed);
    EXPECT_EQ(tokens.front().context, context);
}

TEST_F(Action, AFailedPressAnswersWithTheNotice) {
    // The close button of a pane that is gone: the press fails inside the core.
    const ui::ActionId stale = paneAction(9, 9002);
    declare(stale);
    issueToken(ui::surface::workspace, stale, 42);
    EXPECT_EQ(press(stale), failure("Stale pane control"));
    EXPECT_EQ(app->status.text, "Stale pane control");
    EXPECT_TRUE(app->status.isError);
}

TEST_F(Action, TheContextFollowsWhatTheControlActsOn) {
    using app::rpc::rpcControlContext;
    EXPECT_EQ(rpcControlContext(*app, 500), 0u) << "a global control";
    EXPECT_EQ(rpcControlContext(*app, paneAction(9, 9002)), 0u) << "a pane that is gone";
    const ui::ActionId close = paneAction(1, 9002);
    const std::uint64_t chart = rpcControlContext(*app, close);
    EXPECT_NE(chart, 0u);
    ASSERT_TRUE(ws().setSymbol(1, "MSFT"));
    EXPECT_NE(rpcControlContext(*app, close), chart);

    // A book pane's controls also change with the market-data network.
    const base::Result<ui::PaneId> book =
        pane_actions::addDockedPane(*app, workspace::PaneKind::book, "BTC", DockZone::right);
    ASSERT_TRUE(book);
    const std::uint64_t live = rpcControlContext(*app, paneAction(*book, 9002));
    app->view.marketDataNetwork = app::DataNetwork::testnet;
    EXPECT_NE(rpcControlContext(*app, paneAction(*book, 9002)), live);

    // A portfolio pane's controls change with the crypto revision, a cancel row with its order.
    namespace crypto = app::crypto::crypto;
    const base::Result<ui::PaneId> portfolio =
        pane_actions::addDockedPane(*app, workspace::PaneKind::portfolio, "BTC", DockZone::right);
    ASSERT_TRUE(portfolio);
    const ui::ActionId cancel = paneAction(*portfolio, 16203);
    const std::uint64_t before = rpcControlContext(*app, cancel);
    ++app->crypto.revision;
    const std::uint64_t revised = rpcControlContext(*app, cancel);
    EXPECT_NE(revised, before);
    auto& target = app->crypto.cancel_targets[crypto::CancelKey{.pane = *portfolio, .row = 3}];
    ASSERT_TRUE(target.set("91"));
    const std::uint64_t first = rpcControlContext(*app, cancel);
    EXPECT_NE(first, revised);
    ASSERT_TRUE(target.set("92"));
    EXPECT_NE(rpcControlContext(*app, cancel), first);

    // A volatility pane's controls change with its settings.
    const base::Result<ui::PaneId> volatility =
        pane_actions::addDockedPane(*app, workspace::PaneKind::volatility, "ETH", DockZone::right);
    ASSERT_TRUE(volatility);
    const std::uint64_t calls = rpcControlContext(*app, paneAction(*volatility, 9002));
    ASSERT_TRUE(
        app::crypto::market_views::storeVolatilitySettings(*app, *ws().pane(*volatility), {.puts = true}));
    EXPECT_NE(rpcControlContext(*app, paneAction(*volatility, 9002)), calls);
    app->crypto = {};

    // A security row: its identity, and the query of the pane it lists results for.
    const auto row = [&](std::uint64_t value, std::uint8_t flags) {
        const ui::ActionId id = *ui::security_actions::bind(
            app->ui.securityRows,
            {.owner = 1, .security = 4, .key = "BTC", .rowValue = value, .surface = 3, .rowFlags = flags});
        declare(id);
        return id;
    };
    const ui::ActionId firstRow = row(1, 0);
    const ui::ActionId second = row(2, 0);
    EXPECT_NE(rpcControlContext(*app, firstRow), rpcControlContext(*app, second));
    const ui::ActionId listed = row(1, 2);
    const std::uint64_t plainBefore = rpcControlContext(*app, firstRow);
    const std::uint64_t listedBefore = rpcControlContext(*app, listed);
    ASSERT_TRUE(ws().pane(1)->setQuery("bitcoin"));
    EXPECT_NE(rpcControlContext(*app, listed), listedBefore);
    EXPECT_EQ(rpcControlContext(*app, firstRow), plainBefore);
}

// A live-markets row or cell acts on the contract, security and event its last frame showed.
TEST_F(Action, ALiveMarketsRowsTokenFollowsWhatTheRowShowed) {
    using app::rpc::rpcControlContext;
    namespace live = app::panes::live_markets;
    const base::Result<ui::PaneId> radar =
        pane_actions::addDockedPane(*app, workspace::PaneKind::radar, "BTCUSD", DockZone::right);
    ASSERT_TRUE(radar);
    const std::size_t btc = *app->registry.find("BTCUSD");
    const std::size_t eth = *app->registry.find("ETHUSD");
    live::State& state = live::stateOf(app->liveMarkets, live::sourceOf(*app), *radar);
    const ui::ActionId row = paneAction(*radar, 15050);
    const std::uint64_t none = rpcControlContext(*app, paneAction(*radar, 15051));
    const auto context = [&](live::Target target) {
        state.targets = {std::move(target)};
        return rpcControlContext(*app, row);
    };
    const std::uint64_t shown = context({btc, "BTC", true, market::activity::Event{.id = 7}});
    EXPECT_NE(shown, none);
    EXPECT_EQ(rpcControlContext(*app, row), shown) << "nothing it acts on changed";
    const std::uint64_t other = context({btc, "BTC", true, market::activity::Event{.id = 8}});
    EXPECT_NE(other, shown) << "another event under the row";
    const std::uint64_t cell = context({btc, "BTC", true, std::nullopt});
    EXPECT_NE(cell, shown) << "a cell without its event";
    EXPECT_NE(context({eth, "ETH", true, std::nullopt}), cell) << "another security";
    EXPECT_EQ(context({eth, "BTC", true, std::nullopt}), none) << "the registry lists another contract there";
    EXPECT_EQ(context({btc, "BTC", false, std::nullopt}), none) << "a row of the other network";

    // Switching the network leaves the pane's rows behind: the state is stale until drawn again.
    context({btc, "BTC", true, std::nullopt});
    app->view.marketDataNetwork = app::DataNetwork::testnet;
    const std::uint64_t testnetNone = rpcControlContext(*app, paneAction(*radar, 15051));
    EXPECT_EQ(rpcControlContext(*app, row), testnetNone);
    EXPECT_NE(testnetNone, none) << "the network byte";
}

class Pointer : public RpcApp {};

TEST_F(Pointer, RefusesBadEvents) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"method":"pointer","x":1,"y":1})", "MissingArgument"},
        {R"({"method":"pointer","kind":"move","x":1})", "MissingArgument"},
        {R"({"method":"pointer","kind":"move","x":100001,"y":1})", "CoordinateOutOfRange"},
        {R"({"method":"pointer","kind":"move","x":1,"y":1,"dy":-100001})", "CoordinateOutOfRange"},
        {R"({"method":"pointer","kind":"tap","x":1,"y":1})", "InvalidPointerKind"},
        {R"({"method":"pointer","kind":"move","x":1,"y":1,"surface":2})", "InvalidPointerSurface"},
        {R"({"method":"pointer","kind":"move","x":1,"y":1,"surface":1.5})", "InvalidPointerSurface"},
        {R"({"method":"pointer","kind":"move","x":1,"y":1,"surface":3,"pane_id":1})", "SurfacePaneExclusive"},
        {R"({"method":"pointer","kind":"zoom","x":1,"y":1,"surface":1})", "UnsupportedSidebarPointerKind"},
        {R"({"method":"pointer","kind":"click","x":1,"y":1,"surface":1})", "SidebarScrollbarRequired"},
        {R"({"method":"pointer","kind":"drag","x":1,"y":1,"surface":1})", "NoScrollbarCapture"},
        {R"({"method":"pointer","kind":"move","x":-1,"y":1,"surface":1})", "CoordinateOutOfRange"},
        {R"({"method":"pointer","kind":"move","x":1,"y":1,"pane_id":0})", "InvalidPaneId"},
        {R"({"method":"pointer","kind":"move","x":1,"y":1,"pane_id":9})", "UnknownPane"},
        {R"({"method":"pointer","kind":"click","x":1,"y":1,"pane_id":130001})", "UnknownPane"},
    };
    for (const auto& [request, name] : cases) EXPECT_EQ(error(request), name) << request;
    app->view.sidebarVisible = false;
    EXPECT_EQ(error(R"({"method":"pointer","kind":"move","x":1,"y":1,"surface":1})"), "SidebarNotVisible");
}

TEST_F(Pointer, ClicksFocusThePaneAndMovesDoNot) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_TRUE(pane_actions::focusPane(*app, 1));
    EXPECT_EQ(error(R"({"method":"pointer","kind":"move","x":10,"y":50,"pane_id":2})"), "");
    EXPECT_EQ(ws().focusedId(), 1u);
    EXPECT_EQ(error(R"({"method":"pointer","kind":"click","x":10,"y":50,"pane_id":2})"), "");
    EXPECT_EQ(ws().focusedId(), 2u);
}

TEST_F(Pointer, PaneCoordinatesLandInThePaneBody) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    app->ui.verticalScale = 1.2;
    // Where the drawn frame puts the right pane's body: the origin its group pushes for it, in
    // surface points.
    const app::render::SurfaceLayout surfaces =
        app::render::layout(*app, app->window.width, app->window.height);
    recording_kesto::reset();
    app::render::draw(*app, ui::surface::workspace, surfaces[ui::surface::workspace].w,
                      surfaces[ui::surface::workspace].h);
    std::vector<recording_kesto::Call> bodies;
    int depth = 0;
    for (const recording_kesto::Call& call : recording_kesto::calls()) {
        if (call.kind == Kind::pushOrigin && depth++ == 0) bodies.push_back(call);
        if (call.kind == Kind::popOrigin) --depth;
    }
    ASSERT_EQ(bodies.size(), 2u) << "one body per group";
    const recording_kesto::Call& right = bodies[0].x > bodies[1].x ? bodies[0] : bodies[1];

    EXPECT_EQ(error(R"({"method":"pointer","kind":"move","x":10,"y":50,"pane_id":2})"), "");
    EXPECT_EQ(app->ui.hover.surface, ui::surface::workspace);
    EXPECT_DOUBLE_EQ(app->ui.hover.x, right.x + 10);
    // The agent's pane coordinates count the group's top border as one point, where the drawn
    // body starts one layout unit (s points) down.
    EXPECT_DOUBLE_EQ(app->ui.hover.y, right.y + 50 - (1.2 - 1));

    // Without a pane the point is the workspace surface's.
    EXPECT_EQ(error(R"({"method":"pointer","kind":"move","x":10,"y":50})"), "");
    EXPECT_DOUBLE_EQ(app->ui.hover.x, 10);
    EXPECT_DOUBLE_EQ(app->ui.hover.y, 50);
}

} // namespace

namespace {

class PrepareTrade : public RpcApp {};

// A prepared trade is put in front: the crypto pane's Trade section, not the options list,
// scrolled to the top, whatever the pane showed before.
TEST_F(PrepareTrade, PutsTheProposalInFront) {
    auto& c = app->crypto;
    trading::crypto_model::Market market;
    ASSERT_TRUE(market.name.set("BTC"));
    ASSERT_TRUE(market.tickSize.set("0.1"));
    ASSERT_TRUE(market.amountStep.set("0.01"));
    ASSERT_TRUE(market.minimumAmount.set("0.01"));
    market.sizeDecimals = 4;
    market.maxLeverage = 20;
    market.active = true;
    c.market_data.markets = {market};
    c.market_data.selected = 0;
    c.selected_market = market.name;

    ASSERT_TRUE(pane_actions::openPanel(*app, pane_actions::BoundPanel::portfolio));
    app->commands.cryptoView = app::commands::CryptoView::positions;
    app->cryptoUi.optionsOnly = true;
    app->panes.bound.listOffset = 300;
    pane_actions::syncFocused(*app);

    EXPECT_EQ(
        error(R"({"method":"prepare_trade","expected_network":"testnet","expected_venue":"hyperliquid",)"
              R"("market":"BTC","side":"buy","kind":"limit","price":"100","amount":"100",)"
              R"("amount_kind":"margin","leverage":5,"margin_mode":"isolated",)"
              R"("rationale":"Breakout","evidence":"Volume"})"),
        "");
    EXPECT_EQ(app->commands.cryptoView, app::commands::CryptoView::summary);
    EXPECT_FALSE(app->cryptoUi.optionsOnly);
    EXPECT_EQ(app->panes.bound.listOffset, 0u);
    const workspace::Pane* pane = pane_actions::focusedPane(*app);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->kind, workspace::PaneKind::portfolio);
    EXPECT_EQ(pane->scroll, 0u);
    EXPECT_EQ(pane->title, "Prepared trade \u00B7 user confirmation");
}

} // namespace
