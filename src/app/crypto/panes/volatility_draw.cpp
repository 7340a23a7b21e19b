// The volatility pane: calls or puts, the basis, expiry paging, a strike-by-expiry grid coloured
// by implied volatility and, in a tall pane, the skew of one expiry; and the agent's reading of
// the same grid.
#include "app/crypto/panes/volatility_draw.hpp"
#include "app/crypto/panes/panes_draw.hpp"
#include "boundary/action_offsets.hpp"

#include "app/crypto/panes/market_views_draw.hpp"
#include "app/crypto/panes/painter.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app::crypto::crypto_ui {
namespace {

using namespace paint::measures;

using action_range::CryptoVolatility;
using market_views::Basis;
using market_views::VolatilityPoint;
using trading::options_surface::OptionSurface;
using ui::Font;
using ui::Weight;

constexpr double controlsTop = 52;
constexpr double headingTop = 100;
constexpr double rowsTop = 122;
constexpr double rowHeight = 30;
constexpr double strikeColumn = 96;
constexpr double skewHeight = 146;
constexpr double skewPane = 420;
constexpr double pagerWidth = 146;

constexpr int ivDigits = 1;
constexpr int strikeDigits = 2;
constexpr double cellTextSize = 11;
constexpr double axisSize = 9;

// A cell's alpha runs from the faint end to the strong end of the shown range.
constexpr double faintAlpha = 0x18;
constexpr double strongAlpha = 0x70;
constexpr ui::Color32 channelMask = 0xFF;
constexpr std::array<int, 3> colourShifts = {24, 16, 8};

// The skew plot under its caption: the axis line, the curve, and the range labels at the left.
constexpr double plotBelowCaption = 22;
constexpr double plotChrome = 44;
constexpr double plotLeft = 60;
constexpr double plotRightInset = 24;
constexpr double axisWidth = 1;
constexpr double curveWidth = 1.5;
constexpr double waitingTop = 30;
constexpr double minSpan = 1e-6;
constexpr double highLabelRaise = 5;
constexpr double lowLabelRaise = 12;
constexpr double strikeLabelGap = 6;
// A curve needs two points.
constexpr std::size_t minSkewPoints = 2;

// The title with the network at its right, on a pane wide enough for both.
constexpr double labelledWidth = 340;
constexpr double titleSize = 15;
constexpr double titleChrome = 44;
constexpr double networkWidth = 70;
constexpr double networkRight = 24;
constexpr double networkTop = 22;
constexpr double noticeTop = 56;
// The side and basis choices: a share of what the pager leaves, within bounds, with gaps.
constexpr double choicesChrome = 60;
constexpr double minChoiceWidth = 60;
constexpr double maxChoiceWidth = 170;
constexpr double choiceGap = 10;
constexpr double pagerGap = 20;
constexpr double pagerButtonWidth = 70;
constexpr double laterButtonX = 76;
constexpr double pagerTextWidth = 330;
constexpr double pagerTextX = 156;
constexpr double pagerTextTop = 8;

// The grid: headings over the columns, the cells inset in their slots, and the footer.
constexpr double headingTextTop = 6;
constexpr double headingHeight = 22;
constexpr double cellInset = 2;
constexpr double cellRadius = 3;
constexpr double cellTextInset = 8;
constexpr double cellTextTop = 8;
constexpr double gridBottomInset = 40;
constexpr double footerGap = 10;

std::string strikeText(double strike) {
    return ui::text_fit::number(strike, strike == std::floor(strike) ? 0 : strikeDigits);
}

// Cells shade from the faint fill at the lowest shown volatility to the accent at the highest.
ui::Color32 shade(const ui::theme::Palette& p, double t) {
    const auto channel = [](ui::Color32 c, int shift) {
        return static_cast<double>((c >> shift) & channelMask);
    };
    const ui::Color32 low = p.accentTint, high = p.accent;
    const double alpha = faintAlpha + t * (strongAlpha - faintAlpha);
    ui::Color32 out = static_cast<ui::Color32>(std::lround(alpha));
    for (const int shift : colourShifts) {
        const double v = channel(low, shift) + (channel(high, shift) - channel(low, shift)) * t;
        out |= static_cast<ui::Color32>(std::lround(v)) << shift;
    }
    return out;
}

std::string ivText(const VolatilityPoint& point) {
    return point.iv ? paint::fixed(*point.iv * percent, ivDigits) + "%" : std::string{paint::dash};
}

void skew(App& app, const paint::Ink& ink, const OptionSurface& grid, std::uint32_t expiry, Basis basis,
          double top, double w) {
    const auto& p = ink.palette();
    ink.text(Font::mono, Weight::medium, p.secondaryText, "SKEW \u00B7 " + expiryLabel(expiry), margin, top,
             captionSize);
    std::size_t column = 0;
    while (column < grid.shownExpiryCount && grid.shownExpiries[column] != expiry) ++column;
    std::vector<std::pair<double, double>> points;
    for (std::uint64_t r = 0; r < grid.shownStrikeCount; ++r) {
        const auto& cell = grid.cells[r][column];
        if (!cell.present) continue;
        const VolatilityPoint point = market_views::volatilityPoint(app, cell.marketIndex, basis);
        if (point.iv) points.emplace_back(point.strike, *point.iv * percent);
    }
    const double plotTop = top + plotBelowCaption, plotHeight = skewHeight - plotChrome, left = plotLeft,
                 right = w - plotRightInset;
    ink.line(p.separator, left, plotTop + plotHeight, right, plotTop + plotHeight, axisWidth);
    if (points.size() < minSkewPoints) {
        ink.text(Font::sans, Weight::regular, p.secondaryText, "Waiting for implied volatility\u2026", left,
                 plotTop + waitingTop, cellTextSize);
        return;
    }
    double lo = points.front().second, hi = lo;
    for (const auto& [strike, iv] : points) lo = std::min(lo, iv), hi = std::max(hi, iv);
    const double sLo = points.front().first, sHi = points.back().first;
    const double span = std::max(hi - lo, minSpan), sSpan = std::max(sHi - sLo, minSpan);
    const auto xy = [&](const std::pair<double, double>& point) {
        return std::pair{left + (point.first - sLo) / sSpan * (right - left),
                         plotTop + (hi - point.second) / span * plotHeight};
    };
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto [x1, y1] = xy(points[i - 1]);
        const auto [x2, y2] = xy(points[i]);
        ink.line(p.accent, x1, y1, x2, y2, curveWidth);
    }
    ink.text(Font::mono, Weight::regular, p.secondaryText, paint::fixed(hi, ivDigits) + "%", margin,
             plotTop - highLabelRaise, axisSize);
    ink.text(Font::mono, Weight::regular, p.secondaryText, paint::fixed(lo, ivDigits) + "%", margin,
             plotTop + plotHeight - lowLabelRaise, axisSize);
    ink.text(Font::mono, Weight::regular, p.secondaryText, strikeText(sLo), left,
             plotTop + plotHeight + strikeLabelGap, axisSize);
    ink.textRight(Font::mono, Weight::regular, p.secondaryText, strikeText(sHi), right,
                  plotTop + plotHeight + strikeLabelGap, axisSize);
}

} // namespace

void volatilityPane(App& app, const workspace::Pane& pane, double w, double h) {
    const Controller& c = app.crypto;
    const paint::Ink ink{app};
    const auto& p = ink.palette();
    const market_views::VolatilitySettings settings = market_views::volatilitySettings(app, pane);
    const bool labelled = w >= labelledWidth;
    ink.fitted(Weight::medium, p.text, "ETH OPTIONS \u00B7 IMPLIED VOLATILITY", margin, titleTop,
               std::max(w - titleChrome - (labelled ? networkWidth : 0), 1.0), titleSize);
    if (labelled)
        ink.textRight(Font::mono, Weight::medium, p.secondaryText,
                      c.network == trading::order_journal::VenueNetwork::live ? "Live" : "Testnet",
                      w - networkRight, networkTop, captionSize);
    if (c.venue != Venue::derive) {
        ink.paragraph("Implied volatility comes from Derive. Choose Derive in Settings \u2192 Wallets.",
                      p.secondaryText, margin, std::max(w - 2.0 * margin, 1.0), noticeTop);
        return;
    }
    constexpr std::array<std::string_view, 2> sides = {"Calls", "Puts"};
    constexpr std::array<std::string_view, 3> bases = {"Model", "Bid", "Ask"};
    // The side and basis choices leave room for the two paging buttons.
    const double choiceWidth =
        std::min(std::max((w - choicesChrome - pagerWidth) / 2.0, minChoiceWidth), maxChoiceWidth);
    ink.choice(action_range::id(CryptoVolatility::calls), sides, settings.puts ? 1 : 0,
               {margin, controlsTop, choiceWidth, buttonHeight});
    ink.choice(action_range::id(CryptoVolatility::basis), bases, static_cast<std::int32_t>(settings.basis),
               {margin + choiceGap + choiceWidth, controlsTop, choiceWidth, buttonHeight});

    const OptionSurface grid = market_views::volatilityGrid(app, pane, h);
    const double pager = margin + pagerGap + 2.0 * choiceWidth;
    if (grid.expiryCount > 0 && w - pager >= pagerWidth) {
        const std::uint64_t offset = grid.expiryStart;
        if (offset > 0)
            button(app,
                   action_range::id(CryptoVolatility::expiryOffset) + static_cast<ui::ActionId>(offset - 1),
                   "\u2039 Earlier", false, pager, controlsTop, pagerButtonWidth);
        if (offset + grid.shownExpiryCount < grid.expiryCount)
            button(app,
                   action_range::id(CryptoVolatility::expiryOffset) + static_cast<ui::ActionId>(offset + 1),
                   "Later \u203A", false, pager + laterButtonX, controlsTop, pagerButtonWidth);
        if (w - pager >= pagerTextWidth)
            ink.text(Font::mono, Weight::regular, p.secondaryText,
                     fmt::format("Expiries {}\u2013{} of {}", offset + 1, offset + grid.shownExpiryCount,
                                 grid.expiryCount),
                     pager + pagerTextX, controlsTop + pagerTextTop, captionSize);
    }
    if (grid.shownExpiryCount == 0) {
        const bool loading = std::any_of(c.pending.begin(), c.pending.end(), [&](const Request& request) {
            return request.generation == c.generation && request.kind < RequestKind::optionTickers;
        });
        ink.text(Font::sans, Weight::regular, p.secondaryText,
                 loading ? "Loading option markets\u2026" : "No options listed", margin, rowsTop,
                 messageSize);
        return;
    }

    const auto columns = static_cast<double>(grid.shownExpiryCount);
    const double cellWidth = std::max((w - 2.0 * innerMargin - strikeColumn) / columns, 1.0);
    const std::optional<std::uint32_t> skewExpiry = market_views::skewExpiry(grid, settings);
    ink.text(Font::mono, Weight::medium, p.secondaryText, "STRIKE", margin, headingTop + headingTextTop,
             captionSize);
    for (std::uint64_t e = 0; e < grid.shownExpiryCount; ++e) {
        const double x = strikeColumn + cellWidth * static_cast<double>(e);
        const bool chosen = skewExpiry && *skewExpiry == grid.shownExpiries[e];
        const ui::Rect heading{x + cellInset, headingTop, cellWidth - 2.0 * cellInset, headingHeight};
        if (chosen) ink.fill(p.accentTint, heading, cellRadius);
        ink.text(Font::mono, Weight::medium, chosen ? p.accent : p.secondaryText,
                 expiryLabel(grid.shownExpiries[e]), x + cellTextInset, headingTop + headingTextTop,
                 captionSize);
        ui::draw::button(app.ui, ui::surface::workspace,
                         action_range::id(CryptoVolatility::skewExpiry) + static_cast<ui::ActionId>(e),
                         expiryLabel(grid.shownExpiries[e]), chosen ? ui::style::selected : ui::style::none,
                         heading);
    }

    // Cells of one frame are read once; the shading spans the shown range.
    std::array<std::array<VolatilityPoint, trading::options_surface::maxShownExpiries>,
               trading::options_surface::maxShownStrikes>
        points{};
    double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
    for (std::uint64_t r = 0; r < grid.shownStrikeCount; ++r)
        for (std::uint64_t e = 0; e < grid.shownExpiryCount; ++e)
            if (grid.cells[r][e].present) {
                points[r][e] =
                    market_views::volatilityPoint(app, grid.cells[r][e].marketIndex, settings.basis);
                if (points[r][e].iv) lo = std::min(lo, *points[r][e].iv), hi = std::max(hi, *points[r][e].iv);
            }
    const double range = hi > lo ? hi - lo : 1;
    const double gridBottom = h - (h >= skewPane ? skewHeight : 0) - gridBottomInset;
    ink.clip({innerMargin, rowsTop, std::max(w - 2.0 * innerMargin, 1.0),
              std::max(gridBottom - rowsTop + rowHeight, 1.0)});
    for (std::uint64_t r = 0; r < grid.shownStrikeCount; ++r) {
        const double y = rowsTop + rowHeight * static_cast<double>(r);
        ink.text(Font::mono, Weight::regular, p.text, strikeText(grid.strikes[r]), margin, y + cellTextTop,
                 cellTextSize);
        for (std::uint64_t e = 0; e < grid.shownExpiryCount; ++e) {
            const double x = strikeColumn + cellWidth * static_cast<double>(e);
            const VolatilityPoint& point = points[r][e];
            const ui::Rect cell{x + cellInset, y + cellInset, cellWidth - 2.0 * cellInset,
                                rowHeight - 2.0 * cellInset};
            if (!grid.cells[r][e].present) {
                ink.text(Font::mono, Weight::regular, p.mutedText, paint::dash, x + cellTextInset,
                         y + cellTextTop, cellTextSize);
                continue;
            }
            ink.fill(point.iv ? shade(p, (*point.iv - lo) / range) : p.subtleFill, cell, cellRadius);
            ink.text(Font::mono, Weight::regular, point.fresh ? p.text : p.secondaryText, ivText(point),
                     x + cellTextInset, y + cellTextTop, cellTextSize);
        }
    }
    ink.unclip();
    const double shownBottom = rowsTop + rowHeight * static_cast<double>(grid.shownStrikeCount);
    std::string footer =
        fmt::format("Strikes {}\u2013{} of {}", grid.strikeStart + (grid.shownStrikeCount > 0 ? 1 : 0),
                    grid.strikeStart + grid.shownStrikeCount, grid.totalStrikes);
    if (grid.truncated) footer += " \u00B7 catalogue truncated";
    ink.text(Font::mono, Weight::regular, p.secondaryText, footer, margin, shownBottom + footerGap, axisSize);
    if (h >= skewPane && skewExpiry) skew(app, ink, grid, *skewExpiry, settings.basis, h - skewHeight, w);
}

} // namespace app::crypto::crypto_ui

namespace app::crypto::volatility_ui {
namespace {

using market_views::Basis;
using market_views::VolatilityPoint;

constexpr std::array<std::string_view, 3> basisNames = {"model", "bid", "ask"};
constexpr std::array<std::string_view, 3> sourceNames = {"derive_model", "quoted_bid", "quoted_ask"};

void optionalNumber(json::Writer& out, std::string_view key, const std::optional<double>& value) {
    out.key(key);
    value ? out.plainDecimal(*value) : out.null();
}

void writePoint(json::Writer& out, const VolatilityPoint& point) {
    out.beginObject();
    out.member("contract", point.contract);
    out.key("expiry");
    out.unsignedInteger(point.expiry);
    out.key("strike");
    out.plainDecimal(point.strike);
    out.key("puts");
    out.boolean(point.puts);
    out.member("basis", basisNames[static_cast<std::size_t>(point.basis)]);
    optionalNumber(out, "iv", point.iv);
    out.member("source", sourceNames[static_cast<std::size_t>(point.source)]);
    out.key("fresh");
    out.boolean(point.fresh);
    out.key("timestamp_ms");
    out.unsignedInteger(point.timestamp_ms);
    optionalNumber(out, "age_ms", point.age_ms);
    out.key("ticker_requested");
    out.boolean(point.ticker_requested);
    out.endObject();
}

void u32Array(json::Writer& out, std::string_view key, std::span<const std::uint32_t> values) {
    out.key(key);
    out.beginArray();
    for (const std::uint32_t value : values) out.unsignedInteger(value);
    out.endArray();
}

} // namespace

std::string liveView(const App& app, const workspace::Pane& pane, double height) {
    const crypto::Controller& c = app.crypto;
    const market_views::VolatilitySettings settings = market_views::volatilitySettings(app, pane);
    const auto grid = market_views::volatilityGrid(app, pane, height);
    const bool derive = c.venue == trading::order_journal::Venue::derive;
    const std::optional<std::size_t> always = market_views::primaryTickerCount(c);
    const std::uint64_t budget =
        always && *always <= crypto_ui::interestCapacity ? crypto_ui::interestCapacity - *always : 0;
    const std::optional<std::uint32_t> skew = market_views::skewExpiry(grid, settings);

    json::Writer out;
    out.beginObject();
    out.member("network", c.network == trading::order_journal::VenueNetwork::live ? "live" : "testnet");
    out.member("venue", "derive");
    out.key("active");
    out.boolean(derive);
    out.member("currency", "ETH");
    out.member("basis", basisNames[static_cast<std::size_t>(settings.basis)]);
    out.key("puts");
    out.boolean(settings.puts);
    out.key("connected");
    out.boolean(derive && market_views::venueStreamConnected(c) && !app.session.offline);
    out.key("expiry_offset");
    out.unsignedInteger(settings.expiryOffset);
    u32Array(out, "available_expiries", std::span{grid.expiries}.first(grid.expiryCount));
    u32Array(out, "expiries", std::span{grid.shownExpiries}.first(grid.shownExpiryCount));
    out.key("strikes");
    out.beginArray();
    for (std::uint64_t r = 0; r < grid.shownStrikeCount; ++r) out.plainDecimal(grid.strikes[r]);
    out.endArray();
    out.key("first_strike");
    out.unsignedInteger(grid.strikeStart);
    out.key("total_strikes");
    out.unsignedInteger(grid.totalStrikes);
    const auto point = [&](const trading::options_surface::SurfaceCell& cell) {
        return cell.present ? market_views::volatilityPoint(app, cell.marketIndex, settings.basis)
                            : VolatilityPoint{};
    };
    out.key("cells");
    out.beginArray();
    for (std::uint64_t r = 0; r < grid.shownStrikeCount; ++r) {
        out.beginArray();
        for (std::uint64_t e = 0; e < grid.shownExpiryCount; ++e) writePoint(out, point(grid.cells[r][e]));
        out.endArray();
    }
    out.endArray();
    out.key("skew_expiry");
    skew ? out.unsignedInteger(*skew) : out.null();
    out.key("skew_points");
    out.beginArray();
    if (skew) {
        std::size_t column = 0;
        while (column < grid.shownExpiryCount && grid.shownExpiries[column] != *skew) ++column;
        for (std::uint64_t r = 0; r < grid.shownStrikeCount; ++r)
            writePoint(out, point(grid.cells[r][column]));
    }
    out.endArray();
    out.key("subscription_capacity");
    out.unsignedInteger(crypto_ui::interestCapacity);
    out.key("visible_instrument_limit");
    out.unsignedInteger(budget);
    out.key("visible_subscription_budget");
    out.unsignedInteger(budget);
    out.key("catalog_truncated");
    out.boolean(grid.truncated);
    out.key("interpolated");
    out.boolean(false);
    out.endObject();
    return out.take();
}

} // namespace app::crypto::volatility_ui
