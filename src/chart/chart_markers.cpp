#include "chart/chart_markers.hpp"

#include "chart/chart.hpp"
#include "chart/chart_axes.hpp"
#include "chart/chart_drawings.hpp"
#include "chart/chart_frame.hpp"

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
constexpr double minRadius = 4;
constexpr double maxRadius = 7;
constexpr double letterRadius = 5;
constexpr double gap = 6;
constexpr double hoverSlack = 3;
constexpr double popInSeconds = 0.6;
constexpr std::int64_t lateLagDays = 45;
constexpr double tooltipWidth = 340;
constexpr double tooltipHeight = 102;
constexpr Color32 white = 0xffffffff;
constexpr Color32 black = 0x000000ff;

double linear(std::uint32_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(Color32 color) {
    return 0.2126 * linear(color >> 24 & 0xff) + 0.7152 * linear(color >> 16 & 0xff) +
           0.0722 * linear(color >> 8 & 0xff);
}

Color32 blend(Color32 a, Color32 b, std::uint32_t i) {
    const auto mix = [&](int shift) {
        return (((a >> shift & 0xff) * (15 - i) + (b >> shift & 0xff) * (i + 1)) / 16) << shift;
    };
    return mix(24) | mix(16) | mix(8) | 0xff;
}

bool sells(Side side) { return side == Side::sale || side == Side::salePartial; }

std::string_view partyLetter(Party party) {
    constexpr std::array<std::string_view, 4> letters{"D", "R", "I", "?"};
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
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

MarkerStyle markerStyle(Party party, const ui::theme::Palette& palette) {
    Color32 base = palette.secondaryText;
    switch (party) {
    case Party::democrat:
        base = palette.dark ? 0x409cffff : 0x007affff;
        break;
    case Party::republican:
        base = palette.negative;
        break;
    case Party::independent:
        base = palette.dark ? 0xbf5af2ff : 0x8c32c8ff;
        break;
    case Party::unknown:
        break;
    }
    MarkerStyle style{base, contrast(base, white) >= contrast(base, black) ? white : black, base};
    if (contrast(base, palette.panel) < 4.5) {
        style.outline = palette.text;
        for (std::uint32_t i = 0; i < 16; ++i) {
            if (contrast(blend(base, palette.text, i), palette.panel) >= 4.5) {
                style.outline = blend(base, palette.text, i);
                break;
            }
        }
    }
    return style;
}

std::string shortDollars(std::uint64_t dollars) {
    if (dollars < 1000) return fmt::format("{}", dollars);
    if (dollars >= 1'000'000 && dollars % 1'000'000 <= 1) return fmt::format("{}M", dollars / 1'000'000);
    return fmt::format("{}K", dollars / 1000 + (dollars % 1000 == 999 ? 1 : 0));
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

    const double r = std::clamp(frame.plotWidth / frame.visible * 0.45, minRadius, maxRadius);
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
        const double y = above ? frame.scale.y(bar.high) - (r + gap) - (2 * r + 1) * n
                               : frame.scale.y(bar.low) + (r + gap) + (2 * r + 1) * n;
        // Each marker grows once its bar is revealed, in one half of the pop-in that starts later
        // the further right it stands, with a slight overshoot.
        const double reveal = std::clamp((frame.cutoff - (index + 0.5)) / frame.soft, 0.0, 1.0);
        const double delay = 0.5 * std::clamp((x - chart::plotLeft) / frame.plotWidth, 0.0, 1.0);
        const double stagger = std::clamp((layer.popIn.progress - delay) / 0.5, 0.0, 1.0);
        const double t = std::clamp(std::min(reveal, stagger), 0.0, 1.0);
        const double s = 1 + 2.70158 * std::pow(t - 1, 3) + 1.70158 * std::pow(t - 1, 2);
        if (s <= 0.01) continue;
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
    std::array<MarkerStyle, 4> styles{};
    for (std::size_t p = 0; p < styles.size(); ++p)
        styles[p] = markerStyle(static_cast<Party>(p), frame.palette);
    const double r = std::clamp(frame.plotWidth / frame.visible * 0.45, minRadius, maxRadius);
    const canvas::Canvas& c = frame.canvas;
    for (const PlacedMarker& placed : layer.placed) {
        const TradeMarker& marker = layer.markers[placed.marker];
        const MarkerStyle& style = styles[static_cast<std::size_t>(marker.party)];
        const double d = placed.radius;
        c.rect(style.fill, placed.x - d, placed.y - d, 2 * d, 2 * d, d);
        if (r < letterRadius) {
            c.stroke(style.text, placed.x - d, placed.y - d, 2 * d, 2 * d, d, 1);
            continue;
        }
        c.stroke(frame.palette.panel, placed.x - d, placed.y - d, 2 * d, 2 * d, d, 0.6);
        LetterMetrics& letter = layer.letter;
        if (letter.radius != d) {
            const double size0 = std::max(d * 1.6, 7.0);
            const double w0 = std::max(c.textWidth(Weight::semibold, Face::mono, "M", size0), 1.0);
            letter.size = size0 * std::min(d / w0, 1.0);
            letter.width = c.textWidth(Weight::semibold, Face::mono, "M", letter.size);
            letter.radius = d;
        }
        const auto alpha =
            static_cast<std::uint32_t>(std::clamp((placed.scale - 0.5) * 2, 0.0, 1.0) * (style.text & 0xff));
        c.text(Weight::semibold, Face::mono, canvas::withAlpha(style.text, alpha), sideLetter(marker.side),
               placed.x - letter.width / 2, placed.y - letter.width, letter.size);
    }
}

void paintTooltip(const chart_frame::Frame& frame, const ::chart::chart::State& state, double width,
                  double height) {
    const Layer& layer = state.congressMarkers;
    if (!state.showCongress || !layer.hovered || *layer.hovered >= layer.markers.size()) return;
    const TradeMarker& m = layer.markers[*layer.hovered];
    const ui::theme::Palette& palette = frame.palette;
    const canvas::Canvas& c = frame.canvas;

    const double w = std::clamp(width - 16, 1.0, tooltipWidth);
    const double h = std::clamp(height - 16, 1.0, tooltipHeight);
    const auto place = [](double pointer, double size, double limit) {
        const double at = pointer + size + 14 > limit ? pointer - size - 12 : pointer + 12;
        return std::clamp(at, 8.0, std::max(limit - size - 8, 8.0));
    };
    const double x = place(state.hoverX, w, width);
    const double y = place(state.hoverY, h, height);
    c.rect(palette.panel, x, y, w, h, 4);
    c.stroke(palette.separator, x, y, w, h, 4, 1);
    c.clip(x + 7, y + 4, std::max(w - 14, 1.0), std::max(h - 8, 1.0));

    const std::int64_t lag = m.filed / 86400 - m.traded / 86400;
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
        {"Traded " + chart_axes::timeLabel(m.traded, 86400), palette.text, Weight::regular},
        {"Filed " + chart_axes::timeLabel(m.filed, 86400), palette.text, Weight::regular},
        {fmt::format("Disclosure lag {} days", lag), lag > lateLagDays ? palette.negative : palette.accent,
         Weight::regular},
    };
    const double lineHeight = std::max((h - 12) / 6, 1.0);
    const double f = std::clamp(lineHeight - 2, 1.0, 10.0);
    double top = y + 6;
    for (const auto& line : lines) {
        const double natural = std::max(c.textWidth(line.weight, Face::mono, line.text, f), 1.0);
        c.text(line.weight, Face::mono, line.color, line.text, x + 8, top,
               f * std::min(std::max(w - 16, 1.0) / natural, 1.0));
        top += lineHeight;
    }
    c.unclip();
}

} // namespace chart::chart_markers
