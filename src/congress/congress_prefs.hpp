// The stored preferences of one congress pane (its view, scroll position, filter and profile) and
// their form in the workspace document, the object under a pane's "congress" key.
#pragma once

#include "congress/congress.hpp"

#include "base/result.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace congress::congress_prefs {

enum class CongressView : std::uint8_t { feed, directory, profile, alerts };
// legacy: not laid out yet, the page decides; body: the header scrolls with the rows; rows: only
// the rows scroll.
enum class ScrollRegion : std::uint8_t { legacy, body, rows };

inline constexpr std::uint64_t maxPage = 1'000'000;
inline constexpr double maxHorizontalOffset = 5000; // points
inline constexpr double maxVerticalOffset = 9e12;   // points
inline constexpr std::size_t maxNameBytes = 191;
inline constexpr std::size_t maxQueryBytes = 191;
inline constexpr std::size_t maxTickerBytes = 31;

struct Congress {
    CongressView view = CongressView::feed;
    std::uint64_t page = 0;
    double horizontalOffset = 0;
    double verticalOffset = 0;
    // True once the position is kept in points; false leaves the page authoritative.
    bool continuousScroll = false;
    ScrollRegion scrollRegion = ScrollRegion::legacy;
    // The rows top (header block + 23) when the position was taken; 0 when none was laid out.
    double scrollHeaderHeight = 0;
    bool unseenOnly = false;
    std::optional<std::int64_t> profileId;
    std::string profileName;
    std::string query;
    std::string ticker;
    std::optional<Party> party;
    std::optional<Chamber> chamber;
    std::optional<TxType> side;
    bool trackedOnly = false;
    bool tickersOnly = false;

    // `InvalidPanePreferences` unless every bound holds and a profile names its politician.
    base::Result<void> validate() const;
    bool operator==(const Congress&) const = default;
};

std::string_view viewText(CongressView view);
std::string_view regionText(ScrollRegion region);

// The document object, keys in their written order.
json::Value write(const Congress& record);
// Missing keys take their zero value; anything malformed is `InvalidPanePreferences`.
base::Result<Congress> restore(const json::Value& document);

} // namespace congress::congress_prefs
