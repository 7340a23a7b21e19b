// The public market stream as the agent's replies show it: the feed's health, the candle
// subscriptions, the focused book pane's merged book and a book's timing lanes.
#pragma once

#include "app/agent/reply_writer.hpp"
#include "market/public_stream.hpp"
#include "market/quote_feed.hpp"
#include "workspace/pane.hpp"
#include "json/value.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace app {
struct App;
}

namespace app::rpc::market_feed {

// Levels a side of the public book an agent is shown.
inline constexpr std::size_t maxBookLevels = 20;

// {"venue","network","connected","packets","updates","last_packet","fast_connected",
// "fast_packets","fast_updates"}; false and zero while the stream does not run.
void writeVenueFeed(ReplyWriter& out, const App& app);

// The candle subscriptions of the running stream: {"pane_symbol","contract","interval",
// "network","connected"} each; empty while the stream does not run.
void writeStreams(ReplyWriter& out, const App& app);

// The focused book pane whose security's public book has been built on the current network.
struct FocusedBook {
    const workspace::Pane* pane = nullptr;
    std::size_t security = 0;
    std::string_view contract;
    const market::public_stream::PublicBook* book = nullptr;
};
std::optional<FocusedBook> focusedBook(App& app);

// The focused book with its flow inspection, or null.
void writePublicBook(ReplyWriter& out, const App& app, const std::optional<FocusedBook>& focused,
                     const std::optional<json::Value>& inspection);

// {"network","main_connected",… ,"full","fast","bbo","top"}.
void writeBookTiming(ReplyWriter& out, const market::quote_feed::BookTiming& timing);

} // namespace app::rpc::market_feed
