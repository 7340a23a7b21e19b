// The sidebar (surface 1): the navigation catalog under its sections (Watchlist, Markets,
// Portfolio, Congress, Tracked, Layouts, More) with the watchlist quotes, the account figures,
// the tracked politicians and the saved layouts of a SidebarModel, scrolled as one list.
#pragma once

#include "boundary/action_ranges.hpp"
#include "ui/context.hpp"
#include "ui/types.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace workspace::sidebar_ui {

struct CatalogRow {
    std::string_view label;
    std::string_view code;
    // Run through the command executor when the row is activated.
    std::string_view command;
};
inline constexpr ui::ActionId firstCatalogAction = action_range::sidebarNavigation.first;
inline constexpr std::size_t catalogSize = 20;
extern const std::array<CatalogRow, catalogSize> catalog;
// The catalog's rows, in its order.
enum class CatalogEntry : std::uint32_t {
    watchlist,
    worldMarkets,
    yieldCurve,
    options,
    orderBook,
    portfolio,
    positions,
    orders,
    wallets,
    walletSetup,
    congressFeed,
    politicians,
    alerts,
    settings,
    help,
    tradeTape,
    marketHeatmap,
    activityRadar,
    funding,
    volatilityMap,
};
static_assert(static_cast<std::size_t>(CatalogEntry::volatilityMap) + 1 == catalogSize);

// The buttons under the layout list.
enum class LayoutButton : std::int32_t { newLayout = 0, saveCopy = 1 };
constexpr action_range::Range rangeOf(LayoutButton) { return action_range::sidebarLayouts; }
inline constexpr ui::ActionId renameField = action_range::layoutRename.first;

struct WatchRow {
    std::string quoteDetail;
    std::uint64_t security = 0;
    std::string_view key;
    std::string_view displaySymbol;
    std::string_view name;
    std::optional<double> price;
    // Percent against the previous close.
    std::optional<double> change;
    std::string_view tag;
    bool stale = false;
    std::uint8_t decimals = 2;
    // Also whether the row's menu offers the security's congressional trades.
    bool tagShown = false;
};

struct PoliticianRow {
    std::uint64_t id = 0;
    std::string_view chamber;
    std::string_view name;
    std::uint64_t trades = 0;
    ui::Color32 color = 0;
    ui::ActionId action = 0;
};

struct LayoutRow {
    std::string_view name;
    std::string shortcut;
    ui::ActionId action = 0;
};

struct Rename {
    std::string_view layout;
    std::string_view typed;
    const bool* error = nullptr;
};

// A snapshot of application data, valid for one draw.
struct SidebarModel {
    std::vector<WatchRow> watch;
    std::optional<double> equity;
    std::uint64_t positionRows = 0;
    std::uint64_t unreadAlerts = 0;
    std::vector<PoliticianRow> politicians;
    std::vector<LayoutRow> layouts;
    std::string_view currentLayout;
    std::optional<Rename> rename;
    std::uint32_t selectedNavigation = 0;
    bool walletMissing = false;
};

struct State {
    // Layout units; pointer routing sets the offset, drawing records the heights.
    double offset = 0;
    double content = 0;
    double visible = 0;

    // Paints the sidebar and declares its controls. Width in points, height in layout units.
    void draw(ui::Context& context, const SidebarModel& model, double width, double height);
};

// The number of decimals a price is shown with, by class (as the registry names them).
enum class PriceClass { govt, fx, other };
std::uint8_t priceDecimals(PriceClass priceClass, std::string_view key, double price);

} // namespace workspace::sidebar_ui
