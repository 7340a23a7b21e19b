// The readers of agent method arguments. Each yields a value or one error name, which the method
// passes on unchanged; strings point into the parsed request and live as long as it.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace app {
struct App;
}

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

// A number that must be whole and within [low, high]; `failure` otherwise, jsonNumber's errors
// first. Absent with a fallback yields the fallback.
base::Result<double> wholeNumber(const json::Value& arguments, std::string_view key, double low, double high,
                                 base::Error failure, std::optional<double> fallback = std::nullopt);

// A revision or token as agents pass it back: 1 to 20 ASCII digits within 64 bits; none otherwise.
std::optional<std::uint64_t> decimalText(std::string_view text);

// Whether resolving a pane also moves the focus to it.
enum class Focus : bool { keep, move };
// Binds the pane named by "pane_id" (a whole number 1 to 130001: `InvalidPaneId`; a pane that is
// not there, or the settings window's pane while that window is closed: `UnknownPane`), or the
// focused pane without the key. With Focus::move the named pane takes the focus first.
base::Result<void> rpcPane(App& app, const json::Value& arguments, Focus focus);

// The names agents use for the pane kinds, by kind value.
inline constexpr std::array<std::string_view, 21> paneKindNames = {
    "chart",     "markets",   "congress", "ticker",  "profile", "politicians", "alerts",
    "watchlist", "help",      "curve",    "search",  "news",    "book",        "settings",
    "options",   "portfolio", "tape",     "heatmap", "radar",   "funding",     "volatility",
};

} // namespace app::rpc
