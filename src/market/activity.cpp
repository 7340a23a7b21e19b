#include "market/activity.hpp"

#include "base/clock_units.hpp"
#include "base/hash.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace market::activity {
namespace {

using base::clock_units::msPerSecond;
using orderflow::maxTime;

// The burst test's window in whole seconds: the current one and the one before it.
constexpr std::uint64_t burstWindowSeconds = volume_burst_window_ms / msPerSecond;

void putLittleEndian(char* out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool timeBefore(const Event& event, std::uint64_t time) { return event.time < time; }

double notionalOf(const std::array<orderflow::Level, orderflow::maxDepthLevels>& levels,
                  std::uint64_t count) {
    double total = 0;
    for (std::size_t i = 0; i < count; ++i) total += levels[i].price * levels[i].size;
    return total;
}

} // namespace

Radar::Radar(const Identity& identity, std::uint64_t startMs) : identity_(identity), start_(startMs) {}

std::uint64_t Radar::id(EventKind kind, std::uint64_t time, std::uint64_t key) const {
    std::array<char, orderflow::maxContractBytes + 2 + 8 + 8> bytes{};
    const std::string_view contract = identity_.contract();
    std::memcpy(bytes.data(), contract.data(), contract.size());
    char* at = bytes.data() + contract.size();
    at[0] = identity_.live() ? 1 : 0;
    at[1] = static_cast<char>(kind);
    putLittleEndian(at + 2, time);
    putLittleEndian(at + 10, key);
    return base::wyhash({bytes.data(), contract.size() + 18}, 0);
}

Result<void> Radar::append(const Event& event) {
    if (!std::isfinite(event.value)) return base::fail(Error::InvalidActivityValue);
    latestEvent_ = std::max(latestEvent_, event.time);

    std::vector<Event>& list = events_[index(event.kind)];
    std::uint64_t& dropped = dropped_[index(event.kind)];
    std::size_t expired = 0;
    while (expired < list.size() && latestEvent_ - list[expired].time > radar_retention_ms) ++expired;
    if (expired > 0) {
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(expired));
        for (std::size_t i = 0; i < expired; ++i) orderflow::countOne(dropped);
    }
    if (latestEvent_ - event.time > radar_retention_ms) return {};

    // An id covers its time, so an event to overwrite sits among those of the same time.
    auto same = std::lower_bound(list.begin(), list.end(), event.time, timeBefore);
    for (; same != list.end() && same->time == event.time; ++same) {
        if (same->id == event.id) {
            *same = event;
            return {};
        }
    }

    if (list.size() == list.capacity() && list.size() < radar_events_per_kind_per_contract) {
        try {
            list.reserve(
                std::min(std::max<std::size_t>(16, 2 * list.size()), radar_events_per_kind_per_contract));
        } catch (const std::bad_alloc&) {
            return base::fail(Error::OutOfMemory);
        }
    }
    if (list.size() == radar_events_per_kind_per_contract) {
        auto pushedOut = list.begin();
        if (event.kind == EventKind::large_trade) {
            // The smallest notional makes way, the first of equals; a new trade that is smaller, or
            // as small and not newer, is the one left out.
            pushedOut = std::min_element(list.begin(), list.end(),
                                         [](const Event& a, const Event& b) { return a.value < b.value; });
            if (event.value < pushedOut->value ||
                (event.value == pushedOut->value && event.time <= pushedOut->time))
                return {};
        } else if (event.time <= pushedOut->time) {
            return {};
        }
        list.erase(pushedOut);
        orderflow::countOne(dropped);
    }
    list.insert(std::lower_bound(list.begin(), list.end(), event.time, timeBefore), event);
    return {};
}

Result<void> Radar::trade(const orderflow::Trade& trade, std::uint64_t receiptMs) {
    const double notional = trade.price * trade.size;
    if (!std::isfinite(notional) || !(notional > 0) || trade.time < 1 || trade.time > maxTime ||
        receiptMs > maxTime || trade.time > receiptMs + orderflow::clockSkewMs)
        return base::fail(Error::InvalidActivityValue);

    Event large;
    large.id = id(EventKind::large_trade, trade.time, trade.tid);
    large.time = trade.time;
    large.received = receiptMs;
    large.value = notional;
    large.price = trade.price;
    large.size = trade.size;
    large.kind = EventKind::large_trade;
    large.sell = trade.sell;
    large.hasSide = true;
    TRY(append(large));
    latestTrade_ = std::max(latestTrade_, trade.time);

    const std::uint64_t second = trade.time / msPerSecond;
    Bucket& bucket = buckets_[second % bucketCount];
    if (second < bucket.second) return {};
    const double sum = second == bucket.second ? bucket.notional + notional : notional;
    if (!std::isfinite(sum)) return base::fail(Error::InvalidActivityValue);
    bucket = {second, sum};

    // A trade older than both windows of the burst test changes neither sum.
    const std::uint64_t latest = latestTrade_ / msPerSecond;
    if (latest < start_ / msPerSecond + burstWarmUpSeconds || latest - second >= 2 * burstWindowSeconds)
        return {};
    return burst(receiptMs);
}

Result<void> Radar::burst(std::uint64_t receiptMs) {
    const std::uint64_t latest = latestTrade_ / msPerSecond;
    double current = 0;
    double previous = 0;
    for (const Bucket& bucket : buckets_) {
        if (bucket.second > latest) continue;
        const std::uint64_t age = latest - bucket.second;
        if (age < burstWindowSeconds)
            current += bucket.notional;
        else if (age < 2 * burstWindowSeconds)
            previous += bucket.notional;
    }

    const std::uint64_t time = latest * msPerSecond;
    const std::uint64_t burstId = id(EventKind::volume_burst, time, 0);
    if (current > 0 && current >= volume_burst_min_multiple * previous) {
        Event event;
        event.id = burstId;
        event.time = time;
        event.received = receiptMs;
        event.value = current;
        event.previousValue = previous;
        event.kind = EventKind::volume_burst;
        return append(event);
    }
    // The burst of that second no longer holds.
    remove(EventKind::volume_burst, burstId, time);
    return {};
}

void Radar::remove(EventKind kind, std::uint64_t eventId, std::uint64_t time) {
    std::vector<Event>& list = events_[index(kind)];
    for (auto it = std::lower_bound(list.begin(), list.end(), time, timeBefore);
         it != list.end() && it->time == time; ++it) {
        if (it->id == eventId) {
            list.erase(it);
            return;
        }
    }
}

Result<void> Radar::depth(const orderflow::DepthSlice& slice, std::uint64_t receiptMs) {
    if (slice.bidCount > orderflow::maxDepthLevels || slice.askCount > orderflow::maxDepthLevels ||
        slice.time < 1 || slice.time > maxTime || slice.time > receiptMs + orderflow::clockSkewMs)
        return base::fail(Error::InvalidActivityClock);
    if (lastDepth_.present && slice.time <= lastDepth_.time) return {};

    const double total = notionalOf(slice.bids, slice.bidCount) + notionalOf(slice.asks, slice.askCount);
    if (!std::isfinite(total) || total < 0) return base::fail(Error::InvalidActivityValue);
    std::optional<double> spread;
    if (slice.bidCount > 0 && slice.askCount > 0) {
        const double bid = slice.bids[0].price;
        const double ask = slice.asks[0].price;
        spread = (ask - bid) * 20000 / (ask + bid);
    }

    if (lastDepth_.present && slice.time - lastDepth_.time <= depthComparisonMs) {
        if (spread && lastDepth_.spread && *lastDepth_.spread < *spread) {
            Event event;
            event.id = id(EventKind::wide_spread, slice.time, 0);
            event.time = slice.time;
            event.received = receiptMs;
            event.value = *spread;
            event.previousValue = lastDepth_.spread;
            event.kind = EventKind::wide_spread;
            TRY(append(event));
        }
        if (lastDepth_.total > 0 && lastDepth_.total > total) {
            Event event;
            event.id = id(EventKind::depth_drop, slice.time, 0);
            event.time = slice.time;
            event.received = receiptMs;
            event.value = (1 - total / lastDepth_.total) * 100;
            event.previousValue = lastDepth_.total;
            event.kind = EventKind::depth_drop;
            TRY(append(event));
        }
    }
    lastDepth_ = {slice.time, spread, total, true};
    return {};
}

void Radar::reset(std::uint64_t startMs) {
    start_ = startMs;
    buckets_ = {};
    latestTrade_ = 0;
    lastDepth_ = {};
}

Result<void> History::record(const Sample& sample) {
    if (!samples_.empty()) {
        const std::uint64_t last = samples_.back().time;
        if (sample.time < last) return {};
        if (sample.time == last) {
            samples_.back() = sample;
            return {};
        }
    }
    TRY(samples_.reserveOne());
    if (!samples_.empty() && sample.time - samples_.back().time > sampleSilenceMs)
        addGap(samples_.back().time + sampleSilenceMs, sample.time);
    if (samples_.full()) {
        samples_.popFront();
        orderflow::countOne(droppedSamples_);
    }
    samples_.insert(samples_.size(), sample);
    return {};
}

void History::stop(std::uint64_t atMs) {
    if (!live_) return;
    live_ = false;
    addGap(atMs, 0);
}

void History::resume(std::uint64_t atMs) {
    if (!gaps_.empty()) gaps_.back().end = std::max(gaps_.back().end, atMs);
    live_ = true;
}

std::optional<double> changePercent(double current, double reference) {
    if (!std::isfinite(current) || !std::isfinite(reference) || !(current > 0) || !(reference > 0))
        return std::nullopt;
    const double change = (current / reference - 1) * 100;
    if (!std::isfinite(change)) return std::nullopt;
    return change;
}

} // namespace market::activity
