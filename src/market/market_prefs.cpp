#include "market/market_prefs.hpp"

#include "base/utf8.hpp"

#include <cmath>

namespace market::market_prefs {
namespace {

constexpr std::uint64_t maxDepth = 1000;
constexpr std::uint64_t maxStrikes = 1000;
constexpr std::uint64_t maxTenor = 10;
constexpr std::uint64_t maxExpiration = 253402300799;

} // namespace

Result<void> Market::validate() const {
    const bool filterValid = news_filter.size() <= maxNewsFilterBytes && base::utf8::valid(news_filter) &&
                             news_filter.find('\0') == std::string::npos;
    const bool valid = filterValid && page <= maxPage && scroll_y <= maxPage && expiry_page <= maxPage &&
                       std::isfinite(group) && group >= 0 && depth >= 1 && depth <= maxDepth &&
                       std::isfinite(rate) && rate >= -0.1 && rate <= 1 && strikes <= maxStrikes &&
                       selected_tenor <= maxTenor &&
                       (!expiration || (*expiration >= 1 && *expiration <= maxExpiration));
    if (!valid) return base::fail(base::Error::InvalidPanePreferences);
    return {};
}

} // namespace market::market_prefs
