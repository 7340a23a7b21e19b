#include "workspace/pane.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

#include <array>
#include <cmath>

namespace workspace {
namespace {

constexpr double minFrameWidth = 320;
constexpr double maxFrameWidth = 10000;
constexpr double minFrameHeight = 240;
constexpr double maxFrameHeight = 10000;
constexpr double maxFrameOffset = 100000;

constexpr unsigned char firstPrintable = 0x20;
constexpr unsigned char deleteCharacter = 0x7F;

// Indexed by PaneKind.
constexpr std::array<KindInfo, paneKindCount> kinds = {{
    {"Chart", "GP", true},
    {"Markets", "WEI", false},
    {"Congress Feed", "CONG", false},
    {"Congress Trades", "CONG", true},
    {"Politician", "POL", false},
    {"Politicians", "POL", false},
    {"Alerts", "ALRT", false},
    {"Watchlist", "WL", false},
    {"Help", "HELP", false},
    {"Yield Curve", "GC", true},
    {"Security Search", "SECF", false},
    {"News", "N", true},
    {"Order Book", "OB", true},
    {"Settings", "PREFS", false},
    {"Options", "OMON", true},
    {"Portfolio", "PORT", false},
    {"Trade Tape", "TAPE", true},
    {"Market Heatmap", "MHEAT", false},
    {"Activity Radar", "RADAR", false},
    {"Funding & OI", "FUNDING", false},
    {"Volatility Map", "VOLMAP", false},
}};

Result<void> storeText(std::string& field, std::string_view text, std::size_t maxBytes) {
    if (!plainText(text, maxBytes)) return base::fail(Error::InvalidQuery);
    field = text;
    return {};
}

} // namespace

const KindInfo& kindInfo(PaneKind kind) { return kinds.at(static_cast<std::size_t>(kind)); }

bool Frame::valid() const {
    const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
    return finite && std::fabs(x) <= maxFrameOffset && std::fabs(y) <= maxFrameOffset &&
           width >= minFrameWidth && width <= maxFrameWidth && height >= minFrameHeight &&
           height <= maxFrameHeight;
}

bool plainText(std::string_view text, std::size_t maxBytes) {
    if (text.size() > maxBytes || !base::utf8::valid(text)) return false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < firstPrintable || byte == deleteCharacter) return false;
    }
    return true;
}

Result<void> Pane::setSymbol(std::string_view text) {
    const std::string_view trimmed = base::ascii::trim(text);
    if (trimmed.empty() || !plainText(trimmed, maxSymbolBytes)) return base::fail(Error::InvalidSymbol);
    symbol = trimmed;
    return {};
}

Result<void> Pane::setTitle(std::string_view text) { return storeText(title, text, maxTitleBytes); }

Result<void> Pane::setQuery(std::string_view text) { return storeText(query, text, maxQueryBytes); }

std::uint64_t Pane::bookDepth() const {
    if (!market) return market_defaults::depth;
    const json::Value* depth = market->find("depth");
    const std::int64_t* value = depth ? depth->asInteger() : nullptr;
    return value && *value > 0 ? static_cast<std::uint64_t>(*value) : market_defaults::depth;
}

} // namespace workspace
