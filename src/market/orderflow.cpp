#include "market/orderflow.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace market::orderflow {
namespace {

bool validTime(std::uint64_t time, std::uint64_t receiptMs) {
    return time >= 1 && time <= maxTime && receiptMs <= maxTime && time <= receiptMs + clockSkewMs;
}

bool positive(double value) { return std::isfinite(value) && value > 0; }

// More than 20 levels, a level that is not positive and finite, or a side out of order.
bool sideValid(const std::array<Level, maxDepthLevels>& levels, std::uint64_t count, bool descending) {
    if (count > maxDepthLevels) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!positive(levels[i].price) || !positive(levels[i].size)) return false;
        if (i > 0 &&
            (descending ? levels[i].price >= levels[i - 1].price : levels[i].price <= levels[i - 1].price))
            return false;
    }
    return true;
}

bool tradeBefore(const Trade& a, const Trade& b) {
    return a.time != b.time ? a.time < b.time : a.tid < b.tid;
}

} // namespace

bool Window::holds(const Trade& trade) const {
    if (trade.time < from_ms || trade.time >= to_ms) return false;
    return !price_low || !price_high || (*price_low <= trade.price && trade.price < *price_high);
}

Result<Identity> Identity::make(std::string_view contract, bool live) {
    if (contract.empty() || contract.size() > maxContractBytes ||
        contract.find('\0') != std::string_view::npos || !base::utf8::valid(contract))
        return base::fail(Error::InvalidFlowIdentity);
    Identity identity;
    std::memcpy(identity.bytes_.data(), contract.data(), contract.size());
    identity.length_ = contract.size();
    identity.live_ = live;
    return identity;
}

void Gaps::add(Gap gap) {
    if (count_ == maxGaps) {
        const Gap& oldest = gaps_[0];
        droppedMark_ = std::max({droppedMark_, oldest.start, oldest.end});
        countOne(dropped_);
        std::move(gaps_.begin() + 1, gaps_.end(), gaps_.begin());
        --count_;
    }
    gaps_[count_++] = gap;
}

Flow::Flow(const Identity& identity, std::uint64_t startedMs, std::uint64_t serial)
    : identity_(identity), started_(startedMs), serial_(serial) {}

Result<bool> Flow::recordTrade(const Trade& trade, std::uint64_t receiptMs) {
    if (!validTime(trade.time, receiptMs)) return base::fail(Error::InvalidFlowTimestamp);
    if (!live_ || !positive(trade.price) || !positive(trade.size) ||
        !std::isfinite(trade.size * double(maxTrades)) ||
        !std::isfinite(trade.price * trade.size * double(maxTrades)))
        return base::fail(Error::InvalidFlowTrade);

    // Trades nearly always arrive newest last, so the search starts from the back.
    const ring::View<Trade> held = trades_.view();
    std::size_t position = held.size();
    if (position > 0 && !tradeBefore(held.back(), trade))
        position = std::lower_bound(held.begin(), held.end(), trade, tradeBefore).index();
    if (position < held.size() && held[position].time == trade.time && held[position].tid == trade.tid)
        return false;
    if (trades_.full() && position == 0) {
        countOne(lateTrades_);
        ++revision_;
        return false;
    }

    TRY(trades_.reserveOne());
    if (trades_.full()) {
        trades_.popFront();
        countOne(droppedTrades_);
        --position;
    }
    trades_.insert(position, trade);
    ++revision_;
    return true;
}

Result<bool> Flow::recordDepth(const DepthSlice& slice, std::uint64_t receiptMs) {
    if (!validTime(slice.time, receiptMs)) return base::fail(Error::InvalidFlowTimestamp);
    if (!live_ || !sideValid(slice.bids, slice.bidCount, true) ||
        !sideValid(slice.asks, slice.askCount, false))
        return base::fail(Error::InvalidFlowDepth);
    // A locked book (best bid equal to best ask) is accepted.
    if (slice.bidCount > 0 && slice.askCount > 0 && slice.bids[0].price > slice.asks[0].price)
        return base::fail(Error::InvalidFlowDepth);
    if (!depth_.empty() && slice.time <= depth_.back().time) return false;

    TRY(depth_.reserveOne());
    if (!depth_.empty()) depth_.back().validUntil = std::min(depth_.back().validUntil, slice.time);
    if (depth_.full()) {
        depth_.popFront();
        countOne(droppedDepth_);
    }

    // Never valid across a gap: up to the next gap that starts at or after it, and only at its own
    // time while a gap that began before it has not ended by then.
    std::uint64_t validUntil = std::min(slice.time + sliceLifetimeMs, maxTime);
    for (const Gap& gap : gaps_) {
        if (gap.start >= slice.time)
            validUntil = std::min(validUntil, gap.start);
        else if (gap.open() || gap.end > slice.time)
            validUntil = slice.time;
    }

    DepthSlice stored = slice;
    stored.receipt = receiptMs;
    stored.validUntil = validUntil;
    depth_.insert(depth_.size(), stored);
    ++revision_;
    return true;
}

void Flow::stop(std::uint64_t atMs) {
    if (!live_) return;
    live_ = false;
    gaps_.add({atMs, 0});
    if (!depth_.empty()) depth_.back().validUntil = std::min(depth_.back().validUntil, atMs);
    ++revision_;
}

void Flow::resume(std::uint64_t atMs) {
    if (!gaps_.empty()) gaps_.back().end = std::max(gaps_.back().start, atMs);
    live_ = true;
    ++revision_;
}

FlowView Flow::view(std::uint64_t asOfMs) const {
    FlowView view;
    view.contract = identity_.contract();
    view.network = identity_.live();
    view.serial = serial_;
    view.trades = trades_.view();
    view.depth = depth_.view();
    view.gaps = &gaps_;
    view.started_ms = started_;
    if (!view.trades.empty()) {
        view.trade_from_ms = view.trades.front().time;
        view.trade_to_ms = view.trades.back().time;
    }
    if (!view.depth.empty()) {
        view.depth_from_ms = view.depth.front().time;
        view.depth_to_ms = view.depth.back().time;
    }
    view.dropped_trades = droppedTrades_;
    view.dropped_depth = droppedDepth_;
    view.dropped_gaps = gaps_.dropped();
    view.late_trades = lateTrades_;
    if (!live_ && !gaps_.empty()) view.open_gap_ms = gaps_.back().start;
    view.connected = live_;
    view.as_of_ms = asOfMs;
    view.revision = revision_;
    return view;
}

} // namespace market::orderflow
