// Market activity: the radar that turns one contract's trades and depth snapshots into events
// (large trades, volume bursts, widening spreads, depth drops), and the gap-aware history of a
// contract's asset context (mark, funding, open interest, day volume).
//
// The radar records candidates generously; readers apply their own thresholds. Times are Unix
// milliseconds. Everything is bounded: 24 one-second buckets, 128 events per kind kept for at
// most 15 minutes, 1800 samples and 16 gaps per history.
#pragma once

#include "base/result.hpp"
#include "market/orderflow.hpp"
#include "market/ring.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace market::activity {

using base::Error;
using base::Result;
using orderflow::Identity;

// Constants the agent reports verbatim.
inline constexpr std::uint64_t volume_burst_window_ms = 10000;
inline constexpr double volume_burst_min_multiple = 3;
inline constexpr std::size_t history_sample_limit = 1800;
inline constexpr std::size_t radar_events_per_kind_per_contract = 128;
inline constexpr std::uint64_t radar_retention_ms = 900000;
inline constexpr std::string_view large_trade_retention =
    "largest observed executions within retention window";

inline constexpr std::size_t bucketCount = 24;
inline constexpr std::uint64_t burstWarmUpSeconds = 20;
// Two depth observations further apart than this are not compared.
inline constexpr std::uint64_t depthComparisonMs = 10000;
// A stretch without samples longer than this becomes a gap.
inline constexpr std::uint64_t sampleSilenceMs = 15000;

enum class EventKind : std::uint8_t { large_trade, volume_burst, wide_spread, depth_drop };
inline constexpr std::size_t eventKindCount = 4;

struct Event {
    std::uint64_t id = 0;
    std::uint64_t time = 0;     // trade time, bucket second or depth snapshot time
    std::uint64_t received = 0; // receipt of the message that produced it
    // Large trade: notional; burst: notional of the last 10 s; wide spread: basis points; depth
    // drop: percent of visible depth lost.
    double value = 0;
    // Burst: the 10 s before; wide spread: the previous spread; depth drop: the previous total.
    std::optional<double> previousValue;
    std::optional<double> price; // large trades only
    std::optional<double> size;
    EventKind kind = EventKind::large_trade;
    bool sell = false;
    bool hasSide = false;

    friend bool operator==(const Event&, const Event&) = default;
};

class Radar {
public:
    Radar(const Identity& identity, std::uint64_t startMs);

    // A trade: always a large-trade candidate, and the burst test after the warm-up.
    // `InvalidActivityValue` for a non-positive notional or a bad time; `OutOfMemory`.
    Result<void> trade(const orderflow::Trade& trade, std::uint64_t receiptMs);
    // A full-depth snapshot: wide-spread and depth-drop events against the previous observation.
    // `InvalidActivityClock` for more than 20 levels a side or a bad time; `InvalidActivityValue`.
    Result<void> depth(const orderflow::DepthSlice& slice, std::uint64_t receiptMs);
    // Adds an event to its kind's list, oldest first. `InvalidActivityValue` for a value that is not
    // finite; `OutOfMemory`.
    Result<void> append(const Event& event);

    // Wyhash (seed 0) of the contract bytes, {network, kind}, time and key (8 bytes little-endian
    // each). Large trades use the trade id as key, the other kinds 0.
    std::uint64_t id(EventKind kind, std::uint64_t time, std::uint64_t key) const;

    // Recording (re)starts at `startMs`: buckets, latest trade and last depth are cleared; events
    // and dropped counts stay, and the burst warm-up starts again.
    void reset(std::uint64_t startMs);

    const Identity& identity() const { return identity_; }
    std::span<const Event> events(EventKind kind) const { return events_[index(kind)]; }
    std::uint64_t dropped(EventKind kind) const { return dropped_[index(kind)]; }
    std::uint64_t start() const { return start_; }
    std::uint64_t latestTrade() const { return latestTrade_; }
    std::uint64_t latestEvent() const { return latestEvent_; }

private:
    struct Bucket {
        std::uint64_t second = 0;
        double notional = 0;
    };
    struct DepthObservation {
        std::uint64_t time = 0;
        std::optional<double> spread; // basis points
        double total = 0;
        bool present = false;
    };

    static std::size_t index(EventKind kind) { return static_cast<std::size_t>(kind); }
    Result<void> burst(std::uint64_t receiptMs);
    void remove(EventKind kind, std::uint64_t id, std::uint64_t time);

    Identity identity_;
    std::array<std::vector<Event>, eventKindCount> events_;
    std::array<std::uint64_t, eventKindCount> dropped_{};
    std::array<Bucket, bucketCount> buckets_{};
    std::uint64_t start_ = 0;
    std::uint64_t latestTrade_ = 0;
    DepthObservation lastDepth_;
    std::uint64_t latestEvent_ = 0;
};

struct Sample {
    std::uint64_t time = 0;
    std::optional<double> mark;
    std::optional<double> funding;
    std::optional<double> openInterest;
    std::optional<double> dayVolume;

    friend bool operator==(const Sample&, const Sample&) = default;
};

// One contract's asset-context samples, ordered by time, and the gaps where the stream was down
// or silent. Before `gaps().droppedMark()` the gap list is incomplete.
class History {
public:
    explicit History(const Identity& identity) : identity_(identity) {}

    // Applies the sample rules: an older sample is dropped, one at the last sample's time replaces
    // it, and more than 15 s of silence before it becomes a gap. `OutOfMemory`.
    Result<void> record(const Sample& sample);

    // Appends {start, end} (end 0: open), pushing out and counting the oldest of 16.
    void addGap(std::uint64_t start, std::uint64_t end) { gaps_.add({start, end}); }

    // The stream closed: a live history stops being live and opens a gap at `atMs`.
    void stop(std::uint64_t atMs);
    // A context arrived while not live: the last gap ends at the later of its end and `atMs`.
    void resume(std::uint64_t atMs);

    const Identity& identity() const { return identity_; }
    ring::View<Sample> samples() const { return samples_.view(); }
    const orderflow::Gaps& gaps() const { return gaps_; }
    std::uint64_t droppedSamples() const { return droppedSamples_; }
    bool live() const { return live_; }

private:
    Identity identity_;
    ring::Ring<Sample> samples_{16, history_sample_limit};
    orderflow::Gaps gaps_;
    std::uint64_t droppedSamples_ = 0;
    bool live_ = false;
};

// (current / reference − 1) × 100; absent unless both are finite and above 0 and the result is
// finite.
std::optional<double> changePercent(double current, double reference);

} // namespace market::activity
