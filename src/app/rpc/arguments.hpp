// The readers of agent method arguments. Each yields a value or one error name, which the method
// passes on unchanged; strings point into the parsed request and live as long as it.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace app::rpc {

// `ExpectedObject`, `MissingArgument`, `ExpectedString`.
base::Result<std::string_view> jsonString(const json::Value& arguments, std::string_view key);
// A JSON integer or float. `ExpectedObject`, `MissingArgument` (absent and no fallback),
// `ExpectedNumber` (anything else, integers beyond 64 bits included), `InvalidNumber`.
base::Result<double> jsonNumber(const json::Value& arguments, std::string_view key,
                                std::optional<double> fallback = std::nullopt);

// Indices into a collection of known size: start <= end <= total.
struct Page {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool operator==(const Page&) const = default;
};
inline constexpr double defaultPageLimit = 200;
inline constexpr double maxPageLimit = 500;
// "offset" (default 0, whole, at most 2^53 - 1) and "limit" (default 200, whole, 1 to 500); an
// offset past the end gives the empty page at total. `InvalidPagination` and jsonNumber's errors.
base::Result<Page> rpcPage(const json::Value& arguments, std::uint64_t total);

// The names agents use for the pane kinds, by kind value.
inline constexpr std::array<std::string_view, 21> paneKindNames = {
    "chart",     "markets",   "congress", "ticker",  "profile", "politicians", "alerts",
    "watchlist", "help",      "curve",    "search",  "news",    "book",        "settings",
    "options",   "portfolio", "tape",     "heatmap", "radar",   "funding",     "volatility",
};

} // namespace app::rpc
