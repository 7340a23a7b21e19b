#include "app/agent/market_feed.hpp"

#include "app/docking/pane_actions.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/app.hpp"
#include "market/market_types.hpp"

#include <algorithm>
#include <span>

namespace app::rpc::market_feed {
namespace {

using market::public_stream::Controller;

// The stream when it runs; its figures are reported as zero otherwise.
const Controller* running(const App& app) {
    const std::optional<Controller>& stream = app.feed.stream;
    if (!stream || app.session.offline || !stream->active()) return nullptr;
    return &*stream;
}

bool liveData(const App& app) { return app.view.marketDataNetwork == DataNetwork::live; }

std::string_view networkName(bool live) { return live ? "live" : "testnet"; }

void writeLevels(ReplyWriter& out, std::span<const trading::crypto_model::BookLevel> levels) {
    out.beginArray();
    for (const auto& level : levels.first(std::min(levels.size(), maxBookLevels))) {
        out.beginObject();
        out.member("price", level.price.view());
        out.member("size", level.size.view());
        out.endObject();
    }
    out.endArray();
}

void writeLane(ReplyWriter& out, const market::quote_feed::LaneTiming& lane) {
    out.beginObject();
    out.memberUnsigned("source_ms", lane.venueTime);
    out.memberUnsigned("received_ms", lane.receipt);
    out.key("age_ms");
    out.optionalUnsigned(lane.receiptAge);
    out.key("source_age_ms");
    out.optionalUnsigned(lane.venueAge);
    out.memberBoolean("fresh", lane.fresh);
    out.memberUnsigned("bid_levels", lane.bidCount);
    out.memberUnsigned("ask_levels", lane.askCount);
    out.memberBoolean("two_sided", lane.bothSides);
    out.endObject();
}

} // namespace

void writeVenueFeed(ReplyWriter& out, const App& app) {
    const Controller* stream = running(app);
    const market::public_stream::Lane idle;
    const market::public_stream::Lane& main = stream ? stream->mainLane() : idle;
    const market::public_stream::Lane& fast = stream ? stream->fastLane() : idle;
    out.beginObject();
    out.member("venue", "hyperliquid");
    out.member("network", networkName(liveData(app)));
    out.memberBoolean("connected", main.connected);
    out.memberUnsigned("packets", main.messageCount);
    // The main stream's updates are the latest prices it recorded.
    out.memberUnsigned("updates", stream ? stream->quoteCount() : 0);
    out.memberInteger("last_packet", main.lastMessage);
    out.memberBoolean("fast_connected", fast.connected);
    out.memberUnsigned("fast_packets", fast.messageCount);
    out.memberUnsigned("fast_updates", fast.updateCount);
    out.endObject();
}

void writeStreams(ReplyWriter& out, const App& app) {
    const Controller* stream = running(app);
    out.beginArray();
    if (stream) {
        for (const market::public_stream::Wanted& candle : stream->activeCandles()) {
            const market::securities::Symbol* record = app.registry.at(candle.security);
            if (!record) continue;
            out.beginObject();
            out.member("pane_symbol", record->key);
            out.member("contract", record->contract.value_or(""));
            out.member("interval", market::market_types::label(candle.timeframe));
            out.member("network", networkName(stream->live()));
            out.memberBoolean("connected", stream->mainLane().connected);
            out.endObject();
        }
    }
    out.endArray();
}

std::optional<FocusedBook> focusedBook(App& app) {
    const workspace::Pane* pane = pane_actions::focusedPane(app);
    if (!pane || pane->kind != workspace::PaneKind::book) return std::nullopt;
    const std::optional<std::size_t> security = app.registry.find(pane->symbol);
    const market::securities::Symbol* record = security ? app.registry.at(*security) : nullptr;
    if (!record || !record->contract) return std::nullopt;
    // Right after a change of the data network the stream may still run on the old one.
    const Controller* stream = running(app);
    if (!stream || stream->live() != liveData(app)) return std::nullopt;
    const market::public_stream::PublicBook* book = stream->book(*security);
    if (!book || book->merged.venueTime == 0) return std::nullopt;
    return FocusedBook{.pane = pane, .security = *security, .contract = *record->contract, .book = book};
}

void writePublicBook(ReplyWriter& out, const App& app, const std::optional<FocusedBook>& focused,
                     const std::optional<json::Value>& inspection) {
    if (!focused) return out.null();
    const Controller& stream = *app.feed.stream;
    const trading::crypto_model::Book& book = focused->book->merged;
    out.beginObject();
    out.memberUnsigned("pane_id", focused->pane->id);
    out.member("symbol", app.registry.at(focused->security)->key);
    out.member("contract", focused->contract);
    out.member("network", networkName(liveData(app)));
    out.memberBoolean("connected", stream.mainLane().connected);
    out.memberBoolean("fresh", quote_feed::bookFresh(app, focused->security));
    out.memberUnsigned("source_ms", book.venueTime);
    out.memberNumber("received_at", book.receivedAt);
    out.key("bids");
    writeLevels(out, book.bidLevels());
    out.key("asks");
    writeLevels(out, book.askLevels());
    out.key("timing");
    writeBookTiming(out,
                    market::quote_feed::bookTiming(stream, app.registry, focused->security,
                                                   quote_feed::status(app), app.clock.unixMilliseconds()));
    out.key("inspection");
    out.optional(inspection, [&](const json::Value& value) { out.value(value); });
    out.endObject();
}

void writeBookTiming(ReplyWriter& out, const market::quote_feed::BookTiming& timing) {
    out.beginObject();
    out.member("network", timing.network ? "live" : "testnet");
    out.memberBoolean("main_connected", timing.mainUsable);
    out.memberBoolean("fast_connected", timing.fastUsable);
    out.memberBoolean("full_fresh", timing.fullFresh);
    out.memberBoolean("fast_fresh", timing.fastFresh);
    out.memberBoolean("top_fresh", timing.mergedFresh);
    const std::pair<std::string_view, const market::quote_feed::LaneTiming*> lanes[] = {
        {"full", &timing.full}, {"fast", &timing.fast}, {"bbo", &timing.bbo}, {"top", &timing.merged}};
    for (const auto& [key, lane] : lanes) {
        out.key(key);
        writeLane(out, *lane);
    }
    out.endObject();
}

} // namespace app::rpc::market_feed
