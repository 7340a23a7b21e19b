#include "app/crypto/account.hpp"
#include "app/crypto/derive.hpp"
#include "app/crypto/markets.hpp"
#include "app/crypto/venue_stream_account.hpp"
#include "app/crypto/venue_stream_wire.hpp"
#include "trading/venue_json.hpp"

#include <span>
#include <variant>

namespace app::crypto::venue_stream::wire {
namespace {

using base::Error;
using crypto::VenueStream;

trading::crypto_model::Market* findMarket(Controller& c, std::string_view name) {
    for (auto& market : c.market_data.markets)
        if (market.name.view() == name) return &market;
    return nullptr;
}

bool selected(const Controller& c, std::string_view name) {
    return c.selected_market && c.selected_market->view() == name;
}

void addTrade(VenueStream& s, const message::Trade& trade) {
    if (!s.trades.empty() && trade.time < s.trades.front().time) return;
    s.trades.insert(s.trades.begin(), trade);
    if (s.trades.size() > crypto::maxRecentTrades) s.trades.pop_back();
}

// ---- Hyperliquid channels -------------------------------------------------------------------
// Each answers whether the message ends with a redraw.

bool apply(Controller& c, const message::Book& book, double now) {
    if (!selected(c, book.coin)) return false;
    report(c,
           markets::receiveExecutionDepth(c, book.data, trading::crypto_model::BookFormat::hyperliquid, now));
    return true;
}

bool apply(Controller& c, const message::BestBidOffer& bbo, double now) {
    if (!selected(c, bbo.coin)) return false;
    report(c, c.book.updateBbo(bbo.data, now));
    return true;
}

bool apply(Controller& c, const message::Trades& trades, double) {
    if (trades.rows != nullptr)
        for (const json::Value& row : *trades.rows)
            if (const auto trade = message::trade(row)) addTrade(c.stream, *trade);
    return true;
}

bool apply(Controller& c, const message::Candles& candles, double) {
    if (const auto* list = candles.data.asArray())
        markets::parseCandles(c, *list);
    else
        markets::parseCandles(c, std::span{&candles.data, 1});
    return true;
}

bool apply(Controller& c, const message::AssetContext& asset, double now) {
    VenueStream& s = c.stream;
    if (s.tickers.receiveContext(tickerNetwork(c), s.token, asset.coin, asset.context, crypto::wallNow(c),
                                 now)) {
        ++s.ticker_updates;
        if (auto* market = findMarket(c, asset.coin)) message::updateContext(*market, asset.context);
    }
    return true;
}

bool apply(Controller& c, const message::AccountMode& mode, double) {
    VenueStream& s = c.stream;
    if (!s.account_mode_subscribed || !sameAddress(mode.user, crypto::owner(c))) return true;
    if (!mode.server_time) return true;
    const auto parsed = parseAccountMode(mode.abstraction);
    if (!parsed) {
        crypto::showError(c, parsed.error());
        return false;
    }
    c.portfolio.account_mode = *parsed;
    const std::string owner{crypto::owner(c)};
    report(c, unsubscribeAccountMode(c, owner));
    s.account_mode_subscribed = false;
    return true;
}

bool apply(Controller& c, const message::SpotState& spot, double now) {
    if (crypto::owner(c).empty() || !sameAddress(spot.user, crypto::owner(c))) return true;
    if (auto stored = account::receiveSpotAccount(c, spot.state, now); !stored)
        crypto::showError(c, stored.error());
    else
        ++c.event_counters[counter::spot];
    return true;
}

bool apply(Controller& c, const message::Clearinghouse& account, double now) {
    if (!userDex(c, account.data) || !account.complete) return true;
    if (!accountClockCurrent(c, account.state)) return false;
    account::setJson(c.portfolio.account, account.state);
    if (const auto time = trading::venue_json::unsignedMember(account.state, "time"))
        c.portfolio.account_time = *time;
    c.stream.last_account_snapshot = now;
    c.portfolio.account_updated = now;
    ++c.event_counters[counter::account];
    return true;
}

bool apply(Controller& c, const message::OpenOrders& orders, double) {
    if (!userDex(c, orders.data) || orders.orders == nullptr) return true;
    if (auto stored = account::receiveOrdersSnapshot(c, *orders.orders); !stored)
        crypto::showError(c, stored.error());
    else
        ++c.event_counters[counter::orders];
    return true;
}

bool apply(Controller& c, const message::OrderUpdates& updates, double) {
    if (crypto::owner(c).empty() || updates.rows == nullptr) return true;
    for (const json::Value& row : *updates.rows) {
        const message::OrderEvent event = message::orderUpdate(row);
        if (const auto applied = receiveOrderEvent(c, event.order, event.status, event.time); !applied)
            crypto::showError(c, applied.error());
    }
    return true;
}

bool apply(Controller& c, const message::UserFills& fills, double) {
    if (crypto::owner(c).empty() || !sameAddress(fills.user, crypto::owner(c)) || fills.fills == nullptr)
        return true;
    for (const json::Value& fill : *fills.fills)
        if (const auto applied = receiveFillEvent(c, fill); !applied) crypto::showError(c, applied.error());
    return true;
}

bool apply(Controller& c, const message::VenueError& error, double) {
    crypto::status(c, error.text, true);
    return true;
}

bool apply(Controller&, const message::OtherChannel&, double) { return true; }

// ---- Derive replies and notifications -------------------------------------------------------

void apply(Controller& c, const message::Rejected&, double now) {
    closeStream(c);
    backoff(c.stream, now);
    crypto::status(c, subscriptionRejected, true);
}

void apply(Controller& c, const message::LoginReply& reply, double) {
    VenueStream& s = c.stream;
    if (reply.refused) {
        s.login_stream = 0;
        c.agent_verified = false;
        crypto::showError(c, Error::VenueStreamAuthenticationFailed);
        return;
    }
    const auto subaccount = derive::subaccount(c);
    if (!subaccount) {
        crypto::showError(c, subaccount.error());
        return;
    }
    const std::string id = std::to_string(*subaccount);
    send(c, channels(request_id::privateChannels, "subscribe",
                     {id + ".orders", id + ".trades", id + ".balances"}));
    s.refresh_trigger = true;
}

void apply(Controller& c, const message::PrivateRows& rows, double) {
    VenueStream& s = c.stream;
    if (rows.rows == nullptr) {
        crypto::showError(c, Error::InvalidAccountStream);
        return;
    }
    for (const json::Value& row : *rows.rows) {
        if (rows.kind == message::PrivateKind::balances) {
            s.refresh_trigger = true;
            continue;
        }
        const auto applied = [&] {
            if (rows.kind == message::PrivateKind::trades) return receiveFillEvent(c, row);
            const message::OrderEvent event = message::deriveOrderUpdate(row);
            return receiveOrderEvent(c, event.order, event.status, event.time);
        }();
        if (!applied) {
            crypto::showError(c, applied.error());
            return;
        }
        if (*applied == Applied::yes) s.refresh_trigger = true;
    }
}

void apply(Controller& c, const message::PublicChannel& notification, double now) {
    VenueStream& s = c.stream;
    if (notification.book_instrument && selected(c, *notification.book_instrument))
        report(c, markets::receiveExecutionDepth(c, notification.data,
                                                 trading::crypto_model::BookFormat::derive, now));
    const auto updated = s.tickers.receive(tickerNetwork(c), s.token, notification.channel, notification.data,
                                           crypto::wallNow(c), now);
    if (!updated) {
        crypto::showError(c, updated.error());
    } else if (*updated) {
        ++s.ticker_updates;
        const auto name = message::tickerInstrument(notification.channel);
        if (auto* market = name ? findMarket(c, *name) : nullptr)
            updateDeriveTicker(c, *market, json::memberOrNull(notification.data, "instrument_ticker"));
    }
    redraw();
}

message::DeriveStream deriveStream(const Controller& c) {
    const auto subaccount = derive::subaccount(c);
    return {.login_sent = c.stream.login_stream != 0,
            .subaccount = subaccount ? std::optional{*subaccount} : std::nullopt};
}

} // namespace

void handleMessage(Controller& c, const json::Value& received, double now) {
    if (derive(c)) {
        std::visit([&](const auto& reading) { apply(c, reading, now); },
                   message::derive(received, deriveStream(c)));
        return;
    }
    if (std::visit([&](const auto& reading) { return apply(c, reading, now); },
                   message::hyperliquid(received)))
        redraw();
}

} // namespace app::crypto::venue_stream::wire
