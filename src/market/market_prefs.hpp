// The per-pane settings of the market panes (news, options and yield-curve panels among them),
// kept in each pane record under its "market" key. Member names are the document's keys.
#pragma once

#include "base/result.hpp"

#include <boost/describe/class.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace market::market_prefs {

using base::Result;

inline constexpr std::size_t maxNewsFilterBytes = 191;
inline constexpr std::uint64_t maxPage = 1000000;

struct Market {
    std::string news_filter;
    bool news_global = false;
    bool news_crypto = false;
    std::uint64_t page = 0;
    std::uint64_t scroll_y = 0;
    double group = 0;
    std::uint64_t depth = 20;
    std::optional<std::uint64_t> expiration; // Unix seconds; written as null when absent
    std::uint64_t expiry_page = 0;
    double rate = 0; // a fraction
    std::uint64_t strikes = 0;
    bool show_greeks = false;
    bool curve_month = true;
    bool curve_year_ago = true;
    std::uint64_t selected_tenor = 8; // 10Y

    // `InvalidPanePreferences` at the first field out of its range; nothing is clamped.
    Result<void> validate() const;

    friend bool operator==(const Market&, const Market&) = default;
};
BOOST_DESCRIBE_STRUCT(Market, (),
                      (news_filter, news_global, news_crypto, page, scroll_y, group, depth, expiration,
                       expiry_page, rate, strikes, show_greeks, curve_month, curve_year_ago, selected_tenor))

} // namespace market::market_prefs
