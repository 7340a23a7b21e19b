// The app's side of candle history: the store and its controller, sending queued requests through
// the venue transport, the series a pane shows, and keeping charts steady when a series changes.
#pragma once

#include "base/result.hpp"
#include "congress/profile.hpp"
#include "history/history_store.hpp"
#include "history/venue_candles.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string_view>

namespace app {
struct App;
}

namespace app::history_requests {

using history::history_store::Handle;
using market::market_types::Timeframe;

// The candle database in the data directory.
inline constexpr const char* databaseFile = "history.sqlite3";
// The venue transport's ids: venue 0 is the crypto venue; network 1 live, 0 testnet.
inline constexpr std::int32_t cryptoVenue = 0;
inline constexpr const char* infoPath = "/info";

struct State {
    std::optional<history::history_store::Store> store;
    std::optional<history::venue_candles::Controller> controller;

    // The media time of the stream merge in progress: the quote feed publishes it while it drains,
    // and the charts a merge updates record it as their live-update mark.
    std::optional<double> streamMerge;

    // Start-up has created the store: until then nothing is sent and no pane gets bars.
    bool ready() const { return store.has_value() && controller.has_value(); }
};

// The store's database on its way to open, on a thread of its own: on a new data directory the
// opening waits on the disk for a while, and nothing else reads the database until `open`.
// `first`, when given, runs on that thread before the database is touched; its error is the
// opening's, and the database is then left alone.
struct Opening {
    std::future<base::Result<base::sqlite::Database>> database;
};
Opening beginOpen(std::function<base::Result<void>()> first = {});
// Makes the store of what `opening` opened, on the market-data network, and installs the replaced
// callback. The error of `first`, `DataDirectoryUnavailable`, the store's errors.
base::Result<void> open(App& app, Opening opening);

// Fails requests left without a reply too long and hands queued ones to the transport.
void pumpHistory(App& app);

// The series of a security at a range and timeframe: sample bars offline, the first request queued
// online; none before start-up opened the store. The controller's errors.
base::Result<std::optional<Handle>> ensure(App& app, std::size_t security, std::size_t rangeIndex,
                                           Timeframe timeframe);

// A forced new request for a series (a refresh supersedes one in flight).
base::Result<void> refresh(App& app, Handle handle);

// The bars shown for a security: the bound chart's series when the security is the bound one and
// start-up opened the store; otherwise its slot's bars. Online a slot's sample bars are none;
// offline an empty sample slot first gets daily sample bars over the 3M preset. Valid until the
// store or the slots next change; errors give no bars.
std::span<const market::market_types::Bar> barsFor(App& app, std::size_t security);
// The slot's part of barsFor: what the security's own candles are, whichever chart is bound.
std::span<const market::market_types::Bar> slotBars(App& app, std::size_t security);

// Shows a security in the focused pane, or in the first chart when that pane is no chart; without
// a chart it only becomes the selection. Failures go to the status notice.
void select(App& app, std::size_t security);

// A watched security's daily bars over the default range, asked for when never asked for; a
// failure is shown in the StatusNotice.
void watchRequest(App& app, std::size_t security);

// Older pages are never requested, so callers may ask freely: always false, nothing is sent. For
// an online chart pane with bars whose view has come near its left edge, the pane's series is
// opened in the store (loaded from the database when it was not open yet); a failure to open it
// goes to the status notice.
bool requestOlderFor(App& app, std::uint64_t pane);

// The daily bars a disclosed ticker is scored against: its security's whole daily history, found
// by key or registered as an equity. A request goes out the first time a series is asked for
// (never offline); until bars arrive, and for sample bars or a security of any class but equity
// or etf, there are none. Errors give no bars.
congress::profile::PriceHistory congressPriceHistory(App& app, std::string_view ticker);
// The same series asked for anew unless a request is in flight; errors go to the status notice.
void refreshCongressPriceHistory(App& app, std::string_view ticker);

// The store's replaced callback: every chart showing the series keeps its view on the same bars.
void historyReplaced(App& app, const history::history_store::Change& change);

} // namespace app::history_requests
