#include "trading/order_review.hpp"

#include "support.hpp"

#include <functional>
#include <vector>

namespace trading::order_review {
namespace {

using base::Error;
using crypto_model::OrderKind;
using crypto_model::OrderSide;
using crypto_model::TimeInForce;
using test::FailsWith;
using test::parsed;
using test::Succeeds;

constexpr std::uint64_t startMs = 1767000000000;
constexpr double startMedia = 1000;
const std::string cloid = "0x" + std::string(32, '1');
const std::string label = "0x" + std::string(32, '2');

// A desk ready to trade on the Hyperliquid test network: an approved owner and agent, a fresh
// account, BTC selected with a book of 100 / 101 received and stamped now, and a limit ticket to
// buy 0.01 at 100. A test changes what it needs and reads a snapshot of it.
struct Desk {
    Desk() {
        add("BTC", 3);
        quote("100", "101");
        limit("0.01", "100");
    }

    void add(std::string_view name, std::uint32_t asset) {
        crypto_model::Market market;
        (void)market.name.set(name);
        (void)market.tickSize.set("0.1");
        (void)market.amountStep.set("0.01");
        (void)market.minimumAmount.set("0.01");
        (void)market.baseAssetAddress.set("0x" + std::string(40, 'c'));
        (void)market.baseAssetSubId.set("0");
        market.assetIndex = asset;
        market.sizeDecimals = 4;
        market.maxLeverage = 20;
        market.active = true;
        markets.push_back(market);
        selected = markets.size() - 1;
    }

    void quote(std::string_view bid, std::string_view ask) {
        book = {};
        const std::string snapshot = R"({"time":)" + std::to_string(startMs) + R"(,"levels":[[{"px":")" +
                                     std::string{bid} + R"(","sz":"5","n":1}],[{"px":")" + std::string{ask} +
                                     R"(","sz":"5","n":1}]]})";
        EXPECT_TRUE(book.replace(parsed(snapshot), crypto_model::BookFormat::hyperliquid, startMedia));
    }

    void limit(std::string_view size, std::string_view price, OrderSide side = OrderSide::buy) {
        ticket = {};
        (void)ticket.size.set(size);
        (void)ticket.price.set(price);
        ticket.kind = OrderKind::limit;
        ticket.side = side;
        ticket.slippageBps = 50;
    }

    // A take-profit sell of one at 100, triggered at `trigger`: valued at its trigger.
    void takeProfitSell(std::string_view trigger) {
        limit("1", "100", OrderSide::sell);
        ticket.kind = OrderKind::takeProfit;
        (void)ticket.trigger.set(trigger);
    }

    // Derive's ETH-PERP in place of BTC, with a limit ticket to buy 1 at 2000 paying at most 10.
    void derive() {
        venue = Venue::derive;
        markets.clear();
        add("ETH-PERP", 0);
        limit("1", "2000");
        (void)ticket.maxFee.set("10");
    }

    Snapshot snapshot() const {
        const bool listed = selected && *selected < markets.size();
        return {.book = book,
                .ticket = ticket,
                .network = network,
                .venue = venue,
                .journal_held = journal_held,
                .live_unlocked = live_unlocked,
                .owner = owner,
                .agent = agent,
                .agent_verified = agent_verified,
                .account_refreshed = account_refreshed,
                .phase = phase,
                .selected = listed ? std::optional{markets[*selected].name.view()} : std::nullopt,
                .markets = markets,
                .selected_index = selected,
                .open_orders = open_orders ? &*open_orders : nullptr,
                .subaccount = subaccount};
    }

    crypto_model::Book book;
    crypto_model::OrderDraft ticket;
    std::vector<crypto_model::Market> markets;
    std::optional<std::size_t> selected;
    VenueNetwork network = VenueNetwork::testnet;
    Venue venue = Venue::hyperliquid;
    bool journal_held = false;
    bool live_unlocked = false;
    std::string owner = "0x" + std::string(40, 'b');
    std::string agent = "0x" + std::string(40, 'a');
    bool agent_verified = true;
    double account_refreshed = startMedia;
    IntentPhase phase = IntentPhase::empty;
    std::optional<json::Value> open_orders;
    std::string subaccount = "30769";
    Clock now{.media = startMedia, .wall_ms = startMs};
};

struct Case {
    const char* what;
    std::function<void(Desk&)> arrange;
    std::optional<Error> error; // none: passes
};

void expectOutcome(const Case& k, const base::Result<void>& result) {
    if (k.error)
        EXPECT_THAT(result, FailsWith(*k.error)) << k.what;
    else
        EXPECT_THAT(result, Succeeds()) << k.what;
}

TEST(OrderReview, ReadinessRefusesInItsOrder) {
    const Case cases[] = {
        {"ready", [](Desk&) {}, std::nullopt},
        {"journal unreadable, and live and locked",
         [](Desk& d) {
             d.journal_held = true;
             d.network = VenueNetwork::live;
         },
         Error::OrderJournalUnreadable},
        {"live, not unlocked, and no owner",
         [](Desk& d) {
             d.network = VenueNetwork::live;
             d.owner.clear();
         },
         Error::LiveTradingLocked},
        {"live, unlocked",
         [](Desk& d) {
             d.network = VenueNetwork::live;
             d.live_unlocked = true;
         },
         std::nullopt},
        {"no owner", [](Desk& d) { d.owner.clear(); }, Error::WalletApprovalRequired},
        {"no agent key", [](Desk& d) { d.agent.clear(); }, Error::WalletApprovalRequired},
        {"agent not approved, account stale",
         [](Desk& d) {
             d.agent_verified = false;
             d.account_refreshed = 0;
         },
         Error::WalletApprovalRequired},
        {"account never refreshed", [](Desk& d) { d.account_refreshed = 0; },
         Error::RefreshAccountBeforeTrading},
        {"account 30 s old", [](Desk& d) { d.now.media += accountFreshSeconds; }, std::nullopt},
        {"account 30.1 s old", [](Desk& d) { d.now.media += accountFreshSeconds + 0.1; },
         Error::RefreshAccountBeforeTrading},
        {"submitting, no market",
         [](Desk& d) {
             d.phase = IntentPhase::submitting;
             d.selected.reset();
         },
         Error::ReconcilePendingOrderBeforeRetry},
        {"unknown", [](Desk& d) { d.phase = IntentPhase::unknown; }, Error::ReconcilePendingOrderBeforeRetry},
        {"resolved", [](Desk& d) { d.phase = IntentPhase::resolved; }, std::nullopt},
        {"no market", [](Desk& d) { d.selected.reset(); }, Error::SelectVenueMarket},
    };
    for (const Case& k : cases) {
        Desk d;
        k.arrange(d);
        expectOutcome(k, readiness(d.snapshot(), d.now));
    }
}

TEST(OrderReview, FreshBookRule) {
    const struct {
        const char* what;
        std::function<void(Desk&)> arrange;
        bool fresh;
    } cases[] = {
        {"received and stamped now", [](Desk&) {}, true},
        {"3 s old", [](Desk& d) { d.now.media += bookFreshSeconds; }, true},
        {"3.5 s old", [](Desk& d) { d.now.media += 3.5; }, false},
        {"received in the future", [](Desk& d) { d.now.media -= 0.1; }, false},
        {"venue time 3000 ms behind", [](Desk& d) { d.now.wall_ms += bookLagMs; }, true},
        {"venue time 3001 ms behind", [](Desk& d) { d.now.wall_ms += bookLagMs + 1; }, false},
        {"venue time ahead of the wall clock", [](Desk& d) { d.now.wall_ms -= 1; }, false},
        {"never received", [](Desk& d) { d.book = {}; }, false},
    };
    for (const auto& k : cases) {
        Desk d;
        k.arrange(d);
        EXPECT_EQ(freshBook(d.book, d.now), k.fresh) << k.what;
    }
}

TEST(OrderReview, HyperliquidOrderRefusals) {
    const Case ready[] = {
        {"journal unreadable, stale book",
         [](Desk& d) {
             d.journal_held = true;
             d.now.media += 3.5;
         },
         Error::OrderJournalUnreadable},
        {"book 3.5 s old, no market",
         [](Desk& d) {
             d.now.media += 3.5;
             d.selected.reset();
         },
         Error::FreshVenueBookRequired},
        {"venue time 3001 ms behind", [](Desk& d) { d.now.wall_ms += 3001; }, Error::FreshVenueBookRequired},
        {"no market", [](Desk& d) { d.selected.reset(); }, Error::SelectVenueMarket},
    };
    for (const Case& k : ready) {
        Desk d;
        k.arrange(d);
        expectOutcome(k, hyperliquidOrderReady(d.snapshot(), d.now));
    }
    // The value cap is inclusive, 10000 on testnet and 1000 live; a sell is valued at no less than
    // the best bid, a trigger sell at no less than its trigger.
    const Case order[] = {
        {"worth 10000", [](Desk& d) { d.limit("100", "100"); }, std::nullopt},
        {"worth a cent over 10000", [](Desk& d) { d.limit("100.0001", "100"); }, Error::OrderValueLimit},
        {"live, worth 1000",
         [](Desk& d) {
             d.network = VenueNetwork::live;
             d.limit("10", "100");
         },
         std::nullopt},
        {"live, worth 1001",
         [](Desk& d) {
             d.network = VenueNetwork::live;
             d.limit("10", "100.1");
         },
         Error::OrderValueLimit},
        {"sell under the bid valued at the bid", [](Desk& d) { d.limit("101", "1", OrderSide::sell); },
         Error::OrderValueLimit},
        {"trigger sell valued at its trigger of 10001", [](Desk& d) { d.takeProfitSell("10001"); },
         Error::OrderValueLimit},
        {"trigger sell valued at its trigger of 9000", [](Desk& d) { d.takeProfitSell("9000"); },
         std::nullopt},
    };
    for (const Case& k : order) {
        Desk d;
        k.arrange(d);
        const auto draft = hyperliquidOrder(d.snapshot(), cloid, d.now);
        expectOutcome(k, draft ? base::Result<void>{} : base::fail(draft.error()));
    }
}

TEST(OrderReview, HyperliquidOrderBuildsTheTicketsAction) {
    const Desk d;
    const auto draft = hyperliquidOrder(d.snapshot(), cloid, d.now);
    ASSERT_THAT(draft, Succeeds());
    EXPECT_EQ(draft->action, R"({"type":"order","orders":[{"a":3,"b":true,"p":"100","s":"0.01","r":false,)"
                             R"("t":{"limit":{"tif":"Gtc"}},"c":")" +
                                 cloid + R"("}],"grouping":"na"})");
    EXPECT_EQ(draft->operation, IntentOperation::order);
    EXPECT_EQ(draft->cloid, cloid);
    EXPECT_FALSE(draft->derive_nonce);
}

TEST(OrderReview, DeriveOrderRefusals) {
    const Case cases[] = {
        {"limit", [](Desk&) {}, std::nullopt},
        {"journal unreadable", [](Desk& d) { d.journal_held = true; }, Error::OrderJournalUnreadable},
        {"no market, trigger",
         [](Desk& d) {
             d.selected.reset();
             d.ticket.kind = OrderKind::stopLoss;
         },
         Error::SelectVenueMarket},
        {"trigger", [](Desk& d) { d.ticket.kind = OrderKind::stopLoss; },
         Error::DeriveV1SupportsLimitAndMarket},
        {"resting reduce-only", [](Desk& d) { d.ticket.reduceOnly = true; },
         Error::DeriveReduceOnlyRequiresNonRestingOrder},
        {"reduce-only, immediate or cancel",
         [](Desk& d) {
             d.ticket.reduceOnly = true;
             d.ticket.tif = TimeInForce::ioc;
         },
         std::nullopt},
        {"no fee", [](Desk& d) { d.ticket.maxFee.clear(); }, Error::MaximumFeePerUnitRequired},
        {"limit, stale book", [](Desk& d) { d.now.media += 10; }, std::nullopt},
        {"market, stale book",
         [](Desk& d) {
             d.ticket.kind = OrderKind::market;
             d.now.media += 10;
         },
         Error::FreshVenueBookRequired},
        {"market, fresh book", [](Desk& d) { d.ticket.kind = OrderKind::market; }, std::nullopt},
        {"no subaccount", [](Desk& d) { d.subaccount.clear(); }, Error::ExplicitSubaccountRequired},
        {"subaccount 0", [](Desk& d) { d.subaccount = "0"; }, Error::ExplicitSubaccountRequired},
        {"fee 2 x 60",
         [](Desk& d) {
             (void)d.ticket.size.set("2");
             (void)d.ticket.maxFee.set("60");
         },
         Error::OrderValueLimit},
        {"sell of 3000 at 0.5 valued at the fresh bid of 100",
         [](Desk& d) {
             d.limit("3000", "0.5", OrderSide::sell);
             (void)d.ticket.maxFee.set("0.01");
         },
         Error::OrderValueLimit},
        {"the same sell without a fresh book valued at its limit",
         [](Desk& d) {
             d.limit("3000", "0.5", OrderSide::sell);
             (void)d.ticket.maxFee.set("0.01");
             d.now.media += 10;
         },
         std::nullopt},
        {"live sell valued at the fresh bid",
         [](Desk& d) {
             d.network = VenueNetwork::live;
             d.limit("1", "0.5", OrderSide::sell);
             (void)d.ticket.maxFee.set("0.01");
         },
         std::nullopt},
        {"live sell without a fresh bid",
         [](Desk& d) {
             d.network = VenueNetwork::live;
             d.limit("1", "0.5", OrderSide::sell);
             (void)d.ticket.maxFee.set("0.01");
             d.now.media += 10;
         },
         Error::FreshBidRequiredForSell},
    };
    for (const Case& k : cases) {
        Desk d;
        d.derive();
        k.arrange(d);
        const auto order = deriveOrder(d.snapshot(), d.now);
        expectOutcome(k, order ? base::Result<void>{} : base::fail(order.error()));
    }
}

TEST(OrderReview, DeriveOrderParameters) {
    Desk d;
    d.derive();
    const auto order = deriveOrder(d.snapshot(), d.now);
    ASSERT_THAT(order, Succeeds());
    const Draft draft = deriveOrderDraft(d.ticket, *order, label);
    EXPECT_EQ(draft.action,
              R"({"subaccount_id":30769,"instrument_name":"ETH-PERP","direction":"buy","amount":"1",)"
              R"("limit_price":"2000","max_fee":"10","order_type":"limit","time_in_force":"gtc",)"
              R"("reduce_only":false,"label":")" +
                  label + "\"}");
    EXPECT_EQ(draft.cloid, label);
    EXPECT_EQ(draft.subaccount, 30769u);
    EXPECT_TRUE(draft.derive_nonce);
}

TEST(OrderReview, Leverage) {
    const Case cases[] = {
        {"5x", [](Desk&) {}, std::nullopt},
        {"journal unreadable", [](Desk& d) { d.journal_held = true; }, Error::OrderJournalUnreadable},
        {"Derive, no market",
         [](Desk& d) {
             d.venue = Venue::derive;
             d.selected.reset();
         },
         Error::SelectVenueMarket},
        {"Derive", [](Desk& d) { d.venue = Venue::derive; }, Error::DeriveLeverageSetByVenueMargin},
    };
    for (const Case& k : cases) {
        Desk d;
        k.arrange(d);
        const auto draft = leverage(d.snapshot(), 5, true);
        expectOutcome(k, draft ? base::Result<void>{} : base::fail(draft.error()));
    }
    const Desk d;
    EXPECT_THAT(leverage(d.snapshot(), 0, true), FailsWith(Error::InvalidLeverage));
    EXPECT_THAT(leverage(d.snapshot(), 21, true), FailsWith(Error::InvalidLeverage))
        << "above the maximum of 20";
    const auto draft = leverage(d.snapshot(), 20, false);
    ASSERT_THAT(draft, Succeeds());
    EXPECT_EQ(draft->action, R"({"type":"updateLeverage","asset":3,"isCross":false,"leverage":20})");
    EXPECT_EQ(draft->operation, IntentOperation::leverage);
    EXPECT_TRUE(draft->cloid.empty());
}

TEST(OrderReview, IntentStampsTheDraft) {
    const Desk d;
    const auto intent = order_review::intent(d.snapshot(), {.action = "{}", .cloid = cloid},
                                             {.id = label, .nonce = startMs}, d.now);
    ASSERT_THAT(intent, Succeeds());
    EXPECT_EQ(intent->network, VenueNetwork::testnet);
    EXPECT_EQ(intent->venue, Venue::hyperliquid);
    EXPECT_EQ(intent->owner.view(), d.owner);
    EXPECT_EQ(intent->agent.view(), d.agent);
    EXPECT_EQ(intent->market.view(), "BTC");
    EXPECT_EQ(intent->id.view(), label);
    EXPECT_EQ(intent->cloid.view(), cloid);
    EXPECT_EQ(intent->action.view(), "{}");
    EXPECT_EQ(intent->nonce, startMs);
    EXPECT_EQ(intent->created_at, startMs);
    EXPECT_EQ(intent->expires_ms, startMs + reviewLifeMs);
    EXPECT_EQ(intent->phase, IntentPhase::reviewed);
    EXPECT_EQ(intent->operation, IntentOperation::order);

    const Draft derive{.action = "{}", .subaccount = 30769, .derive_nonce = true};
    const auto scaled = order_review::intent(d.snapshot(), derive, {.id = label, .nonce = startMs}, d.now);
    ASSERT_THAT(scaled, Succeeds());
    EXPECT_EQ(scaled->nonce, startMs * deriveNonceScale);
    EXPECT_EQ(scaled->subaccount, 30769u);
    EXPECT_THAT(order_review::intent(d.snapshot(), derive, {.id = label, .nonce = UINT64_MAX / 2}, d.now),
                FailsWith(Error::Overflow));

    EXPECT_THAT(
        order_review::intent(d.snapshot(), {.action = "{}", .cloid = cloid + "00"}, {.id = label}, d.now),
        FailsWith(Error::InvalidText))
        << "a cloid of 36 bytes";
    Desk stale;
    stale.now.media += accountFreshSeconds + 1;
    EXPECT_THAT(order_review::intent(stale.snapshot(), {.action = "{}"}, {.id = label}, stale.now),
                FailsWith(Error::RefreshAccountBeforeTrading))
        << "the checks run again";
}

TEST(OrderReview, IntentCountsGroupedLegs) {
    const auto action = [](int legs, std::string_view grouping) {
        std::string orders;
        for (int i = 0; i < legs; ++i)
            orders += std::string{i ? "," : ""} + R"({"a":3,"b":true,"p":"100","s":"1","r":false,"c":"0x)" +
                      std::string(31, '0') + std::to_string(i) + "\"}";
        return R"({"type":"order","orders":[)" + orders + R"(],"grouping":")" + std::string{grouping} + "\"}";
    };
    const struct {
        int legs;
        std::string_view grouping;
        IntentOperation operation;
        Venue venue;
        std::optional<std::uint8_t> count; // none: refused
    } cases[] = {
        {3, "normalTpsl", IntentOperation::order, Venue::hyperliquid, 3},
        {2, "normalTpsl", IntentOperation::order, Venue::hyperliquid, 2},
        {1, "na", IntentOperation::order, Venue::hyperliquid, 0},
        {4, "normalTpsl", IntentOperation::order, Venue::hyperliquid, std::nullopt},
        {1, "normalTpsl", IntentOperation::order, Venue::hyperliquid, std::nullopt},
        {4, "normalTpsl", IntentOperation::cancel, Venue::hyperliquid, 0},
        {4, "normalTpsl", IntentOperation::order, Venue::derive, 0},
    };
    for (const auto& k : cases) {
        Desk d;
        d.venue = k.venue;
        const auto intent = order_review::intent(
            d.snapshot(), {.action = action(k.legs, k.grouping), .operation = k.operation}, {.id = label},
            d.now);
        if (k.count)
            EXPECT_EQ(intent ? intent->leg_count : 255, *k.count) << k.legs << " " << k.grouping;
        else
            EXPECT_THAT(intent, FailsWith(Error::InvalidBracketOrder)) << k.legs << " " << k.grouping;
    }
}

TEST(OrderReview, HyperliquidCancelFindsTheOrderOnTheSelectedDex) {
    const std::string orders = R"([{"coin":"xyz:GOLD","oid":7},{"coin":"ETH","oid":"8","cloid":")" + cloid +
                               R"("},{"coin":"ETH","oid":9,"cloid":5},{"coin":"ETH","oid":10,"cloid":")" +
                               cloid + R"(00"},{"coin":")" + std::string(96, 'E') + R"(","oid":11}])";
    const struct {
        const char* what;
        std::function<void(Desk&)> arrange;
        std::uint64_t oid;
        std::optional<Error> error;
    } cases[] = {
        {"on the main dex by its text", [](Desk&) {}, 8, std::nullopt},
        {"on another dex", [](Desk&) {}, 7, Error::OpenOrderNotFoundForSelectedMarket},
        {"not listed", [](Desk&) {}, 12, Error::OpenOrderNotFoundForSelectedMarket},
        {"orders not read", [](Desk& d) { d.open_orders.reset(); }, 8,
         Error::OpenOrderNotFoundForSelectedMarket},
        {"a cloid that is not a string", [](Desk&) {}, 9, Error::InvalidText},
        {"a cloid of 36 bytes", [](Desk&) {}, 10, Error::InvalidText},
        {"a coin of 96 bytes", [](Desk&) {}, 11, Error::InvalidText},
        {"pending before the wallet",
         [](Desk& d) {
             d.phase = IntentPhase::unknown;
             d.owner.clear();
         },
         8, Error::ReconcilePendingOrderBeforeRetry},
        {"no wallet before the order", [](Desk& d) { d.owner.clear(); }, 12, Error::WalletApprovalRequired},
        {"account stale", [](Desk& d) { d.account_refreshed = 0; }, 8, Error::RefreshAccountBeforeTrading},
    };
    for (const auto& k : cases) {
        Desk d;
        d.open_orders = parsed(orders);
        k.arrange(d);
        const auto target = hyperliquidCancelTarget(d.snapshot(), k.oid, d.now);
        if (k.error) {
            EXPECT_THAT(target, FailsWith(*k.error)) << k.what;
            continue;
        }
        ASSERT_THAT(target, Succeeds()) << k.what;
        EXPECT_EQ(target->market, "ETH");
        EXPECT_EQ(target->cloid, cloid);
    }

    Desk d;
    d.add("ETH", 4);
    const auto draft = hyperliquidCancel(d.snapshot(), 8, {.market = "ETH", .cloid = cloid});
    ASSERT_THAT(draft, Succeeds());
    EXPECT_EQ(draft->action, R"({"type":"cancel","cancels":[{"a":4,"o":8}]})");
    EXPECT_EQ(draft->operation, IntentOperation::cancel);
    EXPECT_EQ(draft->cloid, cloid);
    EXPECT_EQ(draft->order_id, 8u);
    d.selected.reset();
    EXPECT_THAT(hyperliquidCancel(d.snapshot(), 8, {.market = "ETH"}), FailsWith(Error::SelectVenueMarket));
}

TEST(OrderReview, DeriveCancelFindsTheOrderOfTheSubaccount) {
    const std::string orders = R"([{"order_id":"abc","subaccount_id":1,"instrument_name":"ETH-PERP"},)"
                               R"({"order_id":"abc","subaccount_id":"30769","instrument_name":"ETH-PERP"},)"
                               R"({"order_id":"bad","subaccount_id":30769,"instrument_name":"ETH\nPERP"}])";
    const struct {
        const char* what;
        std::function<void(Desk&)> arrange;
        std::string id;
        std::optional<Error> error;
    } cases[] = {
        {"of the scope's subaccount", [](Desk&) {}, "abc", std::nullopt},
        {"journal unreadable", [](Desk& d) { d.journal_held = true; }, "abc", Error::OrderJournalUnreadable},
        {"pending", [](Desk& d) { d.phase = IntentPhase::submitting; }, "",
         Error::ReconcilePendingOrderBeforeRetry},
        {"empty id", [](Desk&) {}, "", Error::InvalidOrderId},
        {"an id of 80 bytes", [](Desk&) {}, std::string(80, 'a'), Error::InvalidOrderId},
        {"orders not read, no subaccount",
         [](Desk& d) {
             d.open_orders.reset();
             d.subaccount.clear();
         },
         "abc", Error::OpenOrderNotFoundForSelectedMarket},
        {"no subaccount", [](Desk& d) { d.subaccount.clear(); }, "abc", Error::ExplicitSubaccountRequired},
        {"another subaccount's", [](Desk& d) { d.subaccount = "2"; }, "abc",
         Error::OpenOrderNotFoundForSelectedMarket},
        {"not listed", [](Desk&) {}, "abd", Error::OpenOrderNotFoundForSelectedMarket},
        {"an instrument that is not text", [](Desk&) {}, "bad", Error::InvalidText},
        // Readiness comes later, at the shared last step: an unknown order is reported first.
        {"no wallet", [](Desk& d) { d.owner.clear(); }, "abc", std::nullopt},
    };
    for (const auto& k : cases) {
        Desk d;
        d.derive();
        d.open_orders = parsed(orders);
        k.arrange(d);
        const auto target = deriveCancelTarget(d.snapshot(), k.id);
        if (k.error) {
            EXPECT_THAT(target, FailsWith(*k.error)) << k.what;
            continue;
        }
        ASSERT_THAT(target, Succeeds()) << k.what;
        EXPECT_EQ(target->market, "ETH-PERP");
        EXPECT_TRUE(target->cloid.empty());
    }

    Desk d;
    d.derive();
    const auto draft = deriveCancel(d.snapshot(), "abc", {.market = "ETH-PERP"});
    ASSERT_THAT(draft, Succeeds());
    EXPECT_EQ(draft->action, R"({"subaccount_id":30769,"order_id":"abc","instrument_name":"ETH-PERP"})");
    EXPECT_EQ(draft->operation, IntentOperation::cancel);
    EXPECT_TRUE(draft->cloid.empty());
    EXPECT_EQ(draft->venue_order_id, "abc");
    EXPECT_EQ(draft->subaccount, 30769u);
    d.subaccount.clear();
    EXPECT_THAT(deriveCancel(d.snapshot(), "abc", {.market = "ETH-PERP"}),
                FailsWith(Error::ExplicitSubaccountRequired));
    d.selected.reset();
    EXPECT_THAT(deriveCancel(d.snapshot(), "abc", {.market = "ETH-PERP"}),
                FailsWith(Error::SelectVenueMarket));
}

TEST(OrderReview, CancelMarketSelectsByExactName) {
    Desk d;
    d.add("ETH", 4);
    EXPECT_EQ(cancelMarket(d.snapshot(), "ETH").value_or(0), std::nullopt) << "already selected";
    EXPECT_EQ(cancelMarket(d.snapshot(), "BTC").value_or(std::nullopt), 0u);
    EXPECT_THAT(cancelMarket(d.snapshot(), "eth"), FailsWith(Error::UnknownVenueMarket));
    d.selected.reset();
    EXPECT_EQ(cancelMarket(d.snapshot(), "ETH").value_or(std::nullopt), 1u) << "none selected";
    d.phase = IntentPhase::unknown;
    EXPECT_THAT(cancelMarket(d.snapshot(), "ETH"), FailsWith(Error::ReconcilePendingOrderBeforeRetry));
}

TEST(OrderReview, ExecutionContract) {
    const struct {
        Venue venue;
        std::optional<std::string_view> selected;
        std::string_view name;
        bool contract;
    } cases[] = {
        {Venue::hyperliquid, "BTC", "ETH", true},
        {Venue::hyperliquid, "BTC", "xyz:GOLD", false},
        {Venue::hyperliquid, "xyz:OIL", "xyz:GOLD", true},
        {Venue::hyperliquid, "BTC", "@107", false},
        {Venue::hyperliquid, "BTC", "PURR/USDC", false},
        {Venue::hyperliquid, std::nullopt, "ETH", false},
        {Venue::hyperliquid, "BTC", "", false},
        {Venue::derive, std::nullopt, "ETH-PERP", true},
        {Venue::derive, "ETH-PERP", "", false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(executionContract(k.venue, k.selected, k.name), k.contract) << k.name;
}

} // namespace
} // namespace trading::order_review
