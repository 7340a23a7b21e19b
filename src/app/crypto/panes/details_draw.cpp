// The trade view's left column: the selected Derive instrument's statistics, or a small chart of
// the selected Hyperliquid market's five-minute venue candles.
#include "app/crypto/panes/panes_draw.hpp"

#include "app/crypto/panes/painter.hpp"

#include <algorithm>
#include <cmath>

namespace app::crypto::crypto_ui {
namespace {

using namespace paint::measures;

using ui::Font;
using ui::Weight;

// The instrument's statistics: the kind, the mark, the index and volume, then an option's
// volatility and greeks, each line's top and size.
constexpr double kindSize = 11;
constexpr double markTop = 181;
constexpr double markSize = 24;
constexpr int markDigits = 4;
constexpr double indexTop = 231;
constexpr double volumeTop = 259;
constexpr double statisticSize = 11;
constexpr int indexDigits = 3;
constexpr int volumeDigits = 2;
constexpr int interestDigits = 3;
constexpr double volatilityTop = 306;
constexpr double volatilitySize = 14;
constexpr int volatilityDigits = 2;
constexpr double firstGreeksTop = 351;
constexpr double secondGreeksTop = 386;
constexpr double greeksSize = 12;
constexpr int greekDigits = 5;
constexpr int gammaDigits = 7;

// The candle chart: its caption, a candle's least slot, the plot under the caption with its
// grid and price labels, and the last candle's prices at the bottom.
constexpr double minChartWidth = 10;
constexpr double minChartHeight = 40;
constexpr double candleSlot = 7;
constexpr double waitingX = 32;
constexpr double waitingSize = 12;
// The price axis reaches this share of the range past the extremes, and this share of the top.
constexpr double padShare = 0.08;
constexpr double minPadShare = 0.0002;
constexpr double minRange = 1e-8;
constexpr double plotTop = 176;
constexpr double plotChrome = 55;
constexpr int gridSteps = 3;
constexpr double gridRight = 40;
constexpr double gridWidth = 0.5;
constexpr double priceLabelRight = 20;
constexpr double priceLabelRaise = 5;
constexpr double priceSize = 10;
constexpr int priceDigits = 4;
constexpr double plotChromeWidth = 68;
constexpr double wickWidth = 1;
// A candle's body is this share of its slot wide, centred, and never thinner than two points.
constexpr double bodyShare = 0.6;
constexpr double minBodyWidth = 2;
constexpr double minBodyHeight = 1;
constexpr double lastLineRaise = 15;

// An expiry is written yyyymmdd; its label is shorter than this.
constexpr std::uint32_t yearScale = 10000;
constexpr std::uint32_t monthScale = 100;
constexpr std::size_t expiryLabelCapacity = 24;

// A line of at most 255 bytes, else the dash.
std::string bounded(const std::string& line) {
    return line.size() <= paint::headlineCapacity ? line : std::string{paint::dash};
}

} // namespace

void deriveDetails(App& app) {
    const Controller& c = app.crypto;
    const auto& selected = c.market_data.selected;
    if (!selected || *selected >= c.market_data.markets.size()) return;
    const trading::crypto_model::Market& m = c.market_data.markets[*selected];
    const paint::Ink ink{app};
    const auto& p = ink.palette();
    ink.text(Font::mono, Weight::medium, p.text,
             m.option ? "OPTION \u00B7 DERIVE" : "PERPETUAL \u00B7 DERIVE", margin, tradeTop, kindSize);
    ink.text(Font::mono, Weight::medium, p.text, paint::fixed(m.mark, markDigits), margin, markTop, markSize);
    ink.text(Font::mono, Weight::regular, p.secondaryText,
             bounded("Underlying index  " + paint::fixed(m.index, indexDigits)), margin, indexTop,
             statisticSize);
    ink.text(Font::mono, Weight::regular, p.secondaryText,
             bounded("Volume  " + paint::fixed(m.dayVolume, volumeDigits) + "   OI  " +
                     paint::fixed(m.openInterest, interestDigits)),
             margin, volumeTop, statisticSize);
    if (!m.option || !m.impliedVolatility) return;
    ink.text(Font::mono, Weight::medium, p.accent,
             bounded("Implied volatility  " + paint::fixed(*m.impliedVolatility * percent, volatilityDigits) +
                     "%"),
             margin, volatilityTop, volatilitySize);
    ink.text(Font::mono, Weight::regular, p.text,
             bounded("Delta  " + paint::fixed(m.delta.value_or(0), greekDigits) + "    Gamma  " +
                     paint::fixed(m.gamma.value_or(0), gammaDigits)),
             margin, firstGreeksTop, greeksSize);
    ink.text(Font::mono, Weight::regular, p.text,
             bounded("Theta  " + paint::fixed(m.theta.value_or(0), greekDigits) + "    Vega   " +
                     paint::fixed(m.vega.value_or(0), greekDigits)),
             margin, secondGreeksTop, greeksSize);
}

void chart(App& app, double w, double h) {
    if (w < minChartWidth || h < minChartHeight) return;
    const Controller& c = app.crypto;
    const paint::Ink ink{app};
    const auto& p = ink.palette();
    ink.text(Font::mono, Weight::regular, p.secondaryText, "5 MIN \u00B7 HYPERLIQUID VENUE CANDLES", margin,
             tradeTop, captionSize);
    const auto& candles = c.market_data.candles;
    const std::size_t n =
        std::min(candles.size(), std::max<std::size_t>(static_cast<std::size_t>(w / candleSlot), 1));
    if (n == 0) {
        ink.text(Font::sans, Weight::regular, p.secondaryText,
                 app.session.offline ? offlineNoLiveData : "Waiting for venue candles\u2026", waitingX,
                 tradeTop + h / 2.0, waitingSize);
        return;
    }
    const std::span<const Bar> shown{candles.data() + candles.size() - n, n};
    double hi = shown.front().high, lo = shown.front().low;
    for (const Bar& bar : shown) {
        hi = std::max(hi, bar.high);
        lo = std::min(lo, bar.low);
    }
    const double pad = std::max((hi - lo) * padShare, hi * minPadShare);
    const double top = hi + pad, bottom = lo - pad;
    const double y0 = plotTop, plot = h - plotChrome;
    const double scale = plot / std::max(top - bottom, minRange);
    const auto yOf = [&](double price) { return y0 + (top - price) * scale; };
    for (int k = 0; k <= gridSteps; ++k) {
        const double y = y0 + plot * k / gridSteps;
        ink.line(p.subtleFill, margin, y, w - gridRight, y, gridWidth);
        ink.textRight(Font::mono, Weight::regular, p.secondaryText,
                      paint::fixed(top - (top - bottom) * k / gridSteps, priceDigits), w + priceLabelRight,
                      y - priceLabelRaise, priceSize);
    }
    const double slot = (w - plotChromeWidth) / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Bar& bar = shown[i];
        const double x = margin + slot * (static_cast<double>(i) + 0.5);
        const ui::Color32 color = bar.close >= bar.open ? p.positive : p.negative;
        ink.line(color, x, yOf(bar.high), x, yOf(bar.low), wickWidth);
        ink.fill(color, {x - std::max(0.5 * bodyShare * slot, 1.0), yOf(std::max(bar.open, bar.close)),
                         std::max(bodyShare * slot, minBodyWidth),
                         std::max(std::abs(bar.close - bar.open) * scale, minBodyHeight)});
    }
    const Bar& last = shown.back();
    ink.text(Font::mono, Weight::regular, p.secondaryText,
             bounded("O " + paint::fixed(last.open, priceDigits) + "  H " +
                     paint::fixed(last.high, priceDigits) + "  L " + paint::fixed(last.low, priceDigits) +
                     "  C " + paint::fixed(last.close, priceDigits)),
             margin, tradeTop + h - lastLineRaise, priceSize);
}

std::string expiryLabel(std::uint32_t expiry) {
    std::string label = fmt::format("{}-{:02}-{:02}", expiry / yearScale, (expiry / monthScale) % monthScale,
                                    expiry % monthScale);
    return label.size() < expiryLabelCapacity ? label : std::string{};
}

} // namespace app::crypto::crypto_ui
