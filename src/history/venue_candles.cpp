#include "history/venue_candles.hpp"

#include "base/clock_units.hpp"
#include "history/sample_history.hpp"
#include "history/venue_data.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <chrono>
#include <new>

namespace history::venue_candles {
namespace {

using base::clock_units::secondsPerDay;
using history_store::Connectivity;

// Unix seconds to the venue's signed milliseconds.
constexpr std::int64_t millisecondsPerSecond{base::clock_units::msPerSecond};
constexpr std::size_t allRange = 8;

bool printableAscii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::string requestBody(std::string_view coin, Timeframe timeframe, std::int64_t startMs,
                        std::int64_t endMs) {
    json::Writer writer;
    writer.beginObject();
    writer.member("type", "candleSnapshot");
    writer.key("req");
    writer.beginObject();
    writer.member("coin", coin);
    writer.member("interval", venue_data::intervalText(timeframe));
    writer.key("startTime");
    writer.integer(startMs);
    writer.key("endTime");
    writer.integer(endMs);
    writer.endObject();
    writer.endObject();
    return writer.take();
}

} // namespace

std::int64_t rangeStart(std::size_t rangeIndex, std::int64_t now) {
    const auto& presets = market::market_types::rangePresets;
    static_assert(allRange < market::market_types::rangePresets.size());
    if (rangeIndex >= allRange) return 0;
    if (presets[rangeIndex].range == "ytd") {
        using namespace std::chrono;
        const sys_days today{days{now / secondsPerDay}};
        const year_month_day date{today};
        return sys_days{date.year() / January / 1}.time_since_epoch().count() * secondsPerDay;
    }
    return std::max<std::int64_t>(now - presets[rangeIndex].daysBack * secondsPerDay, 0);
}

Result<FetchState*> Controller::fetchState(const history_store::Store& store, Handle handle) {
    if (!store.entry(handle)) return base::fail(Error::InvalidHandle);
    try {
        if (states_.size() <= handle) states_.resize(handle + 1);
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
    return &states_[handle];
}

Result<Handle> Controller::ensure(history_store::Store& store, const market::securities::Registry& registry,
                                  std::size_t security, std::size_t rangeIndex, Timeframe timeframe,
                                  std::int64_t now) {
    if (security >= registry.count()) return base::fail(Error::UnknownSecurity);
    const Handle handle = TRY(store.getOrCreate(registry.record(security).key, rangeIndex, timeframe));
    const bool requested = TRY(fetchState(store, handle))->requested;

    if (connectivity_ == Connectivity::offline && store.entry(handle)->series->empty()) {
        const std::vector<Bar> bars =
            TRY(sample_history::sampleHistory(registry, security, rangeIndex, timeframe, now));
        if (!bars.empty()) {
            const std::uint64_t token = TRY(store.begin(handle));
            if (store.handleForToken(token) == handle)
                TRY(store.replace(handle, bars, market::data_source::Source::sample, now,
                                  history_store::Merge::replace, history_store::Completion::complete));
        }
    }
    if (connectivity_ == Connectivity::online && !requested) TRY(refresh(store, registry, handle, now));
    return handle;
}

Result<void> Controller::refresh(history_store::Store& store, const market::securities::Registry& registry,
                                 Handle handle, std::int64_t now) {
    if (connectivity_ == Connectivity::offline) return {};
    const history_store::Entry* entry = store.entry(handle);
    if (!entry) return base::fail(Error::InvalidHandle);
    const history_store::Key key = entry->key;
    const std::optional<std::size_t> security = registry.find(key.text);
    if (!security) return base::fail(Error::UnknownSecurity);
    const std::optional<std::string_view> contract = registry.record(*security).contract;
    if (!contract) return base::fail(Error::NoVenueContract);
    if (contract->size() > maxCoinBytes || !printableAscii(*contract)) return base::fail(Error::InvalidText);

    const std::int64_t duration = market::market_types::seconds(key.timeframe);
    const std::int64_t start = rangeStart(key.rangeIndex, now);
    const std::int64_t bars = (now - start) / duration;
    const bool fullRange = start == 0 || key.timeframe == Timeframe::w1 || key.timeframe == Timeframe::mn1;
    const std::int64_t count = std::min<std::int64_t>(bars + 1, maxCandles);
    const std::int64_t startMs =
        fullRange ? 0 : std::max<std::int64_t>(now - count * duration, 0) * millisecondsPerSecond;

    try {
        std::string body = requestBody(*contract, key.timeframe, startMs, now * millisecondsPerSecond);
        std::string coin{*contract};
        FetchState& state = *TRY(fetchState(store, handle));
        const std::uint64_t token = TRY(store.begin(handle));
        const auto& held = store.entry(handle)->series->bars;
        state.newestAtRequest = held.empty() ? std::nullopt : std::optional<Bar>{held.back()};
        state.body = std::move(body);
        state.token = token;
        state.rangeStart = start;
        state.limit = fullRange ? maxCandles : static_cast<std::uint64_t>(count);
        state.fullPage = bars > static_cast<std::int64_t>(maxCandles) - 1;
        state.requested = true;
        state.queued = true;
        // A request in flight is superseded: its reply is stale now, and its clock must not time
        // out the new one.
        state.sentAt = 0;
        state.retryAt = 0;
        state.fullRange = fullRange;
        state.coin = std::move(coin);
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
    return {};
}

PagingState Controller::paging(const history_store::Store& store, Handle handle) const {
    const history_store::Entry* entry = store.entry(handle);
    if (!entry || handle >= states_.size()) return {};
    const FetchState& state = states_[handle];
    const std::int64_t duration = market::market_types::seconds(entry->key.timeframe);
    return {
        .replied = state.lastReplyCount > 0,
        .replyCount = state.lastReplyCount,
        .limit = state.limit,
        .historyStart = state.historyStart,
        .pending = entry->pending,
        .fullPage = state.fullPage,
        .requested = state.requested,
        .rangeBeforeHistory =
            state.historyStart && state.rangeStart > 0 && state.rangeStart + duration < *state.historyStart,
        .valid = true,
    };
}

void Controller::pump(history_store::Store& store, std::int64_t now, const Send& send) {
    for (Handle handle = 0; handle < states_.size(); ++handle) {
        FetchState& state = states_[handle];
        if (state.sentAt == 0 || now - state.sentAt <= timeoutSeconds) continue;
        state.sentAt = 0;
        store.fail(handle, state.token, history_store::FailReason::network);
        failed(handle, now);
    }
    while (true) {
        const auto inFlight =
            std::ranges::count_if(states_, [](const FetchState& s) { return s.sentAt != 0; });
        if (static_cast<std::size_t>(inFlight) >= maxInFlight) return;
        const auto next = std::ranges::find_if(states_, &FetchState::queued);
        if (next == states_.end()) return;
        next->queued = false;
        next->sentAt = now;
        // Copied out first: the transport may answer, and change these books, before it returns.
        const Handle handle = static_cast<Handle>(next - states_.begin());
        Outgoing outgoing{handle, store.entry(handle)->key.network, next->body, requestToken(next->token)};
        send(outgoing);
    }
}

void Controller::failed(Handle handle, std::int64_t now) {
    if (handle >= states_.size()) return;
    FetchState& state = states_[handle];
    state.retryWait =
        state.retryWait == 0 ? firstRetrySeconds : std::min(state.retryWait * 2, longestRetrySeconds);
    state.retryAt = now + state.retryWait;
}

void Controller::succeeded(Handle handle) {
    if (handle >= states_.size()) return;
    states_[handle].retryAt = 0;
    states_[handle].retryWait = 0;
}

Result<void> Controller::retryDue(history_store::Store& store, const market::securities::Registry& registry,
                                  std::int64_t now) {
    Result<void> first;
    for (Handle handle = 0; handle < states_.size(); ++handle) {
        const FetchState& state = states_[handle];
        if (state.retryAt == 0 || now < state.retryAt || state.queued || state.sentAt != 0) continue;
        // The wait carries over, so that a request that keeps failing waits longer each time.
        const std::int64_t wait = state.retryWait;
        Result<void> built = refresh(store, registry, handle, now);
        states_[handle].retryWait = wait;
        if (!built) {
            // A series that cannot be asked for (its contract is gone) is not tried again.
            states_[handle].retryAt = 0;
            if (first) first = std::move(built);
        }
    }
    return first;
}

} // namespace history::venue_candles
