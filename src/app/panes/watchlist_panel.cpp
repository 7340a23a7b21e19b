#include "app/panes/watchlist_panel.hpp"

#include "app/app.hpp"
#include "app/commands.hpp"
#include "app/history_requests.hpp"
#include "app/pane_actions.hpp"
#include "app/panes/order_book.hpp"
#include "app/quote_feed.hpp"
#include "platform/kesto.h"
#include "ui/draw.hpp"
#include "ui/security_actions.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace app::panes::watchlist_panel {
namespace {

using market::securities::SecurityClass;
using ui::Color32;

constexpr std::int32_t regular = 0;
constexpr std::int32_t proportional = 0;
constexpr std::int32_t monospaced = 1;
constexpr double headerHeight = 22;
constexpr double footerHeight = 28;
constexpr std::int64_t staleSeconds = 15;
constexpr std::int64_t aheadSeconds = 5;
constexpr std::uint8_t rowKind = 0;

struct RowSnapshot {
    std::size_t security = 0;
    std::optional<double> last;
    std::optional<double> reference;
    bool sample = false;
    bool stale = false;
};

std::string_view classWord(SecurityClass c) {
    switch (c) {
    case SecurityClass::equity:
    case SecurityClass::etf:
        return "Equity";
    case SecurityClass::index:
        return "Index";
    case SecurityClass::fx:
    case SecurityClass::crypto:
        return "Curncy";
    case SecurityClass::govt:
        return "Govt";
    case SecurityClass::cmdty:
        return "Comdty";
    }
    return "";
}

std::string_view sourceText(market::data_source::Source source) {
    switch (source) {
    case market::data_source::Source::hyperliquid:
        return "hyperliquid";
    case market::data_source::Source::derive:
        return "derive";
    case market::data_source::Source::sample:
        return "sample";
    case market::data_source::Source::mixed:
        return "mixed";
    }
    return "mixed";
}

RowSnapshot snapshot(const App& app, std::size_t index, std::int64_t now) {
    const market::securities::Symbol& record = app.registry.record(index);
    const market::security_slots::SecuritySlot* slot = app.securitySlots.at(index);
    RowSnapshot row{.security = index};
    const bool live = slot && slot->live && slot->streamedPrice;
    if (live) {
        row.last = slot->streamedPrice;
    } else if (slot && !slot->bars.empty()) {
        row.last = slot->bars.back().close;
    } else if (app.globals.offline) {
        row.last = record.sampleLevel;
    }
    if (slot) row.reference = slot->referencePrice ? slot->referencePrice : slot->previousDayPrice;
    const market::data_source::Source source =
        slot ? slot->sourceOverride.value_or(slot->source) : market::data_source::Source::sample;
    row.sample = source == market::data_source::Source::sample && !live;
    if (live) {
        const std::int64_t age = now - slot->streamedTime;
        row.stale = app.globals.offline || !app.indicators.publicStreamActive ||
                    !app.indicators.mainStreamOpen || age > staleSeconds || -age > aheadSeconds;
    }
    return row;
}

// A text cut with "…" to fit the width in the data font.
std::string fitted(std::string text, double width, double size) {
    const auto measure = [size](const std::string& t) {
        return kesto_text_width(regular, monospaced, t.c_str(), size);
    };
    if (measure(text) <= width) return text;
    const std::string ellipsis = "\u2026";
    if (measure(ellipsis) > width) return {};
    while (!text.empty()) {
        do text.pop_back();
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80);
        if (!text.empty()) text.pop_back();
        if (measure(text + ellipsis) <= width) return text + ellipsis;
    }
    return ellipsis;
}

// A data-font cell ending at `right`, clipped to its column.
void cell(const App& app, Color32 color, const std::string& text, double right, double y, double width,
          double size) {
    const double s = app.ui.verticalScale;
    const std::string shown = fitted(text, width, size);
    const double w = kesto_text_width(regular, monospaced, shown.c_str(), size);
    kesto_clip(std::max(right - width, 0.0), (y - 1) * s, std::max(width, 1.0), 18 * s);
    kesto_text(regular, monospaced, color, shown.c_str(), right - w, y * s, size);
    kesto_unclip();
}

double maximumOffset(std::size_t count, double height) {
    if (!std::isfinite(height) || height <= 0) return 0;
    return std::max(rowHeight * static_cast<double>(count) - std::max(std::floor(height - 50), 0.0), 0.0);
}

// Opens the security's chart in the focused pane: by registry index, whatever its name.
base::Result<void> openChart(App& app, std::size_t security) {
    TRY(pane_actions::openPanel(app, pane_actions::BoundPanel::chart));
    workspace::Workspace* ws = pane_actions::current(app);
    const std::optional<workspace::PaneId> focused = ws ? ws->focusedId() : std::nullopt;
    if (!focused) return {};
    pane_actions::syncFocused(app);
    app.globals.selected = security;
    TRY(ws->setSymbol(*focused, app.registry.record(security).key));
    pane_actions::bindFocused(app);
    history_requests::pumpHistory(app);
    return {};
}

} // namespace

unsigned decimals(std::string_view key, SecurityClass securityClass, std::optional<double> price) {
    if (securityClass == SecurityClass::fx) return key.ends_with("JPY") ? 3 : 4;
    if (securityClass == SecurityClass::govt) return 3;
    if (!price) return 6;
    const double magnitude = std::abs(*price);
    return magnitude >= 1 ? 2 : magnitude >= 0.01 ? 4 : 6;
}

std::string changeText(double change, SecurityClass securityClass, unsigned digits) {
    if (!std::isfinite(change)) return "\u2014";
    const std::string sign = change >= 0 ? "+" : "";
    if (securityClass == SecurityClass::govt) return sign + order_book::plainNumber(change * 100, 1) + "bp";
    return sign + order_book::plainNumber(change, static_cast<int>(digits));
}

void draw(App& app, double W, double H) {
    const std::optional<ui::PaneId> pane = app.panes.bound.pane;
    if (!pane || W < 100 || H < 54) return;
    const ui::theme::Palette& palette = app.ui.palette;
    const double s = app.ui.verticalScale;
    const std::int64_t now = app.clock.unixSeconds();
    const std::vector<std::uint64_t>& items = app.watchlist.items();
    app.marketPanes.watchlistHeight = H;

    const double w = std::max(W - 20, 1.0);
    const double a = 0.34 * w + 8;
    const double b = 0.58 * w + 8;
    const double c = 0.79 * w + 8;

    kesto_rect(palette.background, 4, 0, W - 8, headerHeight * s, 4);
    kesto_text(regular, proportional, palette.secondaryText, fitted("Security", a - 10, 11.5).c_str(), 8,
               4 * s, 11.5);
    cell(app, palette.secondaryText, "Last", b, 4, b - a - 8, 11);
    cell(app, palette.secondaryText, "Change", c, 4, c - b - 8, 11);
    cell(app, palette.secondaryText, "%", W - 12, 4, W - 12 - c - 8, 11);

    const std::size_t n = items.size();
    const double visible = std::max(H - 50, 0.0);
    const double maximum = std::max(rowHeight * static_cast<double>(n) - std::floor(visible), 0.0);
    const double offset = std::min(static_cast<double>(app.panes.bound.listOffset), maximum);
    app.panes.bound.listOffset = static_cast<std::uint64_t>(offset);
    const auto first = static_cast<std::size_t>(std::floor(offset / rowHeight));
    const std::size_t end =
        std::min(n, std::max(first, static_cast<std::size_t>(std::ceil((visible + offset) / rowHeight))));

    if (n == 0) {
        kesto_clip(10, headerHeight * s, w, std::max(H - 50, 1.0) * s);
        kesto_text(regular, proportional, palette.secondaryText, "Watchlist is empty. Use WL ADD <KEY>.", 10,
                   34 * s, 11);
        kesto_unclip();
    }

    const double size = W < 360 ? 10 : 12;
    kesto_clip(4, headerHeight * s, W - 8, (H - 50) * s);
    for (std::size_t k = first; k < end; ++k) {
        const RowSnapshot row = snapshot(app, items[k], now);
        const market::securities::Symbol& record = app.registry.record(row.security);
        const double t = headerHeight + rowHeight * static_cast<double>(k) - offset;
        const bool selected = row.security == app.globals.selected;
        if (selected) kesto_rect(palette.accentTint, 4, t * s, W - 8, rowHeight * s, 3);

        const std::string key{record.key.substr(0, record.key.find(' '))};
        const double kw = std::min(kesto_text_width(regular, monospaced, key.c_str(), 11.5), W - 8);
        kesto_text(regular, monospaced, palette.accent, fitted(key, kw, 11.5).c_str(), 8, (t + 4) * s, 11.5);
        const std::string wordText{classWord(record.securityClass)};
        const double wordWidth = kesto_text_width(regular, proportional, wordText.c_str(), 10.5);
        // Kept clear of the Last column in a narrow pane.
        const std::string word =
            fitted(wordText, std::max(std::min({wordWidth, W - 8 - kw - 8, a - kw - 24}), 0.0), 10.5);
        if (!word.empty() && word != "\u2026")
            kesto_text(regular, proportional, palette.secondaryText, word.c_str(), kw + 16, (t + 5) * s,
                       10.5);

        const unsigned d = decimals(record.key, record.securityClass, row.last);
        const std::string lastText = row.sample ? "sample"
                                     : row.last ? order_book::plainNumber(*row.last, static_cast<int>(d))
                                                : "\u2026";
        cell(app, row.sample || row.stale ? palette.secondaryText : palette.text, lastText, b, t + 4,
             b - a - 8, size);

        const bool changeShown = row.last && !row.sample && row.reference && std::isfinite(*row.reference);
        const double change = changeShown ? *row.last - *row.reference : 0;
        const std::optional<double> percent =
            changeShown && *row.reference != 0 && std::isfinite(change / *row.reference * 100)
                ? std::optional<double>{change / *row.reference * 100}
                : std::nullopt;
        const std::string changeCell = changeShown ? changeText(change, record.securityClass, d) : "\u2014";
        const std::string percentCell =
            percent ? (*percent >= 0 ? "+" : "") + order_book::plainNumber(*percent, 2) + "%" : "\u2014";
        const Color32 changeColour = !changeShown  ? palette.secondaryText
                                     : change >= 0 ? palette.positive
                                                   : palette.negative;
        cell(app, changeColour, changeCell, c, t + 4, c - b - 8, size);
        cell(app, percent ? changeColour : palette.secondaryText, percentCell, W - 12, t + 4, W - 12 - c - 8,
             size);

        std::string label = key + ", " + std::string{classWord(record.securityClass)} + ", Last " + lastText +
                            ", Change " + (changeShown ? changeCell : "unavailable") + ", " +
                            (percent ? order_book::plainNumber(*percent, 2) + "%" : "percent unavailable") +
                            ". " + std::string{sourceText(app.securitySlots.at(row.security)->source)} +
                            " data";
        if (row.sample) label += "; actual quote unavailable";
        label += " " + quote_feed::quoteDetail(app, row.security);

        const base::Result<ui::ActionId> bound =
            ui::security_actions::bind(app.ui.securityRows, {.owner = *pane,
                                                             .security = row.security,
                                                             .key = record.key,
                                                             .surface = ui::surface::workspace,
                                                             .kind = rowKind});
        if (!bound) {
            app.ui.pendingError.code = bound.error();
            continue;
        }
        const double top = std::max(t, headerHeight);
        const ui::Rect rect{4, top, W - 8, std::min(H - footerHeight, t + rowHeight) - top};
        ui::draw::kesto_control(app.ui, ui::surface::workspace, *bound, label,
                                selected ? ui::style::selected : ui::style::none, rect);
        const ui::draw::ControlTarget target =
            ui::draw::controlTarget(app.ui, ui::surface::workspace, *bound);
        kesto_control_tip(target.surface, target.action, label.c_str());
    }
    kesto_unclip();
    ui::draw::scrollbar(app.ui, ui::ScrollbarKind::watchlist, ui::Axis::vertical, palette.mutedText,
                        {W - 10, headerHeight, 10, H - 50}, offset, maximum, H - 50);

    // Footer: the visible range, a hint where it fits and the paging buttons.
    kesto_line(palette.separator, 8, (H - footerHeight) * s, W - 8, (H - footerHeight) * s, 0.6);
    const std::string range = std::to_string(end > first ? first + 1 : 0) + "\u2013" + std::to_string(end) +
                              "/" + std::to_string(n);
    const double rangeWidth = std::min(W - 86, kesto_text_width(regular, monospaced, range.c_str(), 9));
    cell(app, palette.secondaryText, range, W - 78, H - 22, rangeWidth, 9);
    for (const std::string_view hint :
         {"WL ADD <KEY> \u00B7 right-click for options", "WL ADD <KEY>", "WL ADD"}) {
        const std::string text{hint};
        if (kesto_text_width(regular, proportional, text.c_str(), 10) > (W - 78) - rangeWidth - 16) continue;
        kesto_text(regular, proportional, palette.secondaryText, text.c_str(), 8, (H - 22) * s, 10);
        break;
    }
    kesto_text(regular, proportional, palette.secondaryText, "\u2039", W - 60, (H - 25) * s, 15);
    ui::draw::kesto_control(app.ui, ui::surface::workspace, previousPage, "Previous watchlist rows",
                            ui::style::none, {W - 68, H - 26, 28, 23});
    kesto_text(regular, proportional, palette.secondaryText, "\u203A", W - 30, (H - 25) * s, 15);
    ui::draw::kesto_control(app.ui, ui::surface::workspace, nextPage, "Next watchlist rows", ui::style::none,
                            {W - 38, H - 26, 28, 23});
}

std::optional<base::Result<void>> action(App& app, ui::ActionId id, std::optional<ui::PaneId> pane) {
    const workspace::Pane* owner = pane ? pane_actions::paneForId(app, *pane) : nullptr;
    if (!owner || owner->kind != workspace::PaneKind::watchlist) return std::nullopt;
    // The list's height: the pane's body less its tab header, 240 before a layout exists.
    const double height = app.marketPanes.watchlistHeight > 0 ? app.marketPanes.watchlistHeight : 240;
    const ui::ActionId local = ui::localIndex(id);
    if (local == previousPage) return drain(app, 0, RowAction::previousPage, height);
    if (local == nextPage) return drain(app, 0, RowAction::nextPage, height);
    const ui::security_actions::Record* row = app.ui.securityRows.find(id);
    if (!row || row->owner != *pane || row->kind != rowKind) return std::nullopt;
    return drain(app, row->security, RowAction::openChart, height);
}

void scroll(App& app, double dy, double height) {
    if (!std::isfinite(dy)) return;
    const double maximum = maximumOffset(app.watchlist.items().size(), height);
    const double offset =
        std::max(std::min(static_cast<double>(app.panes.bound.listOffset) - dy, maximum), 0.0);
    app.panes.bound.listOffset = static_cast<std::uint64_t>(std::round(offset));
}

base::Result<void> drain(App& app, std::size_t security, RowAction code, double listHeight) {
    if (code == RowAction::previousPage || code == RowAction::nextPage) {
        const double page = std::max(std::floor((listHeight - 50) / rowHeight) * rowHeight, rowHeight);
        const auto offset = static_cast<double>(app.panes.bound.listOffset);
        const double moved = code == RowAction::previousPage ? offset - page : offset + page;
        app.panes.bound.listOffset = static_cast<std::uint64_t>(
            std::max(std::min(moved, maximumOffset(app.watchlist.items().size(), listHeight)), 0.0));
        return {};
    }
    const std::vector<std::uint64_t>& items = app.watchlist.items();
    if (security >= app.registry.count() || std::find(items.begin(), items.end(), security) == items.end())
        return base::fail(base::Error::StaleWatchlistRow);
    const market::securities::Symbol& record = app.registry.record(security);
    if ((code == RowAction::buy || code == RowAction::sell) && !record.contract)
        return base::fail(base::Error::UnsupportedSecurityAction);
    if (code == RowAction::congress && record.securityClass != SecurityClass::equity &&
        record.securityClass != SecurityClass::etf)
        return base::fail(base::Error::UnsupportedSecurityAction);
    switch (code) {
    case RowAction::remove: {
        const std::uint64_t removed[] = {security};
        TRY(app.watchlist.removeBatch(removed, app.registry.count()));
        return {};
    }
    case RowAction::openChart:
        return openChart(app, security);
    case RowAction::buy:
        return commands::execute(app, "BUY " + std::string{record.key});
    case RowAction::sell:
        return commands::execute(app, "SELL " + std::string{record.key});
    case RowAction::congress:
        return commands::execute(app, std::string{record.key} + " CONG");
    default:
        return {};
    }
}

} // namespace app::panes::watchlist_panel
