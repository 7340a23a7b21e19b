#include "platform/kesto/controls_tables.hpp"

#include "platform/kesto/controls_registry.hpp"

#include <algorithm>
#include <span>

namespace kesto {
namespace {

struct IdRange {
    std::int32_t first;
    std::int32_t last;
    bool contains(std::int32_t id) const { return id >= first && id <= last; }
};

// Local indexes of two-state buttons on every surface.
constexpr IdRange twoStateEverywhere[] = {
    {10, 16},       {30, 33},       {110, 113},     {130, 131},     {200, 206},     {400, 404},
    {500, 504},     {510, 512},     {524, 525},     {530, 531},     {534, 541},     {570, 570},
    {703, 703},     {709, 709},     {715, 715},     {717, 717},     {730, 732},     {1000, 1255},
    {2000, 2008},   {2100, 2108},   {3000, 3006},   {3600, 3605},   {4000, 4002},   {4020, 4021},
    {4030, 4033},   {4040, 4043},   {4050, 4050},   {4054, 4055},   {6000, 6001},   {6003, 6003},
    {6010, 6013},   {6017, 6017},   {6023, 6023},   {6050, 6058},   {6500, 6549},   {8040, 8041},
    {8070, 8071},   {9100, 9106},   {11404, 11404}, {11510, 11510}, {11513, 11513}, {11520, 11520},
    {11800, 11899}, {12000, 12004}, {12010, 12011}, {12013, 12013},
};
// Local indexes that are two-state everywhere but on the sidebar.
constexpr IdRange twoStateOffSidebar[] = {{10000, 11023}};
// Global ids that are two-state on the sidebar (besides every negative id there).
constexpr IdRange twoStateOnSidebar[] = {{3400, 3414}, {12500, 12599}};

// The range button that is two-state only while it shows this label.
constexpr std::int32_t monthAgoRange = 714;
constexpr std::string_view monthAgoLabel = "1M ago";

bool InAny(std::span<const IdRange> ranges, std::int32_t id) {
    return std::ranges::any_of(ranges, [id](const IdRange& range) { return range.contains(id); });
}

struct ChoiceLabelRow {
    IdRange localIndexes;
    std::string_view label;
};

// First matching row wins.
constexpr ChoiceLabelRow choiceLabels[] = {
    {{16000, 16000}, "Crypto environment"},
    {{16002, 16002}, "Crypto venue"},
    {{16060, 16060}, "Public market data environment"},
    {{16015, 16015}, "Order side"},
    {{16017, 16017}, "Crypto order type"},
    {{16021, 16021}, "Crypto time in force"},
    {{16040, 16040}, "Crypto portfolio view"},
    {{16070, 16070}, "Instrument type"},
    {{15500, 15500}, "Hyperliquid perp DEX"},
    {{15200, 15200}, "Option side"},
    {{15202, 15202}, "Volatility basis"},
    {{15210, 15210}, "First displayed expiry"},
    {{15380, 15380}, "Skew expiry"},
    {{15130, 15130}, "Heatmap metric"},
    {{15140, 15140}, "Observation window"},
    {{15150, 15150}, "Radar activity type"},
    {{8000, 8000}, "Interface density"},
    {{8010, 8010}, "Interface font"},
    {{8020, 8020}, "Data font"},
    {{8050, 8050}, "Default chart type"},
    {{8060, 8060}, "Default chart interval"},
    {{8080, 8080}, "Default order book depth"},
    {{8100, 8100}, "Shortcut action"},
    {{500, 500}, "Portfolio view"},
    {{12000, 12000}, "Portfolio view"},
    {{550, 550}, "Sort positions"},
    {{12014, 12014}, "Sort positions"},
    {{12030, 12030}, "Portfolio account"},
    {{15024, 15024}, "Portfolio account"},
    {{4030, 4030}, "Order type"},
    {{534, 534}, "Order type"},
    {{4040, 4040}, "Time in force"},
    {{538, 538}, "Time in force"},
    {{4100, 4100}, "Trading account"},
    {{9100, 9100}, "Settings section"},
    {{1999, 1999}, "Chart range"},
    {{2000, 2000}, "Chart range"},
    {{2100, 2100}, "Chart interval"},
    {{9300, 9300}, "Workspace actions"},
    {{9500, 9755}, "Layout actions"},
    {{14000, 14000}, "Option expiration"},
};

// Choices from this local index on act on securities; those below it are chart options.
constexpr std::int32_t firstSecurityChoice = 12800;
// The settings window's theme choice.
constexpr std::int32_t appearanceChoice = 400;

} // namespace

bool InTwoStateList(std::int32_t surface, std::int32_t action, std::string_view label) {
    const std::int32_t local = LocalIndex(action);
    if (InAny(twoStateEverywhere, local)) return true;
    if (local == monthAgoRange) return label == monthAgoLabel;
    if (surface == QIV_SURFACE_SIDEBAR) return action < 0 || InAny(twoStateOnSidebar, action);
    return InAny(twoStateOffSidebar, local);
}

std::string_view ChoiceLabel(std::int32_t surface, std::int32_t baseAction) {
    const std::int32_t local = LocalIndex(baseAction);
    if (surface == QIV_SURFACE_SETTINGS && local == appearanceChoice) return "Appearance";
    for (const ChoiceLabelRow& row : choiceLabels) {
        if (row.localIndexes.contains(local)) return row.label;
    }
    return local < firstSecurityChoice ? "Chart options" : "Security actions";
}

} // namespace kesto
