// The rules of the trading and market records that panes keep in the workspace document.
#include "app/app_fixture.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/docking/pane_preferences.hpp"
#include "workspace/workspace.hpp"
#include "json/record.hpp"

#include "workspace/support.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using app::pane_preferences::DraftText;
using app::pane_preferences::Market;
using app::pane_preferences::Trading;
using base::Error;
using workspace_test::FailsWith;
namespace prefs = app::pane_preferences;

constexpr std::size_t registryCount = 116;
constexpr double infinity = std::numeric_limits<double>::infinity();

Trading withAccount(std::string id) {
    Trading record;
    record.account_id_len = id.size();
    record.account_id_buffer = std::move(id);
    return record;
}

DraftText draft(std::string text) { return {.buffer = text, .len = text.size()}; }

TEST(TradingPreferences, AnEmptyRecordReadsWithItsDefaults) {
    const Trading record = *prefs::readTrading(*json::parse("{}"), registryCount);
    EXPECT_EQ(record, Trading{});
    EXPECT_DOUBLE_EQ(record.ticket.amount, 1.0);
    EXPECT_TRUE(record.open_only);
    EXPECT_TRUE(record.ticket.sample);
    const Trading back = *prefs::readTrading(*json::parse(json::writeRecordText(record)), registryCount);
    EXPECT_EQ(back, record);
    EXPECT_THAT(json::writeRecordText(record),
                testing::StartsWith(R"({"account_id_buffer":"","account_id_len":0,"view":"summary",)"));
}

TEST(TradingPreferences, RecordsThatBreakARuleAreRefused) {
    using Change = std::function<void(Trading&)>;
    const std::pair<std::string_view, Change> valid[] = {
        {"128-byte account id", [](Trading& r) { r = withAccount(std::string(128, 'a')); }},
        {"single dots", [](Trading& r) { r = withAccount("sub.account.1_x-y"); }},
        {"expiry offset 59", [](Trading& r) { r.volatility_expiry_offset = 59; }},
        {"a leap day", [](Trading& r) { r.volatility_skew_expiry = 20240229; }},
        {"limit 0", [](Trading& r) { r.ticket.limit = 0; }},
        {"last security", [](Trading& r) { r.ticket.symbol_index = registryCount - 1; }},
        {"191-byte draft", [](Trading& r) { r.ticket_draft.amount = draft(std::string(191, '1')); }},
        {"draft within its buffer",
         [](Trading& r) { r.ticket_draft.symbol = DraftText{.buffer = "BTC\0\0", .len = 3}; }},
    };
    const std::pair<std::string_view, Change> invalid[] = {
        {"129-byte account id", [](Trading& r) { r = withAccount(std::string(129, 'a')); }},
        {"two dots", [](Trading& r) { r = withAccount("a..b"); }},
        {"a space", [](Trading& r) { r = withAccount("a b"); }},
        {"a slash", [](Trading& r) { r = withAccount("a/b"); }},
        {"length past the buffer", [](Trading& r) { r.account_id_len = 3; }},
        {"expiry offset 60", [](Trading& r) { r.volatility_expiry_offset = 60; }},
        {"29 February 2023", [](Trading& r) { r.volatility_skew_expiry = 20230229; }},
        {"a short date", [](Trading& r) { r.volatility_skew_expiry = 2024; }},
        {"page 1000001", [](Trading& r) { r.page = 1'000'001; }},
        {"column page 1000001", [](Trading& r) { r.column_page = 1'000'001; }},
        {"infinite offset", [](Trading& r) { r.vertical_offset = infinity; }},
        {"negative offset", [](Trading& r) { r.vertical_offset = -1; }},
        {"security past the registry", [](Trading& r) { r.ticket.symbol_index = registryCount; }},
        {"amount 0", [](Trading& r) { r.ticket.amount = 0; }},
        {"negative quote", [](Trading& r) { r.ticket.quote = -0.01; }},
        {"infinite stop", [](Trading& r) { r.ticket.stop = infinity; }},
        {"192-byte draft", [](Trading& r) { r.ticket_draft.limit = draft(std::string(192, '1')); }},
        {"draft with a zero byte",
         [](Trading& r) {
             r.ticket_draft.stop = draft(std::string("1\0"
                                                     "2",
                                                     3));
         }},
        {"draft not UTF-8", [](Trading& r) { r.ticket_draft.symbol = draft("\xC3"); }},
    };
    for (const auto& [name, change] : valid) {
        Trading record;
        change(record);
        EXPECT_TRUE(prefs::validate(record, registryCount)) << name;
    }
    for (const auto& [name, change] : invalid) {
        Trading record;
        change(record);
        EXPECT_THAT(prefs::validate(record, registryCount), FailsWith(Error::InvalidPanePreferences)) << name;
    }
}

TEST(TradingPreferences, UnknownEnumerationTextsAreRefused) {
    EXPECT_THAT(prefs::readTrading(*json::parse(R"({"view":"chart"})"), registryCount),
                FailsWith(Error::InvalidPanePreferences));
    EXPECT_EQ(prefs::readTrading(*json::parse(R"({"ticket":{"side":"sell"},"ticket_draft":{"symbol":null}})"),
                                 registryCount)
                  ->ticket.side,
              prefs::Side::sell);
}

TEST(MarketPreferences, TheEdgesOfEachField) {
    using Change = std::function<void(Market&)>;
    const std::pair<std::string_view, Change> valid[] = {
        {"191-byte filter", [](Market& m) { m.news_filter = std::string(191, 'f'); }},
        {"depth 1000", [](Market& m) { m.depth = 1000; }},
        {"rate -0.1", [](Market& m) { m.rate = -0.1; }},
        {"rate 1", [](Market& m) { m.rate = 1; }},
        {"last expiration", [](Market& m) { m.expiration = 253402300799; }},
        {"tenor 10", [](Market& m) { m.selected_tenor = 10; }},
    };
    const std::pair<std::string_view, Change> invalid[] = {
        {"192-byte filter", [](Market& m) { m.news_filter = std::string(192, 'f'); }},
        {"filter with a zero byte", [](Market& m) { m.news_filter = std::string("a\0b", 3); }},
        {"depth 0", [](Market& m) { m.depth = 0; }},
        {"depth 1001", [](Market& m) { m.depth = 1001; }},
        {"rate -0.11", [](Market& m) { m.rate = -0.11; }},
        {"rate NaN", [](Market& m) { m.rate = std::nan(""); }},
        {"expiration 0", [](Market& m) { m.expiration = 0; }},
        {"tenor 11", [](Market& m) { m.selected_tenor = 11; }},
        {"strikes 1001", [](Market& m) { m.strikes = 1001; }},
        {"negative group", [](Market& m) { m.group = -1; }},
        {"scroll 1000001", [](Market& m) { m.scroll_y = 1'000'001; }},
    };
    for (const auto& [name, change] : valid) {
        Market record;
        change(record);
        EXPECT_TRUE(prefs::validate(record)) << name;
    }
    for (const auto& [name, change] : invalid) {
        Market record;
        change(record);
        EXPECT_THAT(prefs::validate(record), FailsWith(Error::InvalidPanePreferences)) << name;
    }
    EXPECT_EQ(prefs::readMarket(*json::parse(R"({"expiration":null})"))->expiration, std::nullopt);
    EXPECT_THAT(json::writeRecordText(Market{}), testing::HasSubstr(R"("expiration":null)"));
}

TEST(PanePreferences, AWorkspaceWithABadRecordIsRefused) {
    workspace::Workspace ws{"Desk"};
    const workspace::PaneId id = *ws.add(workspace::PaneKind::portfolio, "", workspace::DockZone::center);
    EXPECT_TRUE(prefs::checkPanes(ws, registryCount));
    ws.pane(id)->portfolio = *json::parse(R"({"page":7})");
    ws.pane(id)->market = *json::parse(R"({"depth":50})");
    EXPECT_TRUE(prefs::checkPanes(ws, registryCount));
    ws.pane(id)->market = *json::parse(R"({"depth":0})");
    EXPECT_THAT(prefs::checkPanes(ws, registryCount), FailsWith(Error::InvalidPanePreferences));
    ws.pane(id)->market.reset();
    ws.pane(id)->portfolio = *json::parse(R"({"ticket":{"symbol_index":116}})");
    EXPECT_THAT(prefs::checkPanes(ws, registryCount), FailsWith(Error::InvalidPanePreferences));
}

class LoadedPreferences : public app_test::AppTest {};

TEST_F(LoadedPreferences, ALayoutWithABadRecordDoesNotLoad) {
    ASSERT_TRUE(start());
    workspace::Workspace bad{"Bad"};
    const workspace::PaneId id = *bad.add(workspace::PaneKind::news, "AAPL", workspace::DockZone::center);
    bad.pane(id)->market = *json::parse(R"({"rate":2})");
    ASSERT_TRUE(app->layouts.store->save("Bad", bad));
    EXPECT_THAT(app::layout_actions::loadStoredLayout(*app, "Bad"), FailsWith(Error::InvalidPanePreferences));
    EXPECT_EQ(app::pane_actions::current(*app)->name(), "Default");
}

} // namespace
