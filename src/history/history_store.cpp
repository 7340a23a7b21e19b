#include "history/history_store.hpp"

#include "base/hash.hpp"
#include "base/utf8.hpp"
#include "json/record.hpp"

#include <algorithm>
#include <new>
#include <numeric>

namespace history::history_store {
namespace {

constexpr std::string_view schemaScript =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS crypto_history_series(symbol TEXT NOT NULL,range_index INTEGER NOT NULL,"
    "tf TEXT NOT NULL,source TEXT NOT NULL,source_mask INTEGER NOT NULL,loaded_at INTEGER NOT NULL,"
    "PRIMARY KEY(symbol,range_index,tf)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS crypto_history_bars(symbol TEXT NOT NULL,range_index INTEGER NOT NULL,"
    "tf TEXT NOT NULL,ts INTEGER NOT NULL,o REAL NOT NULL,h REAL NOT NULL,l REAL NOT NULL,c REAL NOT NULL,"
    "v REAL NOT NULL,source TEXT NOT NULL,PRIMARY KEY(symbol,range_index,tf,ts)) WITHOUT ROWID;";

constexpr std::string_view selectSeries = "SELECT source,source_mask,loaded_at FROM crypto_history_series "
                                          "WHERE symbol=?1 AND range_index=?2 AND tf=?3";
constexpr std::string_view selectBars = "SELECT ts,o,h,l,c,v,source FROM crypto_history_bars WHERE symbol=?1 "
                                        "AND range_index=?2 AND tf=?3 ORDER BY ts";
constexpr std::string_view deleteBars =
    "DELETE FROM crypto_history_bars WHERE symbol=?1 AND range_index=?2 AND tf=?3";
constexpr std::string_view deleteSeries =
    "DELETE FROM crypto_history_series WHERE symbol=?1 AND range_index=?2 AND tf=?3";
constexpr std::string_view upsertBar =
    "INSERT INTO crypto_history_bars(symbol,range_index,tf,ts,o,h,l,c,v,source) "
    "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10) ON CONFLICT(symbol,range_index,tf,ts) DO UPDATE SET "
    "o=excluded.o,h=excluded.h,l=excluded.l,c=excluded.c,v=excluded.v,source=excluded.source";
constexpr std::string_view upsertSeries =
    "INSERT INTO crypto_history_series(symbol,range_index,tf,source,source_mask,loaded_at) "
    "VALUES(?1,?2,?3,?4,?5,?6) ON CONFLICT(symbol,range_index,tf) DO UPDATE SET "
    "source=excluded.source,source_mask=excluded.source_mask,loaded_at=excluded.loaded_at";

constexpr std::size_t barSourceCount = 3; // hyperliquid, derive, sample; a bar is never mixed
// The bits an older release stored for hyperliquid, derive and sample.
constexpr std::array<std::uint16_t, barSourceCount> olderMaskBits = {0x100, 0x200, 0x20};

// The wrapper reports every SQLite failure alike; the store names it as its callers expect.
template <typename T>
Result<T> sql(Result<T> result) {
    if (!result) return base::fail(Error::Sqlite);
    return result;
}

std::uint16_t maskBit(Source source) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(source));
}

std::optional<Source> sourceFromText(std::string_view text) {
    for (const Source source : {Source::hyperliquid, Source::derive, Source::sample, Source::mixed})
        if (json::tagName(source) == text) return source;
    return std::nullopt;
}

std::uint16_t maskOf(const std::array<std::size_t, barSourceCount>& counts) {
    std::uint16_t mask = 0;
    for (std::size_t i = 0; i < barSourceCount; ++i)
        if (counts[i] > 0) mask |= maskBit(static_cast<Source>(i));
    return mask;
}

Source summaryOf(const std::array<std::size_t, barSourceCount>& counts) {
    std::optional<Source> only;
    for (std::size_t i = 0; i < barSourceCount; ++i) {
        if (counts[i] == 0) continue;
        if (only) return Source::mixed;
        only = static_cast<Source>(i);
    }
    return only.value_or(Source::sample);
}

bool validKeyText(std::string_view text) {
    return !text.empty() && text.size() <= maxKeyBytes && base::utf8::valid(text) &&
           text.find('\0') == std::string_view::npos;
}

// Grows geometrically, so a series fed one streamed bar at a time is not copied per bar.
template <typename T>
void reserveFor(std::vector<T>& list, std::size_t count) {
    if (list.capacity() < count) list.reserve(std::max(count, list.capacity() * 2));
}

} // namespace

std::size_t KeyHash::operator()(const Key& key) const {
    std::uint64_t hash = base::fnv1a(key.text);
    hash = base::fnv1a(std::string_view{reinterpret_cast<const char*>(&key.rangeIndex), 1}, hash);
    const char rest[2] = {static_cast<char>(key.network), static_cast<char>(key.timeframe)};
    return base::fnv1a(std::string_view{rest, 2}, hash);
}

std::string symbolText(const Key& key) {
    std::string symbol = "hyperliquid:";
    symbol += key.network == Network::live ? "live" : "testnet";
    symbol += ':';
    symbol += key.text;
    return symbol;
}

void bindKey(base::sqlite::Statement& statement, const Key& key) {
    statement.bind(1, std::string_view{symbolText(key)})
        .bind(2, static_cast<std::int64_t>(key.rangeIndex))
        .bind(3, json::tagName(key.timeframe));
}

Result<base::sqlite::Database> Store::prepare(const std::filesystem::path& path) {
    Result<base::sqlite::Database> database = base::sqlite::Database::open(path);
    if (!database) return base::fail(Error::SqliteOpen);
    TRY(sql(database->exec(schemaScript)));
    return database;
}

Result<Store> Store::attach(base::sqlite::Database database, Connectivity connectivity, Network network) {
    TRY(sql(database.exec(schemaScript)));
    return Store{std::move(database), connectivity, network};
}

std::optional<Handle> Store::find(std::string_view keyText, std::size_t rangeIndex,
                                  Timeframe timeframe) const {
    if (rangeIndex > maxRangeIndex) return std::nullopt;
    const Key key{std::string{keyText}, static_cast<std::uint8_t>(rangeIndex), network_, timeframe};
    const auto found = handles_.find(key);
    if (found == handles_.end()) return std::nullopt;
    return found->second;
}

Result<Handle> Store::getOrCreate(std::string_view keyText, std::size_t rangeIndex, Timeframe timeframe) {
    if (!validKeyText(keyText) || rangeIndex > maxRangeIndex) return base::fail(Error::InvalidKey);
    Key key{std::string{keyText}, static_cast<std::uint8_t>(rangeIndex), network_, timeframe};
    if (const auto found = handles_.find(key); found != handles_.end()) return found->second;

    try {
        Entry entry;
        entry.key = std::move(key);
        entry.series = std::make_shared<Series>();
        if (Result<void> loaded = load(entry); !loaded) {
            if (loaded.error() != Error::InvalidCache) return base::fail(loaded.error());
            // Rows that cannot be read would keep the series unopenable for ever: drop them and
            // fetch the series again.
            TRY(deleteRows(entry.key));
            entry = Entry{entry.key, std::make_shared<Series>()};
            entry.failed = true;
            entry.failReason = FailReason::cache;
        }
        const Handle handle = entries_.size();
        entries_.push_back(std::move(entry));
        try {
            handles_.emplace(entries_.back().key, handle);
        } catch (const std::bad_alloc&) {
            entries_.pop_back();
            throw;
        }
        return handle;
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
}

Result<void> Store::load(Entry& entry) {
    base::sqlite::Statement seriesRow = TRY(sql(database_.prepare(selectSeries)));
    bindKey(seriesRow, entry.key);
    if (!TRY(sql(seriesRow.step()))) return {};

    const std::optional<Source> storedSource = sourceFromText(seriesRow.text(0));
    const std::int64_t storedMask = seriesRow.integer(1);
    const std::int64_t loadedAt = seriesRow.integer(2);
    if (!storedSource || storedMask < 0 || storedMask > maxSourceMask || loadedAt < 0 ||
        loadedAt > market::market_types::maxBarTime)
        return base::fail(Error::InvalidCache);

    base::sqlite::Statement rows = TRY(sql(database_.prepare(selectBars)));
    bindKey(rows, entry.key);
    Series loaded;
    std::array<std::size_t, barSourceCount> counts{};
    std::uint16_t olderMask = 0;
    while (TRY(sql(rows.step()))) {
        if (loaded.bars.size() == maxSeriesBars) return base::fail(Error::TooManyBars);
        const Bar bar{rows.integer(0), rows.real(1), rows.real(2), rows.real(3), rows.real(4), rows.real(5)};
        const std::optional<Source> source = sourceFromText(rows.text(6));
        if (!market::market_types::valid(bar) || !source || *source == Source::mixed)
            return base::fail(Error::InvalidCache);
        loaded.bars.push_back(bar);
        loaded.sources.push_back(*source);
        ++counts[static_cast<std::size_t>(*source)];
        olderMask |= olderMaskBits[static_cast<std::size_t>(*source)];
    }
    const std::uint16_t mask = maskOf(counts);
    const auto stored = static_cast<std::uint16_t>(storedMask);
    if (loaded.bars.empty() || (stored != mask && stored != olderMask) || *storedSource != summaryOf(counts))
        return base::fail(Error::InvalidCache);

    if (connectivity_ == Connectivity::online && (mask & maskBit(Source::sample)) != 0) {
        // Offline sample bars never mix with venue bars: the rows go, or a later merge would leave
        // them behind under a series row that no longer describes them.
        return deleteRows(entry.key);
    }
    loaded.revision = ++revisionCounter_;
    *entry.series = std::move(loaded);
    entry.sourceCounts = counts;
    entry.sourceMask = mask;
    entry.source = *storedSource;
    entry.loadedAt = loadedAt;
    entry.fromCache = true;
    return {};
}

Result<void> Store::deleteRows(const Key& key) {
    return sql(database_.transaction([&]() -> Result<void> {
        for (const std::string_view statement : {deleteBars, deleteSeries}) {
            base::sqlite::Statement remove = TRY(database_.prepare(statement));
            bindKey(remove, key);
            TRY(remove.run());
        }
        return {};
    }));
}

Result<std::uint64_t> Store::begin(Handle handle) {
    if (handle >= entries_.size()) return base::fail(Error::InvalidHandle);
    if (tokenCounter_ >= maxToken) return base::fail(Error::TokenExhausted);
    Entry& entry = entries_[handle];
    tokens_.emplace(tokenCounter_ + 1, handle); // may throw before anything changed
    ++tokenCounter_;
    if (entry.token != 0) tokens_.erase(entry.token);
    entry.token = tokenCounter_;
    entry.pending = true;
    entry.failReason = FailReason::network;
    entry.failed = false;
    return tokenCounter_;
}

std::optional<Handle> Store::handleForToken(std::uint64_t token) const {
    if (token == 0) return std::nullopt;
    const auto found = tokens_.find(token);
    if (found == tokens_.end()) return std::nullopt;
    const Entry& entry = entries_[found->second];
    if (entry.token != token || !entry.pending) return std::nullopt;
    return found->second;
}

void Store::fail(Handle handle, std::uint64_t token, FailReason reason) {
    if (handleForToken(token) != handle) return;
    Entry& entry = entries_[handle];
    tokens_.erase(token);
    entry.pending = false;
    entry.failReason = reason;
    entry.failed = true;
}

Result<bool> Store::applyMerge(Handle handle, std::uint64_t token, std::span<const Bar> bars,
                               std::int64_t now) {
    if (handleForToken(token) != handle) return false;
    TRY(replace(handle, bars, Source::hyperliquid, now, Merge::merge, Completion::complete));
    return true;
}

Result<void> Store::replace(Handle handle, std::span<const Bar> bars, Source source, std::int64_t now,
                            Merge merge, Completion completion) {
    if (handle >= entries_.size()) return base::fail(Error::InvalidHandle);
    if (source == Source::mixed || now < 0 || now > market::market_types::maxBarTime)
        return base::fail(Error::InvalidData);
    if (bars.size() > maxSeriesBars) return base::fail(Error::TooManyBars);
    if (!std::ranges::all_of(bars, market::market_types::valid)) return base::fail(Error::InvalidData);

    Entry& entry = entries_[handle];
    const series::Shape before = series::Shape::of(*entry.series);
    const std::vector<Bar>& held = entry.series->bars;
    // New bars that only continue the series (the streamed case) are written in place: the last bar
    // is updated or bars are appended, and only they reach the database.
    const bool continues =
        merge == Merge::merge && !bars.empty() && (held.empty() || bars.front().time >= held.back().time) &&
        std::ranges::adjacent_find(bars, std::ranges::greater_equal{}, &Bar::time) == bars.end();
    try {
        if (continues) {
            TRY(appendInPlace(entry, bars, source, now));
        } else {
            TRY(rebuild(entry, bars, source, now, merge));
        }
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
    finish(handle, before, completion, now);
    return {};
}

Result<void> Store::appendInPlace(Entry& entry, std::span<const Bar> bars, Source source, std::int64_t now) {
    Series& series = *entry.series;
    const bool replacesLast = !series.bars.empty() && bars.front().time == series.bars.back().time;
    const std::size_t count = series.bars.size() + bars.size() - (replacesLast ? 1 : 0);
    if (count > maxSeriesBars) return base::fail(Error::TooManyBars);

    std::array<std::size_t, barSourceCount> counts = entry.sourceCounts;
    if (replacesLast) --counts[static_cast<std::size_t>(series.sources.back())];
    counts[static_cast<std::size_t>(source)] += bars.size();
    // Room first, so nothing can fail once the transaction is committed.
    reserveFor(series.bars, count);
    reserveFor(series.sources, count);

    const std::vector<Source> sources(bars.size(), source);
    const std::uint16_t mask = maskOf(counts);
    const Source summary = summaryOf(counts);
    TRY(sql(database_.transaction([&]() -> Result<void> {
        TRY(writeBars(entry.key, bars, sources));
        return writeSeriesRow(entry.key, summary, mask, now);
    })));

    std::size_t next = 0;
    if (replacesLast) {
        series.bars.back() = bars.front();
        series.sources.back() = source;
        next = 1;
    }
    series.bars.insert(series.bars.end(), bars.begin() + static_cast<std::ptrdiff_t>(next), bars.end());
    series.sources.insert(series.sources.end(), bars.size() - next, source);
    entry.sourceCounts = counts;
    entry.sourceMask = mask;
    entry.source = summary;
    return {};
}

Result<void> Store::rebuild(Entry& entry, std::span<const Bar> bars, Source source, std::int64_t now,
                            Merge merge) {
    // The new bars by time; of several with one time the last given wins.
    std::vector<std::size_t> order(bars.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, {}, [&](std::size_t i) { return bars[i].time; });
    std::vector<Bar> incoming;
    incoming.reserve(order.size());
    for (const std::size_t i : order) {
        if (!incoming.empty() && incoming.back().time == bars[i].time) {
            incoming.back() = bars[i];
        } else {
            incoming.push_back(bars[i]);
        }
    }

    // Held and new bars merged by time, a new bar replacing a held one of its time.
    Series next;
    const Series& held = *entry.series;
    const std::size_t heldCount = merge == Merge::merge ? held.bars.size() : 0;
    next.bars.reserve(heldCount + incoming.size());
    next.sources.reserve(heldCount + incoming.size());
    std::array<std::size_t, barSourceCount> counts{};
    std::size_t h = 0;
    for (const Bar& bar : incoming) {
        for (; h < heldCount && held.bars[h].time < bar.time; ++h) {
            next.bars.push_back(held.bars[h]);
            next.sources.push_back(held.sources[h]);
        }
        if (h < heldCount && held.bars[h].time == bar.time) ++h;
        next.bars.push_back(bar);
        next.sources.push_back(source);
    }
    for (; h < heldCount; ++h) {
        next.bars.push_back(held.bars[h]);
        next.sources.push_back(held.sources[h]);
    }
    if (next.bars.size() > maxSeriesBars) return base::fail(Error::TooManyBars);
    for (const Source s : next.sources) ++counts[static_cast<std::size_t>(s)];

    const std::uint16_t mask = maskOf(counts);
    const Source summary = summaryOf(counts);
    TRY(sql(database_.transaction([&]() -> Result<void> {
        if (merge == Merge::replace) {
            base::sqlite::Statement remove = TRY(database_.prepare(deleteBars));
            bindKey(remove, entry.key);
            TRY(remove.run());
        }
        const std::vector<Source> sources(incoming.size(), source);
        TRY(writeBars(entry.key, incoming, sources));
        if (next.bars.empty()) {
            // A series row without bars would read back as a broken cache.
            base::sqlite::Statement remove = TRY(database_.prepare(deleteSeries));
            bindKey(remove, entry.key);
            return remove.run();
        }
        return writeSeriesRow(entry.key, summary, mask, now);
    })));

    entry.series->bars = std::move(next.bars);
    entry.series->sources = std::move(next.sources);
    entry.sourceCounts = counts;
    entry.sourceMask = mask;
    entry.source = summary;
    return {};
}

Result<void> Store::writeBars(const Key& key, std::span<const Bar> bars, std::span<const Source> sources) {
    base::sqlite::Statement upsert = TRY(database_.prepare(upsertBar));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Bar& bar = bars[i];
        bindKey(upsert, key);
        upsert.bind(4, bar.time)
            .bind(5, bar.open)
            .bind(6, bar.high)
            .bind(7, bar.low)
            .bind(8, bar.close)
            .bind(9, bar.volume)
            .bind(10, json::tagName(sources[i]));
        TRY(upsert.run());
        TRY(upsert.reset());
    }
    return {};
}

Result<void> Store::writeSeriesRow(const Key& key, Source summary, std::uint16_t mask, std::int64_t now) {
    base::sqlite::Statement upsert = TRY(database_.prepare(upsertSeries));
    bindKey(upsert, key);
    upsert.bind(4, json::tagName(summary)).bind(5, static_cast<std::int64_t>(mask)).bind(6, now);
    return upsert.run();
}

void Store::finish(Handle handle, const series::Shape& before, Completion completion, std::int64_t now) {
    Entry& entry = entries_[handle];
    entry.series->revision = ++revisionCounter_;
    entry.loadedAt = now;
    entry.fromCache = false;
    if (completion == Completion::complete) {
        // Only a complete reply says the series is healthy again; a streamed bar alone does not.
        entry.pending = false;
        entry.failed = false;
        entry.failReason = FailReason::network;
        if (entry.token != 0) tokens_.erase(entry.token);
    }
    if (replaced_) replaced_(Change{handle, before, entry.series});
}

} // namespace history::history_store
