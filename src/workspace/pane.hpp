// A pane record: everything the workspace keeps and persists about one pane, its kinds with their
// tag names, labels and function codes, and the bounds of its texts and floating frame.
#pragma once

#include "base/result.hpp"
#include "market/market_types.hpp"
#include "ui/types.hpp"
#include "json/value.hpp"

#include <boost/describe.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace workspace {

using base::Error;
using base::Result;
using PaneId = ui::PaneId;

// Workspace panes are numbered from 1 to maxPaneId; settingsPaneId is the settings window's pane.
inline constexpr PaneId maxPaneId = 130000;
inline constexpr PaneId settingsPaneId = QIV_SETTINGS_PANE;

// Byte bounds of a pane's texts (a NUL-terminated buffer one byte larger holds each).
inline constexpr std::size_t maxSymbolBytes = 95;
inline constexpr std::size_t maxTitleBytes = 191;
inline constexpr std::size_t maxQueryBytes = 191;

// The tag names are what the workspace document and the agent write.
enum class PaneKind : std::uint8_t {
    chart,
    markets,
    congress,
    ticker,
    profile,
    politicians,
    alerts,
    watchlist,
    help,
    curve,
    search,
    news,
    book,
    settings,
    options,
    portfolio,
    tape,
    heatmap,
    radar,
    funding,
    volatility,
};
BOOST_DESCRIBE_ENUM(PaneKind, chart, markets, congress, ticker, profile, politicians, alerts, watchlist, help,
                    curve, search, news, book, settings, options, portfolio, tape, heatmap, radar, funding,
                    volatility)
inline constexpr std::size_t paneKindCount = 21;

struct KindInfo {
    // The panel's name in menus and automatic titles.
    std::string_view label;
    // The function code shown in the pane header.
    std::string_view code;
    // The pane shows one security, so a link group's symbol reaches it.
    bool showsSecurity = false;
};
const KindInfo& kindInfo(PaneKind kind);

// Linked panes share their security; the tags name the group's colour.
enum class LinkGroup : std::uint8_t { red, orange, green, blue, purple };
BOOST_DESCRIBE_ENUM(LinkGroup, red, orange, green, blue, purple)

// The bar interval of a chart pane.
using market::market_types::Timeframe;

// Range presets are indexed 0 (1D) to 8 (ALL); 3 is 3M.
inline constexpr std::uint8_t maxRange = 8;
inline constexpr std::uint8_t defaultRange = 3;

// A floating pane's window, in screen points.
struct Frame {
    static constexpr std::string_view requiredMembers[] = {"x", "y", "width", "height"};
    double x = 120;
    double y = 120;
    double width = 960;
    double height = 640;

    // 320..10000 x 240..10000 points, |x| and |y| at most 100000, all finite.
    bool valid() const;
    friend bool operator==(const Frame&, const Frame&) = default;
    BOOST_DESCRIBE_CLASS(Frame, (), (x, y, width, height), (), ())
};

// What a market pane's record means when it is absent or lacks the key.
namespace market_defaults {
inline constexpr std::uint64_t depth = 20;
inline constexpr bool curveMonth = true;
inline constexpr bool curveYearAgo = true;
inline constexpr std::uint64_t selectedTenor = 8;
} // namespace market_defaults

// The members are the pane's keys in the workspace document, in order. The per-feature records
// (chart, congress, market, live_markets, portfolio) are kept as read, as JSON objects, and
// written back unchanged; their features read and check them.
struct Pane {
    static constexpr std::string_view requiredMembers[] = {"id", "kind"};

    PaneId id = 0;
    PaneKind kind = PaneKind::chart;
    std::string symbol;
    // The custom title; empty for the automatic one.
    std::string title;
    std::string query;
    Timeframe interval = Timeframe::d1;
    std::uint8_t range = defaultRange;
    std::optional<LinkGroup> link;
    bool floating = false;
    // Kept while docked, so the pane floats again where it was.
    Frame frame;
    // The pane body's own scroll offset, points.
    std::uint64_t scroll = 0;
    std::optional<json::Value> chart;
    std::optional<json::Value> congress;
    std::optional<json::Value> market;
    std::optional<json::Value> live_markets;
    std::optional<json::Value> portfolio;

    // Trimmed of blanks, tabs and line ends; 1 to 95 bytes of UTF-8 without control characters
    // (`InvalidSymbol`).
    Result<void> setSymbol(std::string_view text);
    // At most 191 bytes of UTF-8 without control characters (`InvalidQuery`).
    Result<void> setTitle(std::string_view text);
    Result<void> setQuery(std::string_view text);

    // The book depth of the market record, market_defaults::depth without one.
    std::uint64_t bookDepth() const;

    BOOST_DESCRIBE_CLASS(Pane, (),
                         (id, kind, symbol, title, query, interval, range, link, floating, frame, scroll,
                          chart, congress, market, live_markets, portfolio),
                         (), ())
};

// Valid UTF-8 of at most maxBytes bytes without a control character (below 0x20, or DEL).
bool plainText(std::string_view text, std::size_t maxBytes);

} // namespace workspace
