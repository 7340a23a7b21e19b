// A controller ready to trade on the Hyperliquid test network: an approved owner and agent, a
// fresh account, one selected market with a fresh book, a filled limit ticket, and clocks the test
// moves by hand.
#pragma once

#include "controller_fixture.hpp"

#include "app/crypto/review.hpp"
#include "app/crypto/submission.hpp"
#include "trading/order_journal.hpp"

#include "json/value.hpp"
#include "json/write.hpp"

#include <map>
#include <string>

namespace crypto_fixture {

class Trading : public Controller {
protected:
    static constexpr std::uint64_t startMs = 1767000000000;
    static constexpr double startMedia = 1000;

    // A journal value as text: a string as it stands, a fixed text buffer ({"buffer", "len"}) as the
    // text it holds, an array as its items' texts quoted in brackets, anything else as written.
    static std::string journalText(const json::Value& value) {
        if (const std::string* text = value.asString()) return *text;
        if (const json::Array* items = value.asArray()) {
            std::string out;
            for (const json::Value& item : *items)
                out += (out.empty() ? "\"" : ",\"") + journalText(item) + "\"";
            return "[" + out + "]";
        }
        const std::string* buffer = json::memberOrNull(value, "buffer").asString();
        const std::optional<double> length = json::number(json::memberOrNull(value, "len"));
        if (buffer && length && *length <= static_cast<double>(buffer->size()))
            return buffer->substr(0, static_cast<std::size_t>(*length));
        return json::write(value);
    }

    void SetUp() override {
        Controller::SetUp();
        recording_kesto::cryptoKeys()[{0, 0}] = agent;
        recording_kesto::cryptoKeys()[{2, 0}] = agent;
        start(true);
        c().offline = false;
        c().held_clock = trading::order_review::Clock{.media = startMedia, .wall_ms = startMs};
        ASSERT_TRUE(crypto::acceptOwner(c(), owner));
        crypto::loadAgent(c());
        c().agent_verified = true;
        c().portfolio.last_refresh = clock().media;
        selectMarket("BTC", 3);
        ticket("0.01", "100");
    }

    void selectMarket(const std::string& name, std::uint32_t asset) {
        trading::crypto_model::Market market;
        ASSERT_TRUE(market.name.set(name));
        ASSERT_TRUE(market.tickSize.set("0.1"));
        ASSERT_TRUE(market.amountStep.set("0.01"));
        ASSERT_TRUE(market.minimumAmount.set("0.01"));
        ASSERT_TRUE(market.baseAssetAddress.set("0x" + std::string(40, 'c')));
        ASSERT_TRUE(market.baseAssetSubId.set("0"));
        market.assetIndex = asset;
        market.sizeDecimals = 4;
        market.maxLeverage = 20;
        market.active = true;
        c().market_data.markets.push_back(market);
        c().market_data.selected = c().market_data.markets.size() - 1;
        c().selected_market = market.name;
        book("100", "101");
    }

    // A book of one level a side, received now and stamped now.
    void book(const std::string& bid, const std::string& ask) {
        const auto snapshot = json::parse(R"({"coin":"BTC","time":)" + std::to_string(clock().wall_ms) +
                                          R"(,"levels":[[{"px":")" + bid + R"(","sz":"5","n":1}],[{"px":")" +
                                          ask + R"(","sz":"5","n":1}]]})");
        ASSERT_TRUE(snapshot);
        c().book = {};
        ASSERT_TRUE(
            c().book.replace(*snapshot, trading::crypto_model::BookFormat::hyperliquid, clock().media));
    }

    void ticket(const std::string& size, const std::string& price,
                trading::crypto_model::OrderSide side = trading::crypto_model::OrderSide::buy) {
        auto& t = c().ticket;
        t = {};
        ASSERT_TRUE(t.size.set(size));
        ASSERT_TRUE(t.price.set(price));
        t.kind = trading::crypto_model::OrderKind::limit;
        t.side = side;
        t.slippageBps = 50;
    }

    void useDerive() {
        ASSERT_TRUE(crypto::setVenue(c(), trading::order_journal::Venue::derive));
        ASSERT_TRUE(crypto::acceptOwner(c(), owner));
        ASSERT_TRUE(crypto::currentScope(c()).subaccount.set("30769"));
        crypto::loadAgent(c());
        c().agent_verified = true;
        c().portfolio.last_refresh = clock().media;
        selectMarket("ETH-PERP", 0);
        ticket("1", "2000");
        ASSERT_TRUE(c().ticket.maxFee.set("10"));
    }

    void useLive() {
        recording_kesto::cryptoKeys()[{1, 0}] = agent;
        ASSERT_TRUE(crypto::setNetwork(c(), trading::order_journal::VenueNetwork::live));
        ASSERT_TRUE(crypto::acceptOwner(c(), owner));
        crypto::loadAgent(c());
        c().agent_verified = true;
        // The user unlocked live trading for this owner.
        ASSERT_TRUE(crypto::applyLiveConsent(c(), crypto::consentScope(c()), true, crypto::Origin::user));
        c().portfolio.last_refresh = clock().media;
        selectMarket("BTC", 3);
        // The new network's scope starts from the ticket's defaults.
        ticket("0.01", "100");
    }

    trading::order_journal::OrderIntent& intent() { return crypto::currentScope(c()).intent; }
    std::string reviewId() { return intent().id.str(); }
    // The intent as the state file on disk holds it.
    trading::order_journal::OrderIntent saved() {
        return trading::order_journal::read(*recording_kesto::cryptoState())
            ->scopes[crypto::scopeIndex(c())]
            .intent;
    }
    // The current scope's intent in a written state file, read as plain JSON: each member's text,
    // see journalText. Empty when the file holds no such intent.
    std::map<std::string, std::string> journal(const std::string& file) {
        std::map<std::string, std::string> fields;
        const base::Result<json::Value> parsed = json::parse(file);
        const json::Array* scopes = parsed ? json::memberOrNull(*parsed, "scopes").asArray() : nullptr;
        const std::size_t index = crypto::scopeIndex(c());
        if (!scopes || index >= scopes->size()) return fields;
        const json::Object* intent = json::memberOrNull((*scopes)[index], "intent").asObject();
        if (!intent) return fields;
        for (const json::Member& member : intent->members()) fields[member.key] = journalText(member.value);
        return fields;
    }
    // The same of the state file on disk.
    std::map<std::string, std::string> journal() { return journal(*recording_kesto::cryptoState()); }

    std::size_t requests() const { return count(recording_kesto::Kind::cryptoRequest); }
    recording_kesto::Call lastRequest() const {
        return recording_kesto::callsOf(recording_kesto::Kind::cryptoRequest).back();
    }

    // What one account refresh of the owner, who has an agent, sends: the margin account, the spot
    // balances, the open orders, the fills and the agent list.
    static constexpr std::size_t refreshRequests = 5;
    const std::string agent = "0x" + std::string(40, 'a');
    const std::string owner = "0x" + std::string(40, 'b');
};

} // namespace crypto_fixture
