#include "ui/scrollbars.hpp"

#include <algorithm>
#include <array>

namespace ui {
namespace {

constexpr std::array<std::string_view, 10> kindNames{
    "watchlist", "markets", "market", "congress_vertical", "congress_horizontal",
    "sidebar",   "help",    "settings", "layouts",         "crypto_ticket",
};

} // namespace

std::string_view scrollbarKindName(ScrollbarKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    return index < kindNames.size() ? kindNames[index] : std::string_view{};
}

void Scrollbars::refresh(const ScrollbarRegion& region) {
    const ScrollbarKey key = region.key();
    if (drag.active && drag.key == key &&
        (drag.track != region.track || drag.maximum != region.maximum || drag.thumb != region.thumb ||
         drag.axis != region.axis)) {
        endDrag();
    }
    const auto found = std::find_if(regions.begin(), regions.end(),
                                    [&](const ScrollbarRegion& existing) { return existing.key() == key; });
    if (found == regions.end()) {
        regions.push_back(region);
    } else {
        *found = region;
    }
}

void Scrollbars::beginFrame(SurfaceId surface) {
    for (ScrollbarRegion& region : regions)
        if (region.surface == surface) region.seen = false;
}

void Scrollbars::endFrame(SurfaceId surface) {
    std::erase_if(regions, [surface](const ScrollbarRegion& region) { return region.surface == surface && !region.seen; });
    if (!drag.active) return;
    const bool kept = std::any_of(regions.begin(), regions.end(), [&](const ScrollbarRegion& region) {
        return region.seen && region.key() == drag.key;
    });
    if (!kept) endDrag();
}

} // namespace ui
