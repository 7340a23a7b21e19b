#include "app/shell/replies.hpp"

#include "app/charts/history_requests.hpp"
#include "app/crypto/crypto.hpp"
#include "app/markets/monitor_panes.hpp"
#include "app/shell/app.hpp"
#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "history/venue_data.hpp"
#include "json/value.hpp"

#include <vector>

namespace app::replies {
namespace {

using base::Error;
using history::history_store::FailReason;
using market::market_types::Bar;

constexpr std::uint64_t tokenMask = (std::uint64_t{1} << 56) - 1;

bool sameBar(const Bar& a, const Bar& b) {
    return a.time == b.time && a.open == b.open && a.high == b.high && a.low == b.low && a.close == b.close &&
           a.volume == b.volume;
}

// Bars that streaming added or changed while the request was in flight survive the reply; the
// bar that was newest when the request was built is the reply's to give.
void carryOver(std::vector<Bar>& list, std::span<const Bar> held, const std::optional<Bar>& newestAtRequest) {
    for (const Bar& bar : held) {
        if (newestAtRequest && sameBar(bar, *newestAtRequest)) continue;
        if (list.empty() || bar.time < list.back().time) continue;
        if (bar.time == list.back().time) {
            list.back() = bar;
        } else {
            list.push_back(bar);
        }
    }
}

// The reply's candles in order; every candle must belong to the request, open no later than the
// current bucket and after the previous one.
base::Result<std::vector<Bar>> readCandles(const json::Value& root, std::string_view coin,
                                           market::market_types::Timeframe timeframe, std::int64_t now) {
    const json::Array* array = root.asArray();
    if (!array || array->size() > maxReplyCandles) return base::fail(Error::InvalidCandles);
    const std::int64_t latest = history::venue_data::bucket(timeframe, now);
    std::vector<Bar> bars;
    bars.reserve(array->size());
    for (const json::Value& element : *array) {
        const Bar bar = TRY(history::venue_data::parseCandle(element, coin, timeframe));
        if (bar.time > latest || (!bars.empty() && bar.time <= bars.back().time))
            return base::fail(Error::InvalidCandles);
        bars.push_back(bar);
    }
    return bars;
}

} // namespace

void historyReply(App& app, std::uint64_t token, std::int32_t status, std::string_view body) {
    history_requests::State& history = app.history;
    if (!history.ready()) return;
    history::history_store::Store& store = *history.store;
    const std::uint64_t t = token & tokenMask;
    const std::optional<history::history_store::Handle> found = store.handleForToken(t);
    if (!found) return;
    const history::history_store::Handle h = *found;
    StatusNotice& notice = app.status;
    const base::Result<history::venue_candles::FetchState*> books = history.controller->fetchState(store, h);
    if (!books) {
        notice.show(books.error());
        return;
    }
    history::venue_candles::FetchState& fetch = **books;
    fetch.sentAt = 0;
    const auto refuse = [&](FailReason reason, Error error) {
        store.fail(h, t, reason);
        history.controller->failed(h, app.clock.unixSeconds());
        if (error != Error::none) notice.show(error);
    };
    // Status 0 is a transfer that failed (refused, cut, an untrusted certificate): the network's
    // failure, not the provider's.
    if (status == 0) return refuse(FailReason::network, Error::none);
    if (status < 200 || status > 299) return refuse(FailReason::provider, Error::none);
    if (body.size() > maxHistoryReplyBytes)
        return refuse(FailReason::unreadableReply, Error::HistoryResponseTooLarge);

    const base::Result<json::Value> root = json::parse(body);
    if (!root) return refuse(FailReason::unreadableReply, root.error());
    const std::int64_t now = app.clock.unixSeconds();
    const history::history_store::Entry& entry = *store.entry(h);
    base::Result<std::vector<Bar>> read = readCandles(*root, fetch.coin, entry.key.timeframe, now);
    if (!read) return refuse(FailReason::unreadableReply, read.error());
    std::vector<Bar>& list = *read;
    const std::size_t replied = list.size();
    if (!list.empty()) carryOver(list, entry.series->view(), fetch.newestAtRequest);
    if (list.empty()) return refuse(FailReason::invalidHistory, Error::none);

    if (const base::Result<bool> merged = store.applyMerge(h, t, list, now); !merged)
        return refuse(FailReason::unreadableReply, merged.error());
    history.controller->succeeded(h);
    fetch.lastReplyCount = replied;
    fetch.fullPage = replied >= history::venue_candles::maxCandles;
    fetch.historyStart = fetch.fullRange && replied < history::venue_candles::maxCandles
                             ? std::optional<std::int64_t>{list.front().time}
                             : std::nullopt;
}

void received(App& app, std::uint64_t token, std::int32_t status, std::string_view body) {
    if (!app.session.running) return;
    switch (tagOf(token)) {
    case history::venue_candles::historyTokenTag:
        historyReply(app, token, status, body);
        history_requests::pumpHistory(app);
        kesto_redraw();
        return;
    case monitorTokenTag:
        monitor_panes::received(app, token, status, body);
        kesto_redraw();
        return;
    default:
        kesto_redraw_after(otherReplyRedrawMilliseconds);
    }
}

} // namespace app::replies
