#include "trading/live_account.hpp"

#include "base/percent.hpp"

#include <algorithm>
#include <cmath>

namespace trading::live_account {
namespace {

constexpr std::uint64_t maxAheadMs = 1000;
using base::percent;

} // namespace

Result<bool> accept(SeenEvents& seen, std::string_view key, std::uint64_t time, std::uint64_t fingerprint,
                    bool final, std::uint64_t wallMs) {
    if (key.empty() || time == 0 || time > wallMs + maxAheadMs) return false;
    const Text<128> keyText = TRY(Text<128>::from(key));

    const auto known =
        std::find_if(seen.entries.begin(), seen.entries.begin() + static_cast<std::ptrdiff_t>(seen.count),
                     [&](const SeenEvent& entry) { return entry.key == keyText; });
    if (known != seen.entries.begin() + static_cast<std::ptrdiff_t>(seen.count)) {
        const bool repeat = time < known->time ||
                            (time == known->time && fingerprint == known->fingerprint) ||
                            (known->final && !final);
        if (repeat) return false;
        known->time = time;
        known->fingerprint = fingerprint;
        known->final = final;
        return true;
    }
    seen.entries[seen.next] = SeenEvent{keyText, time, fingerprint, final};
    seen.next = (seen.next + 1) % seenCapacity;
    seen.count = std::min(seen.count + 1, seenCapacity);
    return true;
}

Result<void> State::record(EventKind kind, std::string_view id, std::string_view market,
                           std::string_view status, std::uint64_t time) {
    if (market.empty()) return base::fail(Error::InvalidText);
    AccountEvent event;
    TRY(event.id.set(id));
    TRY(event.market.set(market));
    TRY(event.status.set(status));
    event.time = time;
    event.kind = kind;
    ++version;

    std::size_t position = 0;
    while (position < count && events[position].time > time) ++position;
    if (position == maxEvents) return {}; // older than every stored event
    const std::size_t kept = std::min(count, maxEvents - 1);
    for (std::size_t i = kept; i > position; --i) events[i] = events[i - 1];
    events[position] = event;
    count = kept + 1;
    return {};
}

std::optional<PositionEstimate> estimate(double size, double entry, double mark,
                                         std::optional<double> liquidation) {
    if (!std::isfinite(size) || !std::isfinite(entry) || !std::isfinite(mark)) return std::nullopt;
    if (size == 0 || entry < 0 || mark <= 0) return std::nullopt;
    PositionEstimate result;
    result.profitAndLoss = size * (mark - entry);
    if (!std::isfinite(result.profitAndLoss)) return std::nullopt;
    if (liquidation && std::isfinite(*liquidation) && *liquidation > 0) {
        const double distance = size > 0 ? mark - *liquidation : *liquidation - mark;
        result.liquidationDistancePercent = distance / mark * percent;
    }
    return result;
}

} // namespace trading::live_account
