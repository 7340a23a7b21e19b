#include "app/commands/commands.hpp"
#include "app/disclosures/actions.hpp"
#include "app/disclosures/panes.hpp"
#include "app/disclosures/store.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/replies.hpp"
#include "boundary/qiv.h"
#include "congress/calendar.hpp"
#include "ui/types.hpp"
#include "json/value.hpp"

#include "app_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <ranges>
#include <set>

namespace {

using app_test::unixNow;
using recording_kesto::Kind;
using ::testing::DoubleNear;
using ::testing::ElementsAre;

constexpr std::int64_t day = 86400;
constexpr double tolerance = 1e-9;

// One politician whose trades name a venue stock (NVDA), a stock without a venue market (HBAN),
// a stock ticker that spells a coin (LTC) and AAPL, whose prices never come.
class CongressProfile : public app_test::RunningApp {
protected:
    void SetUp() override {
        RunningApp::SetUp();
        congress::Db& db = *app::congress_view::init(*app);
        const std::int64_t id =
            *db.upsertPolitician({"Nancy Pelosi", congress::Chamber::house, congress::Party::democrat, "CA"});
        trade(db, 1, id, "NVDA", "P", 10, 1001, 15000);
        trade(db, 2, id, "NVDA", "S", 5, 15001, 50000);
        trade(db, 3, id, "AAPL", "P", 10, 1001, 15000);
        trade(db, 4, id, "LTC", "P", 10, 1001, 15000);
        trade(db, 5, id, "HBAN", "S", 10, 1001, 15000);
        ++app->congress.storeRevision;
        ASSERT_TRUE(app::commands::execute(*app, "POL pelosi"));
    }

    // A trade `daysBack` days before now, filed 30 days after it.
    static void trade(congress::Db& db, int row, std::int64_t politician, std::string_view ticker,
                      std::string_view side, std::int64_t daysBack, std::int64_t low, std::int64_t high) {
        const std::int64_t traded = (unixNow / day - daysBack) * day;
        const std::string filing = fmt::format("house:{}", row);
        auto f = db.connection().prepare(
            "INSERT INTO filings(id,chamber,politician_id,filed_date,url,kind,status,fetched_at) "
            "VALUES(?1,'House',?2,?3,'https://disclosures-clerk.house.gov/x.pdf','electronic','parsed',0)");
        ASSERT_TRUE(f);
        f->bind(1, filing).bind(2, politician).bind(3, congress::calendar::dateText(traded + 30 * day));
        ASSERT_TRUE(f->run());
        auto t = db.connection().prepare(
            "INSERT INTO trades(filing_id,row_idx,politician_id,ticker,asset_name,tx_type,amount_min,"
            "amount_max,tx_date,filed_date) VALUES(?1,1,?2,?3,'Asset',?4,?5,?6,?7,?8)");
        ASSERT_TRUE(t);
        t->bind(1, filing).bind(2, politician).bind(3, std::string{ticker}).bind(4, std::string{side});
        t->bind(5, low).bind(6, high).bind(7, congress::calendar::dateText(traded));
        t->bind(8, congress::calendar::dateText(traded + 30 * day));
        ASSERT_TRUE(t->run());
    }

    void frame() { qiv_draw(ui::surface::workspace, 1440, 900); }

    json::Value rpc(std::string_view request) {
        return *json::parse(std::string{qiv_rpc(request.data(), request.size())});
    }

    // The coin and start time of every candle request sent so far, answering those not yet
    // answered: the daily whole-history series of a coin in `closes` with its closes by days
    // back, any other with no candles (so that it frees its place in the queue).
    std::vector<std::pair<std::string, std::int64_t>>
    serve(const std::map<std::string, std::map<std::int64_t, double>>& closes) {
        std::vector<std::pair<std::string, std::int64_t>> asked;
        for (const recording_kesto::Call& call : recording_kesto::callsOf(Kind::cryptoRequest)) {
            if (app::replies::tagOf(call.token) != 0x21u) continue;
            const json::Value body = *json::parse(call.text2);
            const json::Value& req = *body.find("req");
            const std::string coin{json::memberText(req, "coin")};
            const std::int64_t start = *req.find("startTime")->asInteger();
            asked.emplace_back(coin, start);
            if (!answered.insert(call.token).second) continue;
            std::string reply = "[";
            if (const auto found = closes.find(coin);
                found != closes.end() && start == 0 && json::memberText(req, "interval") == "1d") {
                // Oldest first: the most days back first.
                for (const auto& [back, close] : std::views::reverse(found->second)) {
                    const std::int64_t open = (unixNow / day - back) * day;
                    if (reply.size() > 1) reply += ',';
                    reply +=
                        fmt::format(R"({{"s":"{}","i":"1d","t":{},"T":{},"o":"{}","h":"{}","l":"{}",)"
                                    R"("c":"{}","v":"10"}})",
                                    coin, open * 1000, (open + day) * 1000 - 1, close, close, close, close);
                }
            }
            app::replies::received(*app, call.token, 200, reply + "]");
        }
        return asked;
    }

    std::set<std::uint64_t> answered;
};

TEST_F(CongressProfile, ScoresTradesAsTheirPricesArrive) {
    frame();
    const json::Value before = rpc(R"({"method":"congress"})");
    const json::Value& profile = *before.find("state")->find("profile");
    EXPECT_EQ(*json::memberOrNull(profile, "performance").find("scored")->asInteger(), 0);
    EXPECT_EQ(*profile.find("history_symbols_total")->asInteger(), 4);
    const json::Value& identity = *profile.find("identity");
    EXPECT_EQ(json::memberText(*identity.find("politician"), "name"), "Nancy Pelosi");
    EXPECT_EQ(*identity.find("trades")->asInteger(), 5);

    // Closes 10, 5 and 0 days back: the purchase gains 10%, the sale gains 1/12.
    const std::map<std::string, std::map<std::int64_t, double>> closes{
        {"xyz:NVDA", {{20, 90}, {10, 100}, {5, 120}, {0, 110}}}};
    for (int round = 0; round < 4; ++round) {
        serve(closes);
        frame();
    }
    const std::vector<std::pair<std::string, std::int64_t>> asked = serve(closes);
    EXPECT_THAT(asked, testing::Contains(std::pair<std::string, std::int64_t>{"xyz:NVDA", 0}));
    EXPECT_THAT(asked, testing::Contains(std::pair<std::string, std::int64_t>{"xyz:AAPL", 0}));
    for (const auto& [coin, start] : asked) EXPECT_NE(coin, "LTC") << "a stock ticker took the coin's prices";
    const std::optional<std::size_t> coin = app->registry.find("LTC");
    ASSERT_TRUE(coin);
    EXPECT_EQ(app->registry.record(*coin).securityClass, market::securities::SecurityClass::crypto);

    const json::Value after = rpc(R"({"method":"congress"})");
    const json::Value& scored = *after.find("state")->find("profile");
    const json::Value& performance = *scored.find("performance");
    EXPECT_EQ(*performance.find("scored")->asInteger(), 2);
    EXPECT_EQ(*performance.find("unscored")->asInteger(), 3);
    EXPECT_DOUBLE_EQ(*json::number(*performance.find("hit_rate")), 1.0);
    EXPECT_DOUBLE_EQ(*json::number(*performance.find("avg_lag_days")), 30.0);
    const double weighted = (0.10 * 8000.5 + (1 - 110.0 / 120) * 32500.5) / (8000.5 + 32500.5);
    EXPECT_NEAR(*json::number(*performance.find("weighted_return")), weighted, tolerance);
    std::vector<double> returns;
    for (const json::Value& r : *scored.find("returns")->asArray())
        returns.push_back(*json::number(*r.find("ret")));
    EXPECT_THAT(returns, ElementsAre(DoubleNear(1 - 110.0 / 120, tolerance), DoubleNear(0.10, tolerance)));
    EXPECT_EQ(*scored.find("history_symbols_available")->asInteger(), 1);
    EXPECT_EQ(app::congress_ui::live(*app).failure, "");
}

TEST_F(CongressProfile, ARefreshAsksAgainForSettledPrices) {
    const std::map<std::string, std::map<std::int64_t, double>> closes{{"xyz:NVDA", {{10, 100}, {0, 110}}}};
    for (int round = 0; round < 4; ++round) {
        frame();
        serve(closes);
    }
    const auto nvdaRequests = [&] {
        const std::vector<std::pair<std::string, std::int64_t>> asked = serve(closes);
        return std::ranges::count(asked, std::pair<std::string, std::int64_t>{"xyz:NVDA", 0});
    };
    const auto first = nvdaRequests();
    ASSERT_EQ(first, 1);
    frame();
    EXPECT_EQ(nvdaRequests(), 1) << "a frame asks only for prices never asked for";
    app::congress_ui::refreshProfileHistory(*app);
    EXPECT_EQ(nvdaRequests(), 2);
    EXPECT_EQ(app->status.text, "") << "a stock the venue lists no market of is no failure";
}

TEST_F(CongressProfile, AMostTradedTickerOpensItsChart) {
    frame();
    // Most traded first: NVDA, with two trades.
    ASSERT_TRUE(
        app::congress_actions::dispatch(*app, action_range::id(action_range::CongressPane::profileTicker)));
    const workspace::Pane* chart = app::pane_actions::focusedPane(*app);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->kind, workspace::PaneKind::chart);
    EXPECT_EQ(chart->symbol, "NVDA");
}

// The agent's reading: at most twelve top tickers of a profile with sixteen, the politician rows
// of the profile and of the directory nested alike, and the source the disclosure panes name.
TEST_F(CongressProfile, TheAgentReadsTheProfileAndDirectoryInTheirStatedShape) {
    congress::Db& db = *app::congress_view::database(*app);
    for (int i = 0; i < 12; ++i) trade(db, 10 + i, 1, fmt::format("T{:02}", i), "P", 20, 1001, 15000);
    ASSERT_TRUE(app::congress_actions::action(*app, action_range::id(action_range::CongressPane::refresh)));
    frame();
    const json::Value reply = rpc(R"({"method":"congress"})");
    const json::Value& state = *reply.find("state");
    EXPECT_EQ(json::memberText(state, "source"), "Congress disclosures");
    const json::Value& profile = *state.find("profile");
    EXPECT_EQ(profile.find("top_tickers")->asArray()->size(), 12u);
    EXPECT_EQ(json::memberText(profile.find("top_tickers")->asArray()->front(), "ticker"), "NVDA");
    EXPECT_EQ(*profile.find("history_symbols_total")->asInteger(), 16);
    const auto keys = [](const json::Value& object) {
        std::vector<std::string> out;
        for (const auto& member : object.asObject()->members()) out.push_back(member.key);
        return out;
    };
    const std::vector<std::string> rowKeys{"politician", "trades", "last_filed", "tracked"};
    EXPECT_EQ(keys(*profile.find("identity")), rowKeys);
    EXPECT_EQ(keys(*profile.find("identity")->find("politician")),
              (std::vector<std::string>{"id", "name", "chamber", "party", "state", "district", "bioguide"}));

    ASSERT_TRUE(app::commands::execute(*app, "POL"));
    frame();
    const json::Value directory = rpc(R"({"method":"congress"})");
    const json::Value& row = directory.find("state")->find("politicians")->asArray()->front();
    EXPECT_EQ(keys(row), rowKeys);
    EXPECT_EQ(json::memberText(*row.find("politician"), "name"), "Nancy Pelosi");
    EXPECT_EQ(*row.find("trades")->asInteger(), 17);
}

} // namespace

// New disclosures of the politician on show (a refresh run stored them, or another pane wrote the
// store) reach the profile's trades, tickers and statistics, not only its table.
TEST_F(CongressProfile, DisclosuresStoredWhileShownReachTheProfile) {
    frame();
    const auto profile = [&] {
        const json::Value reply = rpc(R"({"method":"congress"})");
        return *reply.find("state")->find("profile");
    };
    ASSERT_EQ(*profile().find("trade_count")->asInteger(), 5);
    congress::Db& db = *app::congress_view::database(*app);
    trade(db, 6, 1, "MSFT", "P", 3, 1001, 15000);
    ++app->congress.storeRevision;
    frame();
    const json::Value after = profile();
    EXPECT_EQ(*after.find("trade_count")->asInteger(), 6);
    EXPECT_EQ(*after.find("history_symbols_total")->asInteger(), 5);
    EXPECT_EQ(app::congress_ui::live(*app).total, 6);
}
