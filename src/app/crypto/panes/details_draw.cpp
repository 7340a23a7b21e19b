// The trade view's left column: the selected Derive instrument's statistics, or a small chart of
// the selected Hyperliquid market's five-minute venue candles.
#include "app/crypto/panes/panes_draw.hpp"

#include "app/crypto/panes/painter.hpp"

#include <algorithm>
#include <cmath>

namespace app::crypto::crypto_ui {
namespace {

using ui::Font;
using ui::Weight;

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
             m.option ? "OPTION \u00B7 DERIVE" : "PERPETUAL \u00B7 DERIVE", 20, 146, 11);
    ink.text(Font::mono, Weight::medium, p.text, paint::fixed(m.mark, 4), 20, 181, 24);
    ink.text(Font::mono, Weight::regular, p.secondaryText,
             bounded("Underlying index  " + paint::fixed(m.index, 3)), 20, 231, 11);
    ink.text(Font::mono, Weight::regular, p.secondaryText,
             bounded("Volume  " + paint::fixed(m.dayVolume, 2) + "   OI  " + paint::fixed(m.openInterest, 3)),
             20, 259, 11);
    if (!m.option || !m.impliedVolatility) return;
    ink.text(Font::mono, Weight::medium, p.accent,
             bounded("Implied volatility  " + paint::fixed(*m.impliedVolatility * 100, 2) + "%"), 20, 306,
             14);
    ink.text(Font::mono, Weight::regular, p.text,
             bounded("Delta  " + paint::fixed(m.delta.value_or(0), 5) + "    Gamma  " +
                     paint::fixed(m.gamma.value_or(0), 7)),
             20, 351, 12);
    ink.text(Font::mono, Weight::regular, p.text,
             bounded("Theta  " + paint::fixed(m.theta.value_or(0), 5) + "    Vega   " +
                     paint::fixed(m.vega.value_or(0), 5)),
             20, 386, 12);
}

void chart(App& app, double w, double h) {
    if (w < 10 || h < 40) return;
    const Controller& c = app.crypto;
    const paint::Ink ink{app};
    const auto& p = ink.palette();
    ink.text(Font::mono, Weight::regular, p.secondaryText, "5 MIN \u00B7 HYPERLIQUID VENUE CANDLES", 20, 146,
             10);
    const auto& candles = c.market_data.candles;
    const std::size_t n = std::min(candles.size(), std::max<std::size_t>(static_cast<std::size_t>(w / 7), 1));
    if (n == 0) {
        ink.text(Font::sans, Weight::regular, p.secondaryText,
                 app.session.offline ? offlineNoLiveData : "Waiting for venue candles\u2026", 32, 146 + h / 2,
                 12);
        return;
    }
    const std::span<const Bar> shown{candles.data() + candles.size() - n, n};
    double hi = shown.front().high, lo = shown.front().low;
    for (const Bar& bar : shown) {
        hi = std::max(hi, bar.high);
        lo = std::min(lo, bar.low);
    }
    const double pad = std::max((hi - lo) * 0.08, hi * 0.0002);
    const double top = hi + pad, bottom = lo - pad;
    const double y0 = 176, plot = h - 55;
    const double scale = plot / std::max(top - bottom, 1e-8);
    const auto yOf = [&](double price) { return y0 + (top - price) * scale; };
    for (int k = 0; k <= 3; ++k) {
        const double y = y0 + plot * k / 3;
        ink.line(p.subtleFill, 20, y, w - 40, y, 0.5);
        ink.textRight(Font::mono, Weight::regular, p.secondaryText,
                      paint::fixed(top - (top - bottom) * k / 3, 4), w + 20, y - 5, 10);
    }
    const double slot = (w - 68) / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Bar& bar = shown[i];
        const double x = 20 + slot * (static_cast<double>(i) + 0.5);
        const ui::Color32 color = bar.close >= bar.open ? p.positive : p.negative;
        ink.line(color, x, yOf(bar.high), x, yOf(bar.low), 1);
        ink.fill(color, {x - std::max(0.3 * slot, 1.0), yOf(std::max(bar.open, bar.close)),
                         std::max(0.6 * slot, 2.0), std::max(std::abs(bar.close - bar.open) * scale, 1.0)});
    }
    const Bar& last = shown.back();
    ink.text(Font::mono, Weight::regular, p.secondaryText,
             bounded("O " + paint::fixed(last.open, 4) + "  H " + paint::fixed(last.high, 4) + "  L " +
                     paint::fixed(last.low, 4) + "  C " + paint::fixed(last.close, 4)),
             20, 146 + h - 15, 10);
}

std::string expiryLabel(std::uint32_t expiry) {
    std::string label = fmt::format("{}-{:02}-{:02}", expiry / 10000, (expiry / 100) % 100, expiry % 100);
    return label.size() < 24 ? label : std::string{};
}

} // namespace app::crypto::crypto_ui
