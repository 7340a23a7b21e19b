#include "chart/chart_markers.hpp"

#include "base/clock_units.hpp"
#include "chart/chart.hpp"
#include "chart/chart_axes.hpp"
#include "chart/chart_drawings.hpp"
#include "chart/chart_frame.hpp"
#include "ui/metrics.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

namespace chart::chart_markers {
namespace {

using canvas::Face;
using ui::Weight;

constexpr std::size_t maxPlaced = 2000;
constexpr std::int64_t endOfTime = 253402300800; // 10000-01-01 00:00 UTC
constexpr double minRadius = 4, maxRadius = 7, letterRadius = 5, gap = 6, hoverSlack = 3;
constexpr double popInSeconds = 0.6;
constexpr std::int64_t lateLagDays = 45;
constexpr double tooltipWidth = 340, tooltipHeight = 102;
constexpr Color32 white = 0xffffffff, black = 0x000000ff;
// A marker's radius is this share of a bar's spacing, within the bounds above; its letter is
// letterShare of the radius, at least minLetterSize, on lines lineGap apart in the tooltip.
constexpr double radiusShare = 0.45, letterShare = 1.6, minLetterSize = 7.0, lineGap = 2, maxLineSize = 10.0;
// The pop-in's ease-out with overshoot: 1 + c3 (t - 1)^3 + c2 (t - 1)^2.
constexpr double overshootCubic = 2.70158, overshootSquare = 1.70158;
constexpr int cubed = 3, squared = 2;
constexpr double channelMax = 255.0;
// The sRGB transfer function and the luminance weights of its primaries.
constexpr double linearLimit = 0.04045, linearSlope = 12.92, gammaOffset = 0.055, gammaScale = 1.055,
                 gamma = 2.4, redWeight = 0.2126, greenWeight = 0.7152, blueWeight = 0.0722,
                 contrastFlare = 0.05, minOutlineContrast = 4.5;
// Bit shifts of the channels of a Color32, and the mask of one channel.
constexpr int redShift = 24, greenShift = 16, blueShift = 8;
constexpr Color32 channelMask = 0xff;
// The outline is found in this many steps from the party colour toward the text colour.
constexpr std::uint32_t blendSteps = 16;
constexpr Color32 democratDark = 0x409cffff, democratLight = 0x007affff, independentDark = 0xbf5af2ff,
                  independentLight = 0x8c32c8ff;
constexpr std::uint64_t dollarsPerThousand = 1000, dollarsPerMillion = 1'000'000;
// A marker whose pop-in has scaled it below this share is not drawn yet.
constexpr double minShownScale = 0.01;
constexpr std::size_t partyCount = 4;
using namespace base::clock_units;
// The tooltip: its margin to the plot's edges, offset from the pointer, corner, text inset and
// its six lines.
constexpr double tooltipMargin = 8.0, pointerFarOffset = 14, pointerOffset = 12, tooltipCorner = 4,
                 tooltipInsetX = 7, tooltipInsetY = 4, tooltipTextTop = 6, tooltipLines = 6;

double linear(std::uint32_t channel) {
    const double c = channel / channelMax;
    return c <= linearLimit ? c / linearSlope : std::pow((c + gammaOffset) / gammaScale, gamma);
}

double luminance(Color32 color) {
    return redWeight * linear(color >> redShift & channelMask) +
           greenWeight * linear(color >> greenShift & channelMask) +
           blueWeight * linear(color >> blueShift & channelMask);
}

Color32 blend(Color32 a, Color32 b, std::uint32_t i) {
    const auto mix = [&](int shift) {
        return (((a >> shift & channelMask) * (blendSteps - 1 - i) + (b >> shift & channelMask) * (i + 1)) /
                blendSteps)
               << shift;
    };
    return mix(redShift) | mix(greenShift) | mix(blueShift) | channelMask;
}

bool sells(Side side) { return side == Side::sale || side == Side::salePartial; }

std::string_view partyLetter(Party party) {
    constexpr std::array<std::string_view, partyCount> letters{"D", "R", "I", "?"};
    return letters[static_cast<std::size_t>(party)];
}

std::string_view sideLabel(Side side) {
    constexpr std::array<std::string_view, 5> labels{"BUY", "SELL", "SELL (partial)", "EXCHANGE", "OTHER"};
    return labels[static_cast<std::size_t>(side)];
}

std::string_view sideLetter(Side side) {
    if (side == Side::purchase) return "B";
    return sells(side) ? "S" : "E";
}

} // namespace

void sortMarkers(std::vector<TradeMarker>& markers) {
    std::stable_sort(markers.begin(), markers.end(), [](const TradeMarker& a, const TradeMarker& b) {
        if (a.traded != b.traded) return a.traded < b.traded;
        if (a.filed != b.filed) return a.filed < b.filed;
        return a.politician < b.politician;
    });
}

double contrast(Color32 a, Color32 b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + contrastFlare) / (std::min(la, lb) + contrastFlare);
}

MarkerStyle markerStyle(Party party, const ui::theme::Palette& palette) {
    Color32 base = palette.secondaryText;
    switch (party) {
    case Party::democrat:
        base = palette.dark ? democratDark : democratLight;
        break;
    case Party::republican:
        base = palette.negative;
        break;
    case Party::independent:
        base = palette.dark ? independentDark : independentLight;
        break;
    case Party::unknown:
        break;
    }
    MarkerStyle style{base, contrast(base, white) >= contrast(base, black) ? white : black, base};
    if (contrast(base, palette.panel) < minOutlineContrast) {
        style.outline = palette.text;
        for (std::uint32_t i = 0; i < blendSteps; ++i) {
            if (contrast(blend(base, palette.text, i), palette.panel) >= minOutlineContrast) {
                style.outline = blend(base, palette.text, i);
                break;
            }
        }
    }
    return style;
}

std::string shortDollars(std::uint64_t dollars) {
    if (dollars < dollarsPerThousand) return fmt::format("{}", dollars);
    if (dollars >= dollarsPerMillion && dollars % dollarsPerMillion <= 1)
        return fmt::format("{}M", dollars / dollarsPerMillion);
    // An amount one short of a whole thousand reads as that thousand.
    return fmt::format("{}K", dollars / dollarsPerThousand +
                                  (dollars % dollarsPerThousand == dollarsPerThousand - 1 ? 1 : 0));
}

std::string amountText(const TradeMarker& marker) {
    if (!marker.amountMin) return "amount n/a";
    if (marker.amountMax)
        return fmt::format("${}-${}", shortDollars(*marker.amountMin), shortDollars(*marker.amountMax));
    return ">$" + shortDollars(*marker.amountMin == 0 ? 0 : *marker.amountMin - 1);
}

void Layer::drop() {
    placed.clear();
    counts.clear();
    hovered.reset();
}

void stepPopIn(::chart::chart::State& state) {
    PopIn& popIn = state.congressMarkers.popIn;
    if (!state.showCongress || state.congressMarkers.markers.empty()) {
        popIn = {};
        return;
    }
    if (popIn.pending) popIn = {false, true, state.frameClock, 0};
    popIn.progress = 1;
    if (popIn.started && !state.reduceMotion)
        popIn.progress = std::clamp((state.frameClock - popIn.startTime) / popInSeconds, 0.0, 1.0);
    if (popIn.progress >= 1) {
        popIn.started = false;
        return;
    }
    state.needsFrame = true;
}

void place(const chart_frame::Frame& frame, ::chart::chart::State& state) {
    Layer& layer = state.congressMarkers;
    layer.drop();
    if (!state.showCongress || frame.bars.empty() || !(frame.visible > 0)) return;

    const double r = std::clamp(frame.plotWidth / frame.visible * radiusShare, minRadius, maxRadius);
    const double firstVisible = std::floor(frame.first);
    const double lastVisible = std::ceil(frame.first + frame.visible);
    const double barCount = static_cast<double>(frame.bars.size());
    const std::size_t count = std::min(layer.markers.size(), maxPlaced);
    for (std::size_t i = 0; i < count; ++i) {
        const TradeMarker& marker = layer.markers[i];
        if (marker.traded >= endOfTime || marker.traded < frame.bars.front().time) continue;
        const double index =
            std::floor(chart_drawings::indexAt(frame.bars, marker.traded, frame.barDuration));
        if (!(index >= 0 && index < barCount && index >= firstVisible && index <= lastVisible)) continue;

        const market::market_types::Bar& bar = frame.bars[static_cast<std::size_t>(index)];
        MarkerCounts& onBar = layer.counts[static_cast<std::size_t>(index)];
        const bool above = sells(marker.side);
        const auto n = static_cast<double>(above ? onBar.above++ : onBar.below++);
        const double x = frame.x(index);
        const double y = above ? frame.scale.y(bar.high) - (r + gap) - (2.0 * r + 1) * n
                               : frame.scale.y(bar.low) + (r + gap) + (2.0 * r + 1) * n;
        // Each marker grows once its bar is revealed, in one half of the pop-in that starts later
        // the further right it stands, with a slight overshoot.
        const double reveal = std::clamp((frame.cutoff - (index + 0.5)) / frame.soft, 0.0, 1.0);
        const double delay = 0.5 * std::clamp((x - chart::plotLeft) / frame.plotWidth, 0.0, 1.0);
        const double stagger = std::clamp((layer.popIn.progress - delay) / 0.5, 0.0, 1.0);
        const double t = std::clamp(std::min(reveal, stagger), 0.0, 1.0);
        const double s =
            1 + overshootCubic * std::pow(t - 1, cubed) + overshootSquare * std::pow(t - 1, squared);
        if (s <= minShownScale) continue;
        layer.placed.push_back({i, x, y, r * s, s});
    }

    if (!state.hoverInPlot) return;
    double best = 0;
    for (const PlacedMarker& placed : layer.placed) {
        const double dx = placed.x - state.hoverX;
        const double dy = placed.y - state.hoverY;
        const double distance = dx * dx + dy * dy;
        const double reach = (placed.radius + hoverSlack) * (placed.radius + hoverSlack);
        // The first of equally near markers keeps the hover.
        if (distance <= reach && (!layer.hovered || distance < best)) {
            layer.hovered = placed.marker;
            best = distance;
        }
    }
}

void paint(const chart_frame::Frame& frame, ::chart::chart::State& state) {
    Layer& layer = state.congressMarkers;
    if (layer.placed.empty()) return;
    std::array<MarkerStyle, partyCount> styles{};
    for (std::size_t p = 0; p < styles.size(); ++p)
        styles[p] = markerStyle(static_cast<Party>(p), frame.palette);
    const double r = std::clamp(frame.plotWidth / frame.visible * radiusShare, minRadius, maxRadius);
    const canvas::Canvas& c = frame.canvas;
    for (const PlacedMarker& placed : layer.placed) {
        const TradeMarker& marker = layer.markers[placed.marker];
        const MarkerStyle& style = styles[static_cast<std::size_t>(marker.party)];
        const double d = placed.radius;
        c.rect(style.fill, placed.x - d, placed.y - d, 2.0 * d, 2.0 * d, d);
        if (r < letterRadius) {
            c.stroke(style.text, placed.x - d, placed.y - d, 2.0 * d, 2.0 * d, d, 1);
            continue;
        }
        c.stroke(frame.palette.panel, placed.x - d, placed.y - d, 2.0 * d, 2.0 * d, d, ui::metrics::hairline);
        LetterMetrics& letter = layer.letter;
        if (letter.radius != d) {
            const double size0 = std::max(d * letterShare, minLetterSize);
            const double w0 = std::max(c.textWidth(Weight::semibold, Face::mono, "M", size0), 1.0);
            letter.size = size0 * std::min(d / w0, 1.0);
            letter.width = c.textWidth(Weight::semibold, Face::mono, "M", letter.size);
            letter.radius = d;
        }
        const auto alpha = static_cast<std::uint32_t>(std::clamp((placed.scale - 0.5) * 2.0, 0.0, 1.0) *
                                                      (style.text & channelMask));
        c.text(Weight::semibold, Face::mono, canvas::withAlpha(style.text, alpha), sideLetter(marker.side),
               placed.x - letter.width / 2.0, placed.y - letter.width, letter.size);
    }
}

void paintTooltip(const chart_frame::Frame& frame, const ::chart::chart::State& state, double width,
                  double height) {
    const Layer& layer = state.congressMarkers;
    if (!state.showCongress || !layer.hovered || *layer.hovered >= layer.markers.size()) return;
    const TradeMarker& m = layer.markers[*layer.hovered];
    const ui::theme::Palette& palette = frame.palette;
    const canvas::Canvas& c = frame.canvas;

    const double w = std::clamp(width - 2.0 * tooltipMargin, 1.0, tooltipWidth);
    const double h = std::clamp(height - 2.0 * tooltipMargin, 1.0, tooltipHeight);
    const auto place = [](double pointer, double size, double limit) {
        const double at = pointer + size + pointerFarOffset > limit ? pointer - size - pointerOffset
                                                                    : pointer + pointerOffset;
        return std::clamp(at, tooltipMargin, std::max(limit - size - tooltipMargin, tooltipMargin));
    };
    const double x = place(state.hoverX, w, width);
    const double y = place(state.hoverY, h, height);
    c.rect(palette.panel, x, y, w, h, tooltipCorner);
    c.stroke(palette.separator, x, y, w, h, tooltipCorner, 1);
    c.clip(x + tooltipInsetX, y + tooltipInsetY, std::max(w - 2.0 * tooltipInsetX, 1.0),
           std::max(h - 2.0 * tooltipInsetY, 1.0));

    const std::int64_t lag = m.filed / secondsPerDay - m.traded / secondsPerDay;
    const struct {
        std::string text;
        Color32 color;
        Weight weight;
    } lines[] = {
        {fmt::format("{} ({}-{})", m.politician, partyLetter(m.party), m.state.empty() ? "??" : m.state),
         markerStyle(m.party, palette).outline, Weight::medium},
        {fmt::format("{} \u00B7 {}", m.chamber, m.owner.empty() ? "Self" : m.owner), palette.secondaryText,
         Weight::regular},
        {fmt::format("{} {}  {}", sideLabel(m.side), m.ticker.empty() ? "-" : m.ticker, amountText(m)),
         m.side == Side::purchase ? palette.positive : palette.negative, Weight::medium},
        {"Traded " + chart_axes::timeLabel(m.traded, secondsPerDay), palette.text, Weight::regular},
        {"Filed " + chart_axes::timeLabel(m.filed, secondsPerDay), palette.text, Weight::regular},
        {fmt::format("Disclosure lag {} days", lag), lag > lateLagDays ? palette.negative : palette.accent,
         Weight::regular},
    };
    const double lineHeight = std::max((h - 2.0 * tooltipTextTop) / tooltipLines, 1.0);
    const double f = std::clamp(lineHeight - lineGap, 1.0, maxLineSize);
    double top = y + tooltipTextTop;
    for (const auto& line : lines) {
        const double natural = std::max(c.textWidth(line.weight, Face::mono, line.text, f), 1.0);
        c.text(line.weight, Face::mono, line.color, line.text, x + tooltipMargin, top,
               f * std::min(std::max(w - 2.0 * tooltipMargin, 1.0) / natural, 1.0));
        top += lineHeight;
    }
    c.unclip();
}

} // namespace chart::chart_markers
