#include "app/markets/order_book.hpp"

#include "app/shell/app.hpp"
#include "base/clock_units.hpp"
#include "base/percent.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "trading/crypto_protocol/text.hpp"
#include "ui/draw.hpp"
#include "ui/text_fit.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace app::panes::order_book {
namespace {

using market::book_pressure::PressureDetails;
using market::book_pressure::PressureReport;
using market::book_pressure::Status;
using ui::Color32;

constexpr std::int32_t regular = 0, proportional = 0, monospaced = 1;
constexpr double narrowWidth = 300, barAlphaDark = 0.15, barAlphaLight = 0.10, flashAlpha = 0.2;
// A level's text box; the clip of each column is this tall.
constexpr double levelTextHeight = 12, levelClipHeight = 18;
// The price column takes this share of the ladder less priceGap; the size column starts at
// sizeStartShare and the total column at totalStartShare, each bodyLeft further right, and
// each is its share less columnOverhang wide.
constexpr double priceShare = 0.39, priceGap = 10, sizeStartShare = 0.40, sizeShare = 0.27,
                 totalStartShare = 0.68, totalShare = 0.32;
// The pressure strip: the least width it is drawn at, its details toggle, and its lines.
constexpr double minStripWidth = 120;
constexpr ui::Rect detailsToggle{-39, 0, 51, 23}; // x from the right edge, y from the strip's top
constexpr double toggleCorner = 4;
constexpr double toggleTextLeft = 33; // from the right edge
constexpr double stripLineTop = 6, stripSecondLineTop = 28;
constexpr double stripFirstLineRoom = 59; // kept free at the right of the first line
constexpr double stripTextSize = 10, stripSmallSize = 9, detailsTop = 47, detailRowHeight = 20;
using base::percent;
// A book with fewer price ranges to compare than this has no refill count.
constexpr std::uint64_t minComparablePairs = 2;
// The bytes a detail row holds.
constexpr std::size_t detailRowBytes = 160;
constexpr int compactDigits = 8;
constexpr std::size_t numberBufferBytes = 64;
constexpr std::string_view detailsTip =
    "Full-depth USD imbalance and observed executions. Changes compare overlapping price ranges. "
    "Disappearance can include fills or cancellations. Refill means a displayed fall followed by a "
    "rise at a retained price. Absorption is an estimate from executions at an unchanged best price "
    "and maintained displayed size.";

double parsed(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && std::isfinite(value) ? value : 0;
}

double width(std::int32_t mono, const std::string& text, double size) {
    return kesto_text_width(regular, mono, text.c_str(), size);
}

// A monospaced text ending at `right`, shrunk so that it fits `limit`, clipped to its column.
void rightAligned(App& app, Color32 color, const std::string& text, double right, double y, double columnX,
                  double limit, double size) {
    const double s = app.ui.verticalScale;
    double fitted = size;
    double w = width(monospaced, text, size);
    if (w > limit && w > 0) {
        fitted = size * limit / w;
        w = limit;
    }
    kesto_clip(columnX, y * s, limit, levelClipHeight * s);
    kesto_text(regular, monospaced, color, text.c_str(), right - w, y * s, fitted);
    kesto_unclip();
}

std::string lineOne(const PressureReport& report) {
    switch (report.status) {
    case Status::ready:
        if (!report.bid_share) return "One-sided full depth";
        {
            std::string line = "Bid " + plainNumber(std::round(*report.bid_share * percent), 0) + "%";
            if (report.pace.trades_per_second)
                line += " \u00B7 " + plainNumber(*report.pace.trades_per_second, 1) + " trades/s";
            return line;
        }
    case Status::no_observations:
        return "Collecting full depth\u2026";
    case Status::disconnected:
        return "Pressure disconnected";
    case Status::stale:
        return "Pressure stale";
    case Status::gap:
        return "Recording gap";
    case Status::invalid:
        return "Pressure unavailable";
    }
    return "Pressure";
}

std::string lineTwo(const PressureReport& report) {
    if (!report.pace.complete || !report.pace.buy_per_second || !report.pace.sell_per_second)
        return "Trade pace coverage incomplete";
    return "Buy " + plainNumber(*report.pace.buy_per_second, 1) + "/s \u00B7 Sell " +
           plainNumber(*report.pace.sell_per_second, 1) + "/s \u00B7 " +
           plainNumber(static_cast<double>(report.observed_ms) / base::clock_units::msPerSecond, 1) +
           "s observed";
}

std::string refills(const PressureDetails& details) {
    return details.comparable_pairs < minComparablePairs ? std::string{"\u2014"}
                                                         : std::to_string(details.refill_cycles);
}

std::string absorption(const PressureDetails& details) {
    return details.estimated_absorption_usd ? "$" + plainNumber(*details.estimated_absorption_usd, 0)
                                            : std::string{"\u2014"};
}

// A detail row: one that would not fit its 160-byte buffer shows a dash.
std::string detailRow(const std::string& text) {
    return text.size() < detailRowBytes ? text : std::string{"\u2014"};
}

} // namespace

void Side::observe(std::span<const BookLevel> side, bool reset, double now) {
    const std::size_t count = std::min(side.size(), maxLevels);
    const double stamp = reset ? 0 : now;
    std::array<BookLevel, maxLevels> previous = levels;
    const std::array<double, maxLevels> previousTimes = changed;
    const std::size_t previousCount = this->count;
    for (std::size_t j = 0; j < count; ++j) {
        double time = stamp;
        for (std::size_t k = 0; k < previousCount; ++k) {
            if (previous[k].price == side[j].price && previous[k].size == side[j].size) {
                time = previousTimes[k];
                break;
            }
        }
        levels[j] = side[j];
        changed[j] = time;
    }
    for (std::size_t j = count; j < maxLevels; ++j) {
        levels[j] = {};
        changed[j] = 0;
    }
    this->count = count;
}

BookPaint& Paints::lookup(std::string_view key, bool& fresh) {
    for (BookPaint& slot : slots) {
        if (!slot.key.empty() && slot.key == key) {
            fresh = false;
            return slot;
        }
    }
    BookPaint* taken = nullptr;
    if (slots.size() < paintSlots) {
        if (slots.empty()) slots.reserve(paintSlots);
        taken = &slots.emplace_back();
    } else {
        taken = &*std::ranges::min_element(slots, {}, &BookPaint::lastPainted);
        *taken = BookPaint{};
    }
    if (trading::crypto_protocol::acceptableText(key, maxKeyBytes)) taken->key = key;
    fresh = true;
    return *taken;
}

std::string compactNumber(double value) {
    std::string text = ui::text_fit::number(value, compactDigits);
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

std::string plainNumber(double value, int digits) {
    if (!std::isfinite(value)) return "\u2014";
    std::array<char, numberBufferBytes> buffer;
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, digits);
    if (error != std::errc{}) return "\u2014";
    std::string text{buffer.data(), end};
    if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

void rows(App& app, render::FlashState& flash, const Side& side, std::span<const double> cumulative,
          bool asks, double maximum, double top, double width, double rowHeight) {
    const ui::theme::Palette& palette = app.ui.palette;
    const double s = app.ui.verticalScale;
    const Color32 sideColor = asks ? palette.negative : palette.positive;
    const double size = width < narrowWidth ? narrowLevelSize : levelSize;
    const std::size_t count = std::min(side.count, cumulative.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t level = asks ? count - 1 - i : i;
        const double y = top + rowHeight * static_cast<double>(i);
        if (maximum > 0) {
            const double share = std::clamp(cumulative[level] / maximum, 0.0, 1.0);
            kesto_rect(ui::fade(sideColor, palette.dark ? barAlphaDark : barAlphaLight), bodyLeft, y * s,
                       width * share, (rowHeight - 1) * s, 0);
        }
        if (side.changed[level] > 0)
            render::flash(app, flash, ui::fade(sideColor, flashAlpha), {bodyLeft, y, width, rowHeight - 1}, 0,
                          side.changed[level], flashSeconds);
        const double textY = y + (rowHeight - levelTextHeight) / 2.0;
        const double priceWidth = std::max(width * priceShare - priceGap, 1.0);
        kesto_clip(priceLeft, textY * s, priceWidth, levelClipHeight * s);
        ui::text_fit::fittedMono(app.ui, ui::Weight::regular, sideColor, side.levels[level].price.view(),
                                 priceLeft, textY, priceWidth, size);
        kesto_unclip();
        rightAligned(app, palette.text, compactNumber(parsed(side.levels[level].size.view())),
                     width * sizeEndShare + columnOverhang, textY, width * sizeStartShare + bodyLeft,
                     std::max(width * sizeShare - columnOverhang, 1.0), size);
        rightAligned(app, palette.secondaryText, compactNumber(cumulative[level]), width + columnOverhang,
                     textY, width * totalStartShare + bodyLeft,
                     std::max(width * totalShare - columnOverhang, 1.0), size);
    }
}

double drawPressure(App& app, ui::PaneId pane, const PressureReport& report, double top, double width,
                    double height) {
    if (width < minStripWidth || height < stripHeight) return 0;
    const ui::theme::Palette& palette = app.ui.palette;
    const double s = app.ui.verticalScale;
    const bool shown = detailsShown(app, pane);

    const ui::Rect toggle{width + detailsToggle.x, top + detailsToggle.y, detailsToggle.w, detailsToggle.h};
    kesto_rect(shown ? palette.accentTint : palette.subtleFill, toggle.x, toggle.y * s, toggle.w,
               toggle.h * s, toggleCorner);
    const std::string label = shown ? "Less" : "Details";
    kesto_text(regular, proportional, palette.text, label.c_str(), width - toggleTextLeft,
               (top + stripLineTop) * s, stripSmallSize);
    ui::draw::button(app.ui, ui::surface::workspace, pressureDetailsAction, "Pressure details",
                     shown ? ui::style::selected : ui::style::none, toggle);
    const ui::draw::ControlTarget target =
        ui::draw::controlTarget(app.ui, ui::surface::workspace, pressureDetailsAction);
    kesto_control_tip(target.surface, target.action, std::string{detailsTip}.c_str());

    ui::text_fit::fittedMono(app.ui, ui::Weight::regular, palette.text, lineOne(report), bodyLeft,
                             top + stripLineTop, std::max(width - stripFirstLineRoom, 1.0), stripTextSize);
    ui::text_fit::fittedMono(app.ui, ui::Weight::regular, palette.secondaryText, lineTwo(report), bodyLeft,
                             top + stripSecondLineTop, width, stripSmallSize);
    if (report.status != Status::ready || !shown || height < detailedStripHeight) return stripHeight;

    const std::string details[] = {
        detailRow(liquidityText("Bid liquidity", report.bid)),
        detailRow(liquidityText("Ask liquidity", report.ask)),
        detailRow("Observed refills bid " + refills(report.bid) + " / ask " + refills(report.ask)),
        detailRow("Est. absorption bid " + absorption(report.bid) + " / ask " + absorption(report.ask)),
    };
    for (std::size_t i = 0; i < std::size(details); ++i)
        ui::text_fit::fittedMono(app.ui, ui::Weight::regular, palette.secondaryText, details[i], bodyLeft,
                                 top + detailsTop + detailRowHeight * static_cast<double>(i), width,
                                 stripSmallSize);
    return detailedStripHeight;
}

std::string liquidityText(std::string_view label, const PressureDetails& details) {
    std::string text{label};
    if (details.comparable_pairs == 0) return text + " \u2014";
    return text + " +$" + plainNumber(details.added_usd, 0) + " / \u2212$" +
           plainNumber(details.disappeared_usd, 0);
}

bool detailsShown(const App& app, ui::PaneId pane) {
    for (const auto& flag : app.marketPanes.details)
        if (flag.pane == pane) return flag.shown && flag.generation == app.workspaceGeneration.value();
    return false;
}

void toggleDetails(App& app, ui::PaneId pane) {
    const bool shown = !detailsShown(app, pane);
    for (auto& flag : app.marketPanes.details) {
        if (flag.pane != pane) continue;
        flag = {pane, app.workspaceGeneration.value(), shown};
        return;
    }
    app.marketPanes.details.push_back({pane, app.workspaceGeneration.value(), shown});
}

} // namespace app::panes::order_book
