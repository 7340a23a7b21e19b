#include "controller_fixture.hpp"

#include "app/crypto/markets.hpp"
#include "app/crypto/panes/actions.hpp"
#include "trading/order_journal.hpp"

#include "support/fixtures.hpp"

#include <fstream>
#include <sstream>

namespace {

namespace crypto = app::crypto::crypto;
namespace markets = app::crypto::markets;
using base::Error;
using recording_kesto::Kind;

std::optional<std::string> sample(std::string_view name) {
    return test_support::fixtureText("hyperliquid/rest/" + std::string{name});
}

// The market lists as the venue recorded them.
class VenueMarkets : public crypto_fixture::Controller {
protected:
    void SetUp() override {
        Controller::SetUp();
        perpDexs = sample("perp_dexs.json");
        meta = sample("meta_and_asset_ctxs.json");
        metaXyz = sample("meta_and_asset_ctxs_xyz.json");
        candles = sample("candle_snapshot.json");
        ASSERT_TRUE(perpDexs && meta && metaXyz && candles)
            << "a recorded reply is missing from the fixtures";
    }

    const recording_kesto::Call& lastRequest() const {
        const auto& calls = recording_kesto::calls();
        return *std::find_if(calls.rbegin(), calls.rend(),
                             [](const auto& call) { return call.kind == Kind::cryptoRequest; });
    }

    std::vector<std::string> requestBodies() const {
        std::vector<std::string> bodies;
        for (const auto& call : recording_kesto::calls())
            if (call.kind == Kind::cryptoRequest) bodies.push_back(call.text2);
        return bodies;
    }

    std::optional<std::string> perpDexs, meta, metaXyz, candles;
};

TEST_F(VenueMarkets, DexListIsFollowedByTheDefaultDexMarkets) {
    start();
    EXPECT_EQ(lastRequest().text2, R"({"type":"perpDexs"})");
    answer(lastToken(), 200, *perpDexs);
    EXPECT_EQ(c().market_data.dexs.size(), 5u);
    EXPECT_EQ(c().market_data.dexs[1].view(), "xyz");
    EXPECT_EQ(lastRequest().text2, R"({"type":"metaAndAssetCtxs","dex":""})");

    answer(lastToken(), 200, *meta);
    EXPECT_EQ(c().market_data.markets.size(), 228u);
    ASSERT_TRUE(c().selected_market);
    EXPECT_EQ(c().selected_market->view(), "BTC");
    EXPECT_EQ(c().market_data.markets[0].mark, 66344.0);
    EXPECT_EQ(c().market_data.markets[0].index, 66383.0);
    EXPECT_EQ(c().status, "Hyperliquid markets loaded");
    const auto bodies = requestBodies();
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[2], R"({"type":"l2Book","coin":"BTC"})");
    EXPECT_EQ(
        bodies[3].rfind(R"({"type":"candleSnapshot","req":{"coin":"BTC","interval":"5m","startTime":)", 0),
        0u);
}

TEST_F(VenueMarkets, AnEmptyDexListLeavesTheDefaultDexAndAsksForItsMarketsOnce) {
    start();
    answer(lastToken(), 200, "[]");
    ASSERT_EQ(c().market_data.dexs.size(), 1u);
    EXPECT_EQ(c().market_data.dexs[0].view(), "");
    EXPECT_EQ(requestBodies(), (std::vector<std::string>{R"({"type":"perpDexs"})",
                                                         R"({"type":"metaAndAssetCtxs","dex":""})"}));
}

TEST_F(VenueMarkets, ContractOnAnotherDexSwitchesTheDexAndSelectsItOnArrival) {
    start();
    answer(lastToken(), 200, *perpDexs);
    const auto generation = c().generation;
    ASSERT_TRUE(markets::selectContract(c(), "xyz:TSLA"));
    EXPECT_EQ(c().market_data.dex, 1u);
    EXPECT_EQ(c().generation, generation + 1);
    EXPECT_EQ(c().status, "Loading selected contract metadata\xe2\x80\xa6");
    EXPECT_EQ(lastRequest().text2, R"({"type":"metaAndAssetCtxs","dex":"xyz"})");
    answer(lastToken(), 200, *metaXyz);
    ASSERT_TRUE(c().selected_market);
    EXPECT_EQ(c().selected_market->view(), "xyz:TSLA");
    EXPECT_TRUE(c().market_data.pending_contract.empty());
    EXPECT_GE(c().market_data.markets[0].assetIndex, 110000u);

    EXPECT_EQ(markets::selectContract(c(), "xyz:NOPE").error(), Error::UnknownVenueMarket);
    EXPECT_EQ(markets::selectContract(c(), "abc:NOPE").error(), Error::UnknownPerpDex);
    EXPECT_EQ(markets::setDex(c(), 9).error(), Error::UnknownPerpDex);
    const auto sent = requestBodies().size();
    ASSERT_TRUE(markets::setDex(c(), 1));
    EXPECT_EQ(requestBodies().size(), sent);
}

TEST_F(VenueMarkets, ContractBeforeTheDexListIsKeptUntilItArrives) {
    start();
    const auto dexRequest = lastToken();
    ASSERT_TRUE(markets::selectContract(c(), "xyz:TSLA"));
    answer(dexRequest, 200, *perpDexs);
    const auto bodies = requestBodies();
    // One markets request, for the contract's dex.
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), R"({"type":"metaAndAssetCtxs","dex":"xyz"})"), 1);
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), R"({"type":"metaAndAssetCtxs","dex":""})"), 0);
}

// A subaccount change drops the replies on their way; the lists and the book it dropped are
// asked for again, and arrive.
TEST_F(VenueMarkets, SubaccountChangeAsksAgainForTheMarketDataItDropped) {
    start();
    const auto droppedDexs = lastToken();
    ASSERT_TRUE(crypto::setSubaccount(c(), "42"));
    answer(droppedDexs, 200, *perpDexs);
    EXPECT_TRUE(c().market_data.dexs.empty());
    ASSERT_NE(lastToken(), droppedDexs);
    answer(lastToken(), 200, *perpDexs);
    answer(lastToken(), 200, *meta);
    EXPECT_EQ(c().market_data.markets.size(), 228u);

    const auto before = requestBodies().size();
    ASSERT_TRUE(crypto::setSubaccount(c(), "43"));
    const auto bodies = requestBodies();
    ASSERT_GE(bodies.size(), before + 2);
    EXPECT_EQ(bodies[before], R"({"type":"l2Book","coin":"BTC"})");
}

TEST_F(VenueMarkets, SelectionWaitsForAnOrderInFlight) {
    start();
    answer(lastToken(), 200, *perpDexs);
    answer(lastToken(), 200, *meta);
    crypto::currentScope(c()).intent.phase = trading::order_journal::IntentPhase::unknown;
    EXPECT_EQ(markets::selectMarket(c(), "ETH").error(), Error::OrderInFlight);
    EXPECT_EQ(markets::selectContract(c(), "ETH").error(), Error::OrderInFlight);
    EXPECT_EQ(markets::setDex(c(), 1).error(), Error::OrderInFlight);
    EXPECT_EQ(markets::refreshMarkets(c()).error(), Error::OrderInFlight);
    EXPECT_EQ(c().selected_market->view(), "BTC");
}

TEST_F(VenueMarkets, CandlesKeepOneBarPerTimeInOrder) {
    start(true);
    markets::parseCandles(c(), *json::parse(*candles)->asArray());
    EXPECT_EQ(c().market_data.candles.size(), 24u);
    EXPECT_EQ(c().market_data.candles[0].time, 1684699200u);

    c().market_data.candles.clear();
    const auto parsed = json::parse(R"([
        {"t":60000,"o":1,"h":2,"l":1,"c":2,"v":"3"},
        {"t":60000,"o":1,"h":3,"l":1,"c":3},
        {"t":0,"o":1,"h":2,"l":1,"c":2},
        {"t":120000,"o":1,"h":0.5,"l":1,"c":1},
        {"t":120000,"o":0,"h":1,"l":0,"c":1},
        {"t":"180000","o":"1","h":"1","l":"1","c":"1","v":"x"}])");
    markets::parseCandles(c(), *parsed->asArray());
    const auto& bars = c().market_data.candles;
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].time, 60u);
    EXPECT_EQ(bars[0].close, 3);
    EXPECT_EQ(bars[0].volume, 0);
    EXPECT_EQ(bars[1].time, 180u);

    json::Array many;
    for (int i = 0; i < 501; ++i)
        many.push_back(
            *json::parse(R"({"t":)" + std::to_string(1000000 + i * 300000) + R"(,"o":1,"h":1,"l":1,"c":1})"));
    markets::parseCandles(c(), many);
    EXPECT_EQ(bars.size(), markets::maxCandles);
    // The two older bars and the first new one made room.
    EXPECT_EQ(bars.front().time, 1000u + 300);
}

// Market lists written out in the tests; nothing recorded.
class MarketMetadata : public crypto_fixture::Controller {};

TEST_F(MarketMetadata, TheCollateralTokenComesFromTheDexMetadata) {
    start(true);
    const struct {
        std::string_view member;
        std::uint64_t dex;
        std::optional<std::uint32_t> token;
    } cases[] = {
        {R"(,"collateralToken":7)", 1, 7},
        {"", 0, 0},
        {"", 1, std::nullopt},
        {R"(,"collateralToken":"7")", 0, 0},
        {R"(,"collateralToken":4294967296)", 0, std::nullopt},
        {R"(,"collateralToken":123456789012345678901234)", 0, std::nullopt},
    };
    for (const auto& k : cases) {
        c().market_data.dex = k.dex;
        c().portfolio.collateral_token = 99;
        const std::string reply = R"([{"universe":[])" + std::string{k.member} + "},[]]";
        ASSERT_TRUE(markets::receiveHyperliquidMarkets(c(), *json::parse(reply))) << reply;
        EXPECT_EQ(c().portfolio.collateral_token, k.token) << reply;
    }
}

TEST_F(MarketMetadata, MalformedListsAreRefused) {
    start(true);
    EXPECT_EQ(markets::receiveHyperliquidMarkets(c(), *json::parse("[{}]")).error(), Error::InvalidMetadata);
    json::Array dexs(501);
    EXPECT_EQ(markets::receivePerpDexs(c(), json::Value{dexs}).error(), Error::InvalidDexMetadata);
    dexs.pop_back();
    c().offline = false;
    EXPECT_TRUE(markets::receivePerpDexs(c(), json::Value{dexs}));
}

} // namespace

namespace {

// The option list asks for the tickers of each expiry once, and their marks and volatility fill
// the listed options before any stream ticker arrives.
TEST_F(VenueMarkets, DeriveOptionsAskForTheTickersOfEachExpiryOnce) {
    start();
    c().venue = trading::order_journal::Venue::derive;
    const auto instrument = [](std::string_view name) {
        return R"({"instrument_name":")" + std::string{name} +
               R"(","instrument_type":"option","is_active":true,"tick_size":"0.1","amount_step":"0.01",)"
               R"("minimum_amount":"0.1","base_asset_address":"0x1","base_asset_sub_id":"1"})";
    };
    const std::string list = R"({"result":{"instruments":[)" + instrument("ETH-20260130-3000-C") + "," +
                             instrument("ETH-20260130-3000-P") + "," + instrument("ETH-20260227-3200-C") +
                             "]}}";
    ASSERT_TRUE(markets::receiveDeriveMarkets(c(), *json::parse(list), true));
    std::vector<std::string> asked;
    std::uint64_t token = 0;
    for (const auto& call : recording_kesto::callsOf(Kind::cryptoRequest)) {
        if (call.text != "/public/get_tickers") continue;
        asked.push_back(call.text2);
        if (token == 0) token = call.token;
    }
    EXPECT_EQ(asked, (std::vector<std::string>{
                         R"({"currency":"ETH","instrument_type":"option","expiry_date":20260130})",
                         R"({"currency":"ETH","instrument_type":"option","expiry_date":20260227})"}));

    answer(token, 200,
           R"({"result":{"tickers":{"ETH-20260130-3000-P":{"t":1,"M":"41.5","I":"3010",)"
           R"("option_pricing":{"i":"0.61","d":"-0.4"}}}}})");
    const trading::crypto_model::Market& put = c().market_data.markets[1];
    EXPECT_EQ(put.mark, 41.5);
    EXPECT_EQ(put.impliedVolatility, 0.61);
    EXPECT_EQ(put.delta, -0.4);
    EXPECT_FALSE(c().market_data.markets[0].impliedVolatility) << "not in the reply";
    EXPECT_EQ(markets::receiveOptionTickers(c(), *json::parse(R"({"result":{"tickers":[]}})")).error(),
              Error::InvalidVenueTickers);
}

} // namespace
