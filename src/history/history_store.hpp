// The candle history store: every candle series the terminal has asked for, in memory and in the
// SQLite file history.sqlite3, so that a restarted terminal shows its charts at once from the cache
// and only asks the venue for fresher bars.
//
// A series is known by its Key and handed out as a small integer handle that stays valid for the
// life of the store. The store tracks which request is current for each series by its token,
// validates every bar it accepts and writes each change in one transaction. It knows nothing of
// the network: requests are begun, failed and merged by their owners.
#pragma once

#include "base/result.hpp"
#include "base/sqlite.hpp"
#include "history/series.hpp"
#include "market/data_source.hpp"
#include "market/market_types.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace history::history_store {

using base::Error;
using base::Result;
using market::data_source::Source;
using market::market_types::Bar;
using market::market_types::Timeframe;
using series::Series;

inline constexpr std::size_t maxKeyBytes = 95;
inline constexpr std::size_t maxRangeIndex = 8;
inline constexpr std::size_t maxSeriesBars = 1'000'000;
// Tokens are the low 56 bits of a RequestToken.
inline constexpr std::uint64_t maxToken = (std::uint64_t{1} << 56) - 1;
// Bits of source_mask: one per Source below mixed.
inline constexpr std::uint16_t maxSourceMask = 1023;

enum class Network : bool { testnet, live };
enum class Connectivity : bool { online, offline };
enum class Merge : bool { replace, merge };
// A complete change ends the current request; a streamed bar does not.
enum class Completion : bool { partial, complete };

// Why the last request of a series failed. cache: the stored rows could not be read and were
// dropped, so the series starts empty and is fetched again.
enum class FailReason : std::uint8_t { network, provider, unreadableReply, invalidHistory, cache };

struct Key {
    std::string text; // the security's registry key, 1..95 bytes
    std::uint8_t rangeIndex = 0;
    Network network = Network::live;
    Timeframe timeframe = Timeframe::d1;

    friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const;
};

// "hyperliquid:" + "live" or "testnet" + ":" + key text: the symbol column of both tables.
std::string symbolText(const Key& key);

using Handle = std::size_t;

struct Entry {
    Key key;
    // Never null. Changed in place, so every holder sees the current bars; the revision tells
    // holders and their caches that something changed.
    std::shared_ptr<Series> series;
    std::int64_t loadedAt = 0; // Unix seconds of the last change, or the cached value
    std::uint16_t sourceMask = 0;
    Source source = Source::sample; // the single source of the bars, else mixed
    bool pending = false;
    FailReason failReason = FailReason::network;
    bool failed = false;
    bool fromCache = false;
    std::uint64_t token = 0; // of the current request; 0 when none was ever begun
    // Bars per source (hyperliquid, derive, sample), so one streamed bar updates the mask without a
    // walk over the series.
    std::array<std::size_t, 3> sourceCounts{};

    std::shared_ptr<const Series> bars() const { return series; }
};

// A successful change of a series' bars, as the replaced callback sees it.
struct Change {
    Handle handle = 0;
    series::Shape before;
    std::shared_ptr<const Series> series;
};
using ReplacedCallback = std::function<void(const Change&)>;

class Store {
public:
    // Opens history.sqlite3 at `path` (created when missing) and runs the schema script on it:
    // `SqliteOpen`, or `Sqlite` when the script fails. It touches nothing but the database, so it
    // may run on a thread of its own; `over` makes the store of what it opened.
    static Result<base::sqlite::Database> prepare(const std::filesystem::path& path);
    static Store over(base::sqlite::Database prepared, Connectivity connectivity, Network network) {
        return Store{std::move(prepared), connectivity, network};
    }
    // Both at once.
    static Result<Store> open(const std::filesystem::path& path, Connectivity connectivity, Network network) {
        return over(TRY(prepare(path)), connectivity, network);
    }
    // Runs the schema script on an open database (`Sqlite`).
    static Result<Store> attach(base::sqlite::Database database, Connectivity connectivity, Network network);

    // The series of (key text, range, timeframe) on the store's network, created and loaded from the
    // database when new. `InvalidKey`, `TooManyBars`, `Sqlite`, `OutOfMemory`. Rows that cannot be
    // read, and sample rows while online, are deleted: the series then starts empty.
    Result<Handle> getOrCreate(std::string_view keyText, std::size_t rangeIndex, Timeframe timeframe);
    // The series of (key text, range, timeframe) on the store's network when it exists already.
    std::optional<Handle> find(std::string_view keyText, std::size_t rangeIndex, Timeframe timeframe) const;
    const Entry* entry(Handle handle) const { return handle < entries_.size() ? &entries_[handle] : nullptr; }
    std::size_t size() const { return entries_.size(); }

    // Starts a request: a new token supersedes the previous one. `InvalidHandle`, `TokenExhausted`.
    Result<std::uint64_t> begin(Handle handle);
    // Only the current token of a pending series names it.
    std::optional<Handle> handleForToken(std::uint64_t token) const;
    // Ends the current request as failed; nothing when the token is not the series' current one.
    void fail(Handle handle, std::uint64_t token, FailReason reason);

    // Replaces or merges the series' bars (a new bar wins over a held one of the same time) and
    // writes the change in one transaction. Only a complete change ends the request and clears a
    // failure. `InvalidHandle`, `InvalidData`, `TooManyBars`, `Sqlite`, `OutOfMemory`; a failure
    // leaves memory and database as they were.
    Result<void> replace(Handle handle, std::span<const Bar> bars, Source source, std::int64_t now,
                         Merge merge, Completion completion);
    // Merges a venue reply when the token is still current; false (and nothing changed) otherwise.
    Result<bool> applyMerge(Handle handle, std::uint64_t token, std::span<const Bar> bars, std::int64_t now);

    void setReplacedCallback(ReplacedCallback callback) { replaced_ = std::move(callback); }
    Network network() const { return network_; }
    // The network of every Key built from now on.
    void setNetwork(Network network) { network_ = network; }
    Connectivity connectivity() const { return connectivity_; }
    base::sqlite::Database& database() { return database_; }

private:
    Store(base::sqlite::Database database, Connectivity connectivity, Network network)
        : database_(std::move(database)), connectivity_(connectivity), network_(network) {}

    Result<void> load(Entry& entry);
    Result<void> deleteRows(const Key& key);
    Result<void> appendInPlace(Entry& entry, std::span<const Bar> bars, Source source, std::int64_t now);
    Result<void> rebuild(Entry& entry, std::span<const Bar> bars, Source source, std::int64_t now,
                         Merge merge);
    Result<void> writeBars(const Key& key, std::span<const Bar> bars, std::span<const Source> sources);
    Result<void> writeSeriesRow(const Key& key, Source summary, std::uint16_t mask, std::int64_t now);
    void finish(Handle handle, const series::Shape& before, Completion completion, std::int64_t now);

    base::sqlite::Database database_;
    std::vector<Entry> entries_;
    std::unordered_map<Key, Handle, KeyHash> handles_;
    std::unordered_map<std::uint64_t, Handle> tokens_;
    std::uint64_t tokenCounter_ = 0;
    std::uint64_t revisionCounter_ = 0;
    ReplacedCallback replaced_;
    Connectivity connectivity_;
    Network network_;
};

// Binds ?1 symbol text, ?2 range index and ?3 timeframe tag name.
void bindKey(base::sqlite::Statement& statement, const Key& key);

} // namespace history::history_store
