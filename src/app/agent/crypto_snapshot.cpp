// The agent's view of the controller: scope and authorisation, a page of markets, the selected
// market's book and candles, the account documents as received, the preview, the proposal, the
// ticket and the journalled review.
#include "app/agent/crypto_operations.hpp"

#include "app/agent/crypto_snapshot_writers.hpp"
#include "app/crypto/panes/market_views_draw.hpp"
#include "app/crypto/review.hpp"
#include "app/crypto/venue_stream_account.hpp"
#include "base/clock_units.hpp"

#include <algorithm>

namespace app::crypto::crypto_rpc {
namespace {

using crypto::Controller;

constexpr std::array<std::string_view, 7> phaseNames = {"empty",    "reviewed", "submitting", "unknown",
                                                        "accepted", "rejected", "resolved"};
constexpr std::array<std::string_view, 3> operationNames = {"order", "cancel", "leverage"};
constexpr std::array<std::string_view, 4> legNames = {"unknown", "accepted", "rejected", "resolved"};
using base::clock_units::msPerSecond;

json::Value ageMs(double receivedAt, double now) {
    if (receivedAt <= 0) return {};
    return std::max(0.0, (now - receivedAt) * msPerSecond);
}

constexpr std::array<std::string_view, 3> sourceNames = {"snapshot", "venue_stream", "public_context"};

json::Value number(const std::optional<double>& value) { return value ? json::Value{*value} : json::Value{}; }

std::string_view networkName(trading::order_journal::VenueNetwork network) {
    return network == trading::order_journal::VenueNetwork::live ? "live" : "testnet";
}

json::Value liveData(const crypto_ui::MarketDataView& v) {
    json::Object out;
    out.add("network", v.network == 1 ? "live" : "testnet");
    out.add("source", sourceNames[static_cast<std::size_t>(v.source)]);
    out.add("fresh", v.fresh);
    out.add("source_timestamp_ms", json::unsignedNumber(v.source_timestamp_ms));
    out.add("age_ms", number(v.age_ms));
    out.add("bid", number(v.bid));
    out.add("ask", number(v.ask));
    out.add("mark", number(v.mark));
    out.add("change_percent", number(v.change_percent));
    out.add("iv", number(v.iv));
    out.add("delta", number(v.delta));
    out.add("gamma", number(v.gamma));
    out.add("theta", number(v.theta));
    out.add("vega", number(v.vega));
    out.add("day_volume_usd", number(v.day_volume_usd));
    out.add("open_interest", number(v.open_interest));
    out.add("funding_rate", number(v.funding_rate));
    return out;
}

json::Value market(const App& app, const trading::crypto_model::Market& m, std::size_t index) {
    json::Object out;
    out.add("name", m.name.view());
    out.add("asset_id", static_cast<std::int64_t>(m.assetIndex));
    out.add("size_decimals", static_cast<std::int64_t>(m.sizeDecimals));
    out.add("max_leverage", static_cast<std::int64_t>(m.maxLeverage));
    out.add("option", m.option);
    out.add("active", m.active);
    out.add("iv", number(m.impliedVolatility));
    out.add("delta", number(m.delta));
    out.add("gamma", number(m.gamma));
    out.add("theta", number(m.theta));
    out.add("vega", number(m.vega));
    out.add("mark", m.mark);
    out.add("change_percent", m.changePercent);
    out.add("funding", m.funding);
    out.add("volume", m.dayVolume);
    out.add("tick", m.tickSize.view());
    out.add("step", m.amountStep.view());
    out.add("live_data", liveData(market_views::marketData(app, index)));
    return out;
}

json::Value levels(std::span<const trading::crypto_model::BookLevel> side) {
    json::Array out;
    for (const auto& level : side) {
        json::Object entry;
        entry.add("price", level.price.view());
        entry.add("size", level.size.view());
        out.emplace_back(std::move(entry));
    }
    return out;
}

json::Value stream(const Controller& c) {
    const auto& book = c.book;
    json::Object out;
    out.add("connected", c.stream.connected);
    json::Array subscribed;
    for (const auto& slot : c.stream.tickers.slots) subscribed.emplace_back(slot.name.view());
    out.add("ticker_subscriptions", std::move(subscribed));
    out.add("ticker_updates", static_cast<std::int64_t>(c.stream.ticker_updates));
    out.add("book_fresh", crypto::freshBook(c));
    out.add("book_age_ms", ageMs(book.receivedAt, crypto::mediaNow(c)));
    out.add("source_timestamp_ms", static_cast<std::int64_t>(book.venueTime));
    out.add("bids", levels(book.bidLevels()));
    out.add("asks", levels(book.askLevels()));
    return out;
}

json::Value trades(const Controller& c) {
    json::Array out;
    for (const auto& trade : c.stream.trades) {
        json::Object entry;
        entry.add("price", trade.price);
        entry.add("size", trade.size);
        entry.add("buy", trade.buy);
        entry.add("ts", static_cast<std::int64_t>(trade.time));
        out.emplace_back(std::move(entry));
    }
    return out;
}

json::Value accountStream(const Controller& c) {
    const crypto::VenueStream& s = c.stream;
    json::Object out;
    out.add("network", c.network == crypto::VenueNetwork::live ? "live" : "testnet");
    out.add("venue", c.venue == crypto::Venue::derive ? "derive" : "hyperliquid");
    out.add("connected", s.connected);
    out.add("account_age_ms", ageMs(c.portfolio.account_updated, crypto::mediaNow(c)));
    out.add("revision", static_cast<std::int64_t>(s.events.version));
    out.add("last_order_ms", static_cast<std::int64_t>(s.latest_order_ms));
    out.add("last_fill_ms", static_cast<std::int64_t>(s.latest_fill_ms));
    json::Array events;
    for (std::size_t i = 0; i < s.events.count; ++i) {
        const auto& event = s.events.events[i];
        json::Object entry;
        entry.add("kind", event.kind == trading::live_account::EventKind::fill ? "fill" : "order");
        entry.add("id", event.id.view());
        entry.add("contract", event.market.view());
        entry.add("status", event.status.view());
        entry.add("timestamp_ms", static_cast<std::int64_t>(event.time));
        events.emplace_back(std::move(entry));
    }
    out.add("events", std::move(events));
    return out;
}

json::Value candles(const Controller& c) {
    json::Array out;
    for (const auto& bar : c.market_data.candles) {
        json::Object candle;
        candle.add("ts", static_cast<std::int64_t>(bar.time * msPerSecond));
        candle.add("open", bar.open);
        candle.add("high", bar.high);
        candle.add("low", bar.low);
        candle.add("close", bar.close);
        candle.add("volume", bar.volume);
        out.emplace_back(std::move(candle));
    }
    return out;
}

// One mark per element of the account's position list, in its order; none without the list.
json::Value positionMarks(const App& app, const Controller& c) {
    json::Array out;
    if (!c.portfolio.account || !c.portfolio.account->isObject()) return out;
    const json::Array* rows =
        json::memberOrNull(*c.portfolio.account,
                           c.venue == crypto::Venue::derive ? "positions" : "assetPositions")
            .asArray();
    if (rows == nullptr) return out;
    for (const json::Value& row : *rows) {
        const market_views::PositionMark mark = market_views::positionData(app, row);
        json::Object entry;
        entry.add("contract", mark.contract);
        entry.add("network", networkName(mark.network));
        entry.add("fresh", mark.fresh);
        entry.add("mark_clock", mark.mark_clock);
        entry.add("mark", number(mark.mark));
        entry.add("age_ms", number(mark.age_ms));
        entry.add("estimated_pnl_usd", number(mark.estimated_pnl_usd));
        entry.add("liquidation_distance_percent", number(mark.liquidation_distance_percent));
        entry.add("excludes_fees_and_funding", mark.excludes_fees_and_funding);
        out.emplace_back(std::move(entry));
    }
    return out;
}

json::Value document(const std::optional<json::Value>& value) { return value ? *value : json::Value{}; }

base::Result<json::Value> review(const Controller& c) {
    const trading::order_journal::OrderIntent& intent = crypto::currentScope(c).intent;
    json::Object out;
    out.add("id", intent.id.view());
    out.add("phase", phaseNames[static_cast<std::size_t>(intent.phase)]);
    out.add("network", intent.network == crypto::VenueNetwork::live ? "live" : "testnet");
    out.add("venue", intent.venue == crypto::Venue::derive ? "derive" : "hyperliquid");
    out.add("owner", intent.owner.view());
    out.add("agent", intent.agent.view());
    out.add("market", intent.market.view());
    out.add("cloid", intent.cloid.view());
    out.add("operation", operationNames[static_cast<std::size_t>(intent.operation)]);
    json::Array states, statuses;
    for (std::size_t i = 0; i < std::min<std::size_t>(intent.leg_count, trading::order_journal::legSlots);
         ++i) {
        states.emplace_back(legNames[static_cast<std::size_t>(intent.leg_states[i])]);
        statuses.emplace_back(intent.leg_status[i].view());
    }
    out.add("leg_states", std::move(states));
    out.add("leg_status", std::move(statuses));
    out.add("action", intent.action.empty() ? json::Value{} : TRY(json::parse(intent.action.view())));
    out.add("expires_ms", static_cast<std::int64_t>(intent.expires_ms));
    return json::Value{std::move(out)};
}

} // namespace

base::Result<json::Value> snapshot(const App& app, const Controller& c, std::uint64_t offset,
                                   std::uint64_t limit, std::string_view marketDataNetwork) {
    const auto& data = c.market_data;
    const trading::order_journal::VenueScope& scope = crypto::currentScope(c);
    json::Object out;
    out.add("ok", true);
    out.add("market_data_network", marketDataNetwork);
    out.add("network", c.network == crypto::VenueNetwork::live ? "live" : "testnet");
    out.add("venue", c.venue == crypto::Venue::derive ? "derive" : "hyperliquid");
    out.add("revision", std::to_string(c.revision));
    out.add("owner", scope.owner.view());
    out.add("agent", c.agent.view());
    out.add("local_test_wallet", scope.local);
    out.add("wallet_pending", c.approval.nonce != 0);
    out.add("agent_approved", c.agent_verified);
    out.add("live_enabled", c.live_consent);
    out.add("trading_supported", true);
    out.add("subaccount", scope.subaccount.view());
    out.add("selected_market", c.selected_market ? c.selected_market->view() : std::string_view{});

    const std::uint64_t total = data.markets.size();
    const std::uint64_t start = std::min(offset, total);
    const std::uint64_t count = std::min(limit, total - start);
    json::Array page;
    for (std::uint64_t i = start; i < start + count; ++i) page.push_back(market(app, data.markets[i], i));
    out.add("markets", std::move(page));
    out.add("markets_total", static_cast<std::int64_t>(total));
    json::Array dexes;
    for (const auto& name : data.dexs) dexes.emplace_back(name.view());
    out.add("dexes", std::move(dexes));
    out.add("dex", data.dex < data.dexs.size() ? data.dexs[data.dex].view() : std::string_view{});
    out.add("next_offset",
            start + count < total ? json::Value{static_cast<std::int64_t>(start + count)} : json::Value{});

    out.add("stream", stream(c));
    out.add("candles", candles(c));
    out.add("trades", trades(c));
    out.add("position_marks", positionMarks(app, c));
    out.add("account_stream", accountStream(c));
    out.add("account", document(c.portfolio.account));
    const auto& mode = c.portfolio.account_mode;
    out.add("account_mode", mode ? json::Value{venue_stream::accountModeName(*mode)} : json::Value{});
    // The token is reported with the balance it backs: outside the shared-collateral modes both
    // are null.
    const json::Value* balance = venue_stream::collateralBalance(c);
    const auto& token = c.portfolio.collateral_token;
    out.add("collateral_token",
            balance != nullptr ? json::Value{static_cast<std::int64_t>(*token)} : json::Value{});
    out.add("collateral_balance", balance != nullptr ? *balance : json::Value{});
    out.add("spot_account", document(c.portfolio.spot));
    out.add("spot_account_age_ms", ageMs(c.portfolio.spot_updated, crypto::mediaNow(c)));
    out.add("open_orders", document(c.portfolio.open_orders));
    out.add("fills", document(c.portfolio.fills));
    const auto preview = crypto::executionPreview(c);
    out.add("execution_preview", preview ? previewJson(*preview) : json::Value{});
    const auto* plan = crypto::activeProposal(c);
    out.add("proposal",
            plan != nullptr ? proposalJson(*plan, crypto::proposalLeverageMatches(c)) : json::Value{});
    out.add("draft", draftJson(c.ticket));
    out.add("review", TRY(review(c)));
    out.add("message", c.status);
    return json::Value{std::move(out)};
}

} // namespace app::crypto::crypto_rpc
