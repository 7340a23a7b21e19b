// The merged public book of one security, from the venue's three book lanes.
#include "base/clock_units.hpp"
#include "market/public_stream.hpp"

namespace market::public_stream {
namespace {

using base::clock_units::msPerSecond;
using trading::crypto_model::BookSide;
using trading::crypto_model::mergeTop;

double receivedAt(std::uint64_t nowMs) { return static_cast<double>(nowMs) / msPerSecond; }

// A venue time may run at most one second past the whole second of its receipt.
bool plausibleVenueTime(std::uint64_t venueTime, std::int64_t nowS) {
    return venueTime >= 1 && venueTime <= (static_cast<std::uint64_t>(nowS) + 1) * msPerSecond;
}

} // namespace

Result<void> PublicBook::replaceAt(const BookData& data, std::int64_t nowS, std::uint64_t nowMs) {
    Book snapshot;
    TRY(snapshot.replace(data, receivedAt(nowMs)));
    if (!plausibleVenueTime(snapshot.venueTime, nowS)) return base::fail(Error::InvalidBookTimestamp);
    if (fullVenueTime >= snapshot.venueTime || nowMs < fullReceiptMs) return {};
    full = snapshot;
    fullVenueTime = snapshot.venueTime;
    fullReceiptS = nowS;
    fullReceiptMs = nowMs;
    return rebuild();
}

Result<void> PublicBook::replaceFast(const BookData& data, std::int64_t nowS, std::uint64_t nowMs) {
    Book snapshot;
    TRY(snapshot.replace(data, receivedAt(nowMs)));
    if (!plausibleVenueTime(snapshot.venueTime, nowS)) return base::fail(Error::InvalidBookTimestamp);
    if (snapshot.bidCount > fastBookLevels || snapshot.askCount > fastBookLevels)
        return base::fail(Error::InvalidFastBook);
    if (fast.venueTime >= snapshot.venueTime || nowMs < fastReceiptMs) return {};
    fast = snapshot;
    fastReceiptMs = nowMs;
    return rebuild();
}

Result<void> PublicBook::updateBboAt(const BookData& data, std::int64_t nowS, std::uint64_t nowMs) {
    if (!data.time) return base::fail(Error::InvalidBook);
    if (!plausibleVenueTime(*data.time, nowS)) return base::fail(Error::InvalidBookTimestamp);
    if (bbo.venueTime >= *data.time || nowMs < bboReceiptMs) return {};
    Book best;
    TRY(best.updateBbo(data, receivedAt(nowMs)));
    bbo = best;
    bboReceiptMs = nowMs;
    return rebuild();
}

Result<void> PublicBook::rebuild() {
    Book result = full;
    if (fast.venueTime != 0) {
        if (fast.bidCount > fastBookLevels || fast.askCount > fastBookLevels)
            return base::fail(Error::InvalidTopBook);
        if (result.venueTime < fast.venueTime) {
            result.bidCount = mergeTop(result.bids, result.bidCount, fast.bidLevels(), BookSide::bids);
            result.askCount = mergeTop(result.asks, result.askCount, fast.askLevels(), BookSide::asks);
            result.venueTime = fast.venueTime;
            result.receivedAt = fast.receivedAt;
        }
    }
    TRY(result.retainNewerBest(bbo));
    merged = result;
    return {};
}

} // namespace market::public_stream
