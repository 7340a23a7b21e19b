// The recorded order flow of one contract on one network: the public trades and full-depth book
// observations the public stream received, in time order, with the gaps in which the stream was
// down. Readers take a FlowView; only the public stream writes.
//
// Times are Unix milliseconds. Memory per contract is bounded: 2048 trades, 1200 depth slices and
// 16 gaps; what the bounds push out is counted, never silently lost.
#pragma once

#include "base/result.hpp"
#include "market/ring.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace market::orderflow {

using base::Error;
using base::Result;

// The last millisecond of 9999-12-31 UTC; venue and receipt times beyond it are invalid.
inline constexpr std::uint64_t maxTime = 253402300799000;
inline constexpr std::size_t maxTrades = 2048;
inline constexpr std::size_t maxDepthSlices = 1200;
inline constexpr std::size_t maxGaps = 16;
inline constexpr std::size_t maxDepthLevels = 20;
inline constexpr std::size_t maxContractBytes = 95;
// A venue time may run at most this far ahead of its receipt.
inline constexpr std::uint64_t clockSkewMs = 1000;
// A depth slice describes the book until the next one, for at most this long.
inline constexpr std::uint64_t sliceLifetimeMs = 10000;

// The contract text (1 to 95 bytes of UTF-8 without a NUL byte) and the network (live or
// testnet) a Flow, Radar or History belongs to.
class Identity {
public:
    // `InvalidFlowIdentity` for an unusable contract.
    static Result<Identity> make(std::string_view contract, bool live);

    std::string_view contract() const { return {bytes_.data(), length_}; }
    bool live() const { return live_; }

    friend bool operator==(const Identity&, const Identity&) = default;

private:
    std::array<char, maxContractBytes + 1> bytes_{};
    std::size_t length_ = 0;
    bool live_ = false;
};

struct Trade {
    std::uint64_t tid = 0;  // the venue's trade id
    std::uint64_t time = 0; // ms
    double price = 0;
    double size = 0;   // base units
    bool sell = false; // the aggressor sold (venue side "A")

    friend bool operator==(const Trade&, const Trade&) = default;
};

// A recorded window of the flow as a cursor inspects it: Unix milliseconds, the selected instant,
// and the price band when the inspection has one.
struct Window {
    std::uint64_t from_ms = 0;
    std::uint64_t to_ms = 0;
    std::uint64_t selected_ms = 0;
    std::optional<double> price_low;
    std::optional<double> price_high;

    // Whether a trade lies in the window (and in its price band).
    bool holds(const Trade& trade) const;
};

struct Level {
    double price = 0;
    double size = 0;

    friend bool operator==(const Level&, const Level&) = default;
};

struct DepthSlice {
    std::uint64_t time = 0;                   // the venue's snapshot time
    std::uint64_t receipt = 0;                // set by recordDepth
    std::uint64_t validUntil = 0;             // set by recordDepth
    std::array<Level, maxDepthLevels> bids{}; // best first
    std::array<Level, maxDepthLevels> asks{};
    std::uint64_t bidCount = 0;
    std::uint64_t askCount = 0;
};

// A stretch in which the stream was down; `end` 0 while it is still open.
struct Gap {
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    bool open() const { return end == 0; }
    // True when the gap covers some instant after `from` and at or before `to`: it started at or
    // before `to` and ends after `from` (an open gap never ends).
    bool overlaps(std::uint64_t from, std::uint64_t to) const {
        return start <= to && (open() || end > from);
    }

    friend bool operator==(const Gap&, const Gap&) = default;
};

// The 16 most recent gaps, oldest first. Pushing out the oldest counts it and advances the mark
// before which the gap list is incomplete.
class Gaps {
public:
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Gap& operator[](std::size_t index) const { return gaps_[index]; }
    const Gap& front() const { return gaps_[0]; }
    const Gap& back() const { return gaps_[count_ - 1]; }
    Gap& back() { return gaps_[count_ - 1]; }
    const Gap* begin() const { return gaps_.data(); }
    const Gap* end() const { return gaps_.data() + count_; }
    std::uint64_t dropped() const { return dropped_; }
    // The latest start or end of any gap pushed out (0 when none).
    std::uint64_t droppedMark() const { return droppedMark_; }

    void add(Gap gap);

private:
    std::array<Gap, maxGaps> gaps_{};
    std::size_t count_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t droppedMark_ = 0;
};

// Saturating counter step.
inline void countOne(std::uint64_t& counter) {
    if (counter != UINT64_MAX) ++counter;
}

// What a reader may see of a Flow; the lists are views, valid until the Flow next changes.
struct FlowView {
    std::string_view contract;
    bool network = false;
    ring::View<Trade> trades;     // ordered by (time, tid)
    ring::View<DepthSlice> depth; // ordered by time
    const Gaps* gaps = nullptr;
    std::uint64_t started_ms = 0;
    std::optional<std::uint64_t> trade_from_ms;
    std::optional<std::uint64_t> trade_to_ms;
    std::optional<std::uint64_t> depth_from_ms;
    std::optional<std::uint64_t> depth_to_ms;
    std::uint64_t dropped_trades = 0;
    std::uint64_t dropped_depth = 0;
    std::uint64_t dropped_gaps = 0;
    std::uint64_t late_trades = 0;
    std::optional<std::uint64_t> open_gap_ms;
    bool connected = false;
    bool recorded_only = true;
    std::uint64_t as_of_ms = 0;
    // Which Flow the view is of, by the number its owner gave it, and the revision of its content,
    // 1 when made and one more at each change: what is derived from a view is known to hold while
    // its serial, revision and instant do. A revision of 0 is a view not taken from a Flow.
    std::uint64_t serial = 0;
    std::uint64_t revision = 0;

    std::size_t gapCount() const { return gaps ? gaps->size() : 0; }
};

class Flow {
public:
    // A live, empty Flow started at `startedMs`. Its owner numbers the Flows it makes, no two alike,
    // so that what was derived from one Flow is never taken for another's at the same revision.
    Flow(const Identity& identity, std::uint64_t startedMs, std::uint64_t serial);

    // Stores the trade in (time, tid) order. True when it was stored; a trade already held, or one
    // older than every trade of a full list (counted late), is not. Errors: `InvalidFlowTimestamp`,
    // `InvalidFlowTrade` (bad price or size, or the Flow is not live), `OutOfMemory`. A refused
    // trade changes nothing.
    Result<bool> recordTrade(const Trade& trade, std::uint64_t receiptMs);

    // Appends a full-depth slice. True when it was stored; one not later than the last held slice
    // is not. Errors: `InvalidFlowTimestamp`, `InvalidFlowDepth` (bad or crossed levels, or the
    // Flow is not live), `OutOfMemory`.
    Result<bool> recordDepth(const DepthSlice& slice, std::uint64_t receiptMs);

    // The stream closed at `atMs`: a live Flow stops being live, opens a gap and cuts its last
    // slice's validity there.
    void stop(std::uint64_t atMs);
    // The stream delivers again from `atMs`: the last gap ends at the later of its start and then.
    void resume(std::uint64_t atMs);

    FlowView view(std::uint64_t asOfMs) const;

    const Identity& identity() const { return identity_; }
    bool live() const { return live_; }
    std::uint64_t started() const { return started_; }
    const Gaps& gaps() const { return gaps_; }
    ring::View<Trade> trades() const { return trades_.view(); }
    ring::View<DepthSlice> depth() const { return depth_.view(); }
    std::size_t tradeCapacity() const { return trades_.capacity(); }
    std::size_t depthCapacity() const { return depth_.capacity(); }

private:
    Identity identity_;
    std::uint64_t started_ = 0;
    ring::Ring<Trade> trades_{64, maxTrades};
    ring::Ring<DepthSlice> depth_{16, maxDepthSlices};
    Gaps gaps_;
    std::uint64_t droppedTrades_ = 0;
    std::uint64_t droppedDepth_ = 0;
    std::uint64_t lateTrades_ = 0;
    bool live_ = true;
    std::uint64_t serial_;
    std::uint64_t revision_ = 1;
};

} // namespace market::orderflow
