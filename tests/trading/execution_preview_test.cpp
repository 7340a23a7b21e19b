#include "trading/execution_preview.hpp"

#include "support.hpp"

#include <string>

namespace {

using namespace trading;
using crypto_model::OrderKind;
using crypto_model::OrderSide;
using crypto_model::TimeInForce;
using execution_preview::PreviewStatus;
using execution_preview::PreviewVenue;

constexpr std::uint64_t nowMs = 1767000000000;
constexpr double now = 500;

struct Level {
    const char* price;
    const char* size;
};

class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(market.name.set("BTC"));
        ASSERT_TRUE(market.tickSize.set("0.5"));
        market.sizeDecimals = 4;
        market.active = true;
        in = {};
        in.market = &market;
        in.book = &book;
        in.connected = true;
        in.now = now;
        in.nowMs = nowMs;
        in.depth = {.market = "BTC", .venueMs = nowMs, .receivedAt = now};
        setBook({{"99", "1"}}, {{"100", "0.1"}, {"101", "0.7"}});
        order(OrderSide::buy, "0.8", "101");
    }

    void setBook(std::initializer_list<Level> bids, std::initializer_list<Level> asks,
                 std::uint64_t at = nowMs) {
        const auto side = [](std::initializer_list<Level> levels) {
            std::string out = "[";
            for (const Level& l : levels)
                out += std::string(out.size() > 1 ? "," : "") + R"({"px":")" + l.price + R"(","sz":")" +
                       l.size + R"(","n":1})";
            return out + "]";
        };
        const auto snapshot = json::parse(R"({"coin":"BTC","time":)" + std::to_string(at) + R"(,"levels":[)" +
                                          side(bids) + "," + side(asks) + "]}");
        ASSERT_TRUE(snapshot);
        book = {};
        ASSERT_TRUE(book.replace(*snapshot, crypto_model::BookFormat::hyperliquid, now));
    }

    void order(OrderSide side, const char* size, const char* price, OrderKind kind = OrderKind::limit,
               TimeInForce tif = TimeInForce::ioc) {
        in.ticket = {};
        ASSERT_TRUE(in.ticket.size.set(size));
        ASSERT_TRUE(in.ticket.price.set(price));
        in.ticket.side = side;
        in.ticket.kind = kind;
        in.ticket.tif = tif;
        in.ticket.slippageBps = 100;
    }

    execution_preview::ExecutionPreview run() { return *execution_preview::estimate(in); }

    crypto_model::Market market;
    crypto_model::Book book;
    execution_preview::PreviewInputs in;
};

TEST_F(Preview, SumsDepthExactly) {
    const auto p = run();
    EXPECT_EQ(p.status, PreviewStatus::complete);
    EXPECT_EQ(p.filledQty, 0.8);
    EXPECT_EQ(*p.unfilledQty, 0);
    EXPECT_EQ(p.levelsUsed, 2u);
    EXPECT_FALSE(p.depthExhausted);
}

TEST_F(Preview, WalksTheOppositeSideUpToTheCap) {
    setBook({{"100", "0.2"}, {"99", "1"}}, {{"101", "1"}});
    const struct {
        const char* cap;
        PreviewStatus status;
        double filled;
        bool capped;
    } cases[] = {
        {"99", PreviewStatus::complete, 0.5, false},
        {"99.5", PreviewStatus::partial, 0.2, true},
        {"100.5", PreviewStatus::notMarketable, 0, true},
    };
    for (const auto& k : cases) {
        order(OrderSide::sell, "0.5", k.cap);
        const auto p = run();
        EXPECT_EQ(p.status, k.status) << k.cap;
        EXPECT_EQ(p.filledQty, k.filled) << k.cap;
        EXPECT_EQ(p.priceCapped, k.capped) << k.cap;
        EXPECT_FALSE(p.depthExhausted) << k.cap;
    }
    order(OrderSide::sell, "0.5", "99");
    EXPECT_DOUBLE_EQ(*run().averagePrice, 99.4);
    order(OrderSide::sell, "5", "1");
    EXPECT_EQ(run().status, PreviewStatus::partial);
    EXPECT_TRUE(run().depthExhausted);
}

TEST_F(Preview, RestingOrCancelledRemainder) {
    order(OrderSide::buy, "2", "99.5", OrderKind::limit, TimeInForce::gtc);
    auto p = run();
    EXPECT_EQ(p.status, PreviewStatus::notMarketable);
    EXPECT_EQ(*p.restingQty, 2);
    EXPECT_FALSE(p.cancelledQty);
    order(OrderSide::buy, "2", "99.5", OrderKind::limit, TimeInForce::ioc);
    p = run();
    EXPECT_EQ(*p.cancelledQty, 2);
    EXPECT_FALSE(p.restingQty);
    order(OrderSide::buy, "1", "100", OrderKind::limit, TimeInForce::postOnly);
    EXPECT_EQ(run().status, PreviewStatus::postOnlyWouldCross);
}

TEST_F(Preview, StatusesBeforeTheWalk) {
    const struct {
        const char* what;
        std::function<void()> arrange;
        PreviewStatus status;
    } cases[] = {
        {"no size", [&] { in.ticket.size.clear(); }, PreviewStatus::enterSize},
        {"zero size", [&] { (void)in.ticket.size.set("0"); }, PreviewStatus::invalidDraft},
        {"not connected", [&] { in.connected = false; }, PreviewStatus::disconnected},
        {"another market", [&] { in.depth.market = "ETH"; }, PreviewStatus::wrongScope},
        {"book 3001 ms old",
         [&] {
             in.nowMs += 3001;
             in.depth.venueMs = in.nowMs;
         },
         PreviewStatus::stale},
        {"depth after the book",
         [&] {
             in.depth.venueMs = nowMs + 1;
             in.nowMs += 1;
         },
         PreviewStatus::stale},
        {"one side", [&] { setBook({}, {{"100", "1"}}); }, PreviewStatus::oneSided},
        {"stop loss", [&] { in.ticket.kind = OrderKind::stopLoss; }, PreviewStatus::conditional},
        {"Derive without ticker", [&] { in.venue = in.depth.venue = PreviewVenue::derive; },
         PreviewStatus::venueLimitsUnavailable},
    };
    for (const auto& k : cases) {
        SetUp();
        k.arrange();
        EXPECT_EQ(run().status, k.status) << k.what;
    }
    SetUp();
    in.nowMs += 3000;
    EXPECT_EQ(run().status, PreviewStatus::complete);
    SetUp();
    in.ticket.kind = OrderKind::stopLoss;
    EXPECT_TRUE(run().spread);
    EXPECT_FALSE(run().priceCap);
}

TEST_F(Preview, DeriveBandClampsMarketOrdersAndRefusesLimitsOutsideIt) {
    in.venue = in.depth.venue = PreviewVenue::derive;
    in.ticker = execution_preview::TickerBand{
        .minimum = "90", .maximum = "100.5", .venueMs = nowMs - 5000, .receivedAt = now};
    order(OrderSide::buy, "0.8", "0", OrderKind::market);
    auto p = run();
    EXPECT_TRUE(p.venuePriceCapped);
    EXPECT_EQ(*p.matchingPriceCap, 100.5);
    EXPECT_EQ(p.status, PreviewStatus::partial);
    order(OrderSide::buy, "0.8", "102");
    EXPECT_EQ(run().status, PreviewStatus::venuePostOnly);
    EXPECT_TRUE(run().venuePostOnlyWouldCross);
    in.ticker->venueMs = nowMs - 5001;
    EXPECT_EQ(run().status, PreviewStatus::venueLimitsUnavailable);
}

TEST_F(Preview, NoneWithoutASelectedMarket) {
    in.market = nullptr;
    EXPECT_FALSE(execution_preview::estimate(in));
}

} // namespace
