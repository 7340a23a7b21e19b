#include "app/agent/market_feed.hpp"

#include "app/agent/live.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/app.hpp"
#include "market/market_types.hpp"

#include <algorithm>
#include <span>

namespace app::rpc::market_feed {
namespace {

using live::networkName;
using market::public_stream::Controller;

// The stream when it runs; its figures are reported as zero otherwise.
const Controller* running(const App& app) {
    const std::optional<Controller>& stream = app.feed.stream;
    if (!stream || app.session.offline || !stream->active()) return nullptr;
    return &*stream;
}

// The replies' records: each member is written under its own name, in declaration order.
struct LevelReply {
    std::string_view price;
    std::string_view size;
};
BOOST_DESCRIBE_STRUCT(LevelReply, (), (price, size))

struct LaneReply {
    std::uint64_t source_ms = 0;
    std::uint64_t received_ms = 0;
    std::optional<std::uint64_t> age_ms;
    std::optional<std::uint64_t> source_age_ms;
    bool fresh = false;
    std::uint64_t bid_levels = 0;
    std::uint64_t ask_levels = 0;
    bool two_sided = false;
};
BOOST_DESCRIBE_STRUCT(LaneReply, (),
                      (source_ms, received_ms, age_ms, source_age_ms, fresh, bid_levels, ask_levels,
                       two_sided))

struct BookTimingReply {
    std::string_view network;
    bool main_connected = false;
    bool fast_connected = false;
    bool full_fresh = false;
    bool fast_fresh = false;
    bool top_fresh = false;
    LaneReply full;
    LaneReply fast;
    LaneReply bbo;
    LaneReply top;
};
BOOST_DESCRIBE_STRUCT(BookTimingReply, (),
                      (network, main_connected, fast_connected, full_fresh, fast_fresh, top_fresh, full, fast,
                       bbo, top))

struct VenueFeedReply {
    std::string_view venue;
    std::string_view network;
    bool connected = false;
    std::uint64_t packets = 0;
    std::uint64_t updates = 0;
    std::int64_t last_packet = 0;
    bool fast_connected = false;
    std::uint64_t fast_packets = 0;
    std::uint64_t fast_updates = 0;
};
BOOST_DESCRIBE_STRUCT(VenueFeedReply, (),
                      (venue, network, connected, packets, updates, last_packet, fast_connected, fast_packets,
                       fast_updates))

struct StreamReply {
    std::string_view pane_symbol;
    std::string_view contract;
    std::string_view interval;
    std::string_view network;
    bool connected = false;
};
BOOST_DESCRIBE_STRUCT(StreamReply, (), (pane_symbol, contract, interval, network, connected))

// The public book's members before its levels.
struct BookHeadReply {
    std::uint64_t pane_id = 0;
    std::string_view symbol;
    std::string_view contract;
    std::string_view network;
    bool connected = false;
    bool fresh = false;
    std::uint64_t source_ms = 0;
    double received_at = 0;
};
BOOST_DESCRIBE_STRUCT(BookHeadReply, (),
                      (pane_id, symbol, contract, network, connected, fresh, source_ms, received_at))

void writeLevels(ReplyWriter& out, std::span<const trading::crypto_model::BookLevel> levels) {
    out.beginArray();
    for (const auto& level : levels.first(std::min(levels.size(), maxBookLevels)))
        out.record(LevelReply{.price = level.price.view(), .size = level.size.view()});
    out.endArray();
}

LaneReply laneReply(const market::quote_feed::LaneTiming& lane) {
    return {.source_ms = lane.venueTime,
            .received_ms = lane.receipt,
            .age_ms = lane.receiptAge,
            .source_age_ms = lane.venueAge,
            .fresh = lane.fresh,
            .bid_levels = lane.bidCount,
            .ask_levels = lane.askCount,
            .two_sided = lane.bothSides};
}

} // namespace

void writeVenueFeed(ReplyWriter& out, const App& app) {
    const Controller* stream = running(app);
    const market::public_stream::Lane idle;
    const market::public_stream::Lane& main = stream ? stream->mainLane() : idle;
    const market::public_stream::Lane& fast = stream ? stream->fastLane() : idle;
    out.record(VenueFeedReply{.venue = "hyperliquid",
                              .network = networkName(app.view.liveNetwork()),
                              .connected = main.connected,
                              .packets = main.messageCount,
                              // The main stream's updates are the latest prices it recorded.
                              .updates = stream ? stream->quoteCount() : 0,
                              .last_packet = main.lastMessage,
                              .fast_connected = fast.connected,
                              .fast_packets = fast.messageCount,
                              .fast_updates = fast.updateCount});
}

void writeStreams(ReplyWriter& out, const App& app) {
    const Controller* stream = running(app);
    out.beginArray();
    if (stream) {
        for (const market::public_stream::Wanted& candle : stream->activeCandles()) {
            const market::securities::Symbol* record = app.registry.at(candle.security);
            if (!record) continue;
            out.record(StreamReply{.pane_symbol = record->key,
                                   .contract = record->contract.value_or(""),
                                   .interval = market::market_types::label(candle.timeframe),
                                   .network = networkName(stream->live()),
                                   .connected = stream->mainLane().connected});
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
    if (!stream || stream->live() != app.view.liveNetwork()) return std::nullopt;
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
    out.members(BookHeadReply{.pane_id = focused->pane->id,
                              .symbol = app.registry.at(focused->security)->key,
                              .contract = focused->contract,
                              .network = networkName(app.view.liveNetwork()),
                              .connected = stream.mainLane().connected,
                              .fresh = quote_feed::bookFresh(app, focused->security),
                              .source_ms = book.venueTime,
                              .received_at = book.receivedAt});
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
    out.record(BookTimingReply{.network = timing.network ? "live" : "testnet",
                               .main_connected = timing.mainUsable,
                               .fast_connected = timing.fastUsable,
                               .full_fresh = timing.fullFresh,
                               .fast_fresh = timing.fastFresh,
                               .top_fresh = timing.mergedFresh,
                               .full = laneReply(timing.full),
                               .fast = laneReply(timing.fast),
                               .bbo = laneReply(timing.bbo),
                               .top = laneReply(timing.merged)});
}

} // namespace app::rpc::market_feed
