#include "app/markets/watchlist_panel.hpp"

#include "app/charts/history_requests.hpp"
#include "app/commands/commands.hpp"
#include "app/commands/security_lookup.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/input/context_menus.hpp"
#include "app/markets/monitor_panes.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/app.hpp"
#include "app/shell/render.hpp"
#include "base/percent.hpp"
#include "boundary/kesto.h"
#include "ui/metrics.hpp"
#include "ui/painter.hpp"
#include "ui/security_actions.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace app::panes::watchlist_panel {
namespace {

using market::securities::SecurityClass;
using ui::Color32;
using ui::Font;
using ui::Weight;
namespace wl = market::watchlist_ui;

constexpr double rowHeight = wl::rowHeight, headerHeight = wl::headerHeight, footerHeight = wl::footerHeight,
                 chrome = wl::chromeHeight, minimumWidth = 100, minimumHeight = 54, narrowWidth = 360;
// A quote is stale this long after its time, or this far ahead of the clock, seconds.
constexpr std::int64_t staleSeconds = 15, aheadSeconds = 5;
// The list height of a pane that is not in the current layout, layout units.
constexpr double unknownHeight = 240;
constexpr std::size_t commandCapacity = 256;
constexpr Color32 white = 0xFFFFFFFF;
constexpr std::string_view ellipsis = "\u2026";
constexpr std::string_view dash = "\u2014";
// Rows: their highlight's inset and corner, the text's left and top, the gaps between columns.
constexpr double rowInset = 4, rowCorner = 3, headerCorner = 4, textLeft = 8, cellTop = 4, wordTop = 5,
                 columnGap = 8, keyWordGap = 16, keyWordRoom = 24, rightMargin = 12, cellClipHeight = 18;
constexpr double keySize = 11.5, wordSize = 10.5, headSize = 11, narrowRowSize = 10.0, rowSize = 12.0;
// The columns end at these shares of the width less listPadding, columnGap further right.
constexpr double listPadding = 20, lastShare = 0.34, changeShare = 0.58, percentShare = 0.79,
                 securityHeadGap = 10;
using base::percent;
constexpr int percentDecimals = 2;
constexpr double emptyLeft = 10, emptyTop = 34, emptySize = 11, scrollbarWidth = 10;
// The buy and sell pills, x from the right edge and y from the row's top.
constexpr ui::Rect pillsBack{-62, 1, 57, 20}, pillFace{0, 3, 20, 16};
constexpr double pillsCorner = 4, buyPill = -57, sellPill = -33, pillCorner = 8, letterLeft = 6,
                 letterTop = 4, letterSize = 10.5;
// The footer: the range of rows shown, the hint beside it and the page buttons, from the bottom
// right corner.
constexpr double rangeRight = 78, rangeRoom = 86, hintGap = 16, footerTextRise = 22, rangeSize = 9,
                 hintSize = 10, pageGlyphSize = 15, pageGlyphRise = 25, previousGlyph = 60, nextGlyph = 30;
constexpr ui::Rect previousButton{-68, -26, 28, 23}, nextButton{-38, -26, 28, 23};

struct RowSnapshot {
    std::size_t security = 0;
    std::optional<double> last;
    std::optional<double> reference;
    std::string_view source = "sample";
    bool sample = false;
    bool stale = false;
};

constexpr std::string_view sourceNames[] = {"hyperliquid", "derive", "sample", "mixed"};
std::string_view sourceText(market::data_source::Source source) {
    return sourceNames[static_cast<std::size_t>(source)];
}

bool isEquity(SecurityClass c) { return c == SecurityClass::equity || c == SecurityClass::etf; }

RowSnapshot snapshot(App& app, std::size_t index, std::int64_t now) {
    const market::securities::Symbol& record = app.registry.record(index);
    // First, as it may grow the slots.
    const std::span<const market::market_types::Bar> bars = history_requests::barsFor(app, index);
    const market::security_slots::SecuritySlot* slot = app.securitySlots.at(index);
    const history::history_store::Entry* series = quote_feed::watchSeries(app, index);
    RowSnapshot row{.security = index};
    const bool live = slot && slot->live && slot->streamedPrice;
    if (live) {
        row.last = slot->streamedPrice;
    } else if (series && !series->series->empty()) {
        row.last = series->series->bars.back().close;
    } else if (!bars.empty()) {
        row.last = bars.back().close;
    } else if (app.session.offline) {
        row.last = record.sampleLevel;
    }
    if (slot) row.reference = slot->referencePrice ? slot->referencePrice : slot->previousDayPrice;
    // A streamed quote is the venue's; without one the row shows its history's bars.
    market::data_source::Source source = market::data_source::Source::sample;
    if (slot && slot->sourceOverride) {
        source = *slot->sourceOverride;
    } else if (live) {
        source = market::data_source::Source::hyperliquid;
    } else if (series && !series->series->empty()) {
        source = series->source;
    } else if (slot) {
        source = slot->source;
    }
    row.source = sourceText(source);
    row.sample = source == market::data_source::Source::sample && !live;
    if (live) {
        const std::int64_t age = now - slot->streamedTime;
        row.stale = app.session.offline || !app.indicators.publicStreamActive ||
                    !app.indicators.mainStreamOpen || age > staleSeconds || -age > aheadSeconds;
    }
    return row;
}

// Which table is drawn or pressed: a pane's, or the side panel's (owner 0).
struct Table {
    ui::PaneId owner = wl::sidePanel;
    std::uint64_t* offset = nullptr;
    bool side() const { return owner == wl::sidePanel; }
};

std::optional<Table> drawnTable(App& app) {
    if (app.ui.surface == ui::surface::watchlistPanel)
        return Table{wl::sidePanel, &app.marketPanes.sidePanel.offset};
    const std::optional<ui::PaneId> pane = app.panes.bound.pane;
    if (!pane || app.panes.bound.panel != pane_actions::BoundPanel::watchlist) return std::nullopt;
    return Table{*pane, &app.panes.bound.listOffset};
}

// A data-font cell ending at `right`, clipped to its column.
void cell(const App& app, Color32 color, std::string_view text, double right, double y, double width,
          double size) {
    const ui::Painter pen{app.ui};
    const std::string shown = wl::fitText(text, width, size, true);
    const double w = pen.width(Font::mono, Weight::regular, shown, size);
    pen.clip({std::max(right - width, 0.0), y - 1, std::max(width, 1.0), cellClipHeight});
    pen.text(Font::mono, Weight::regular, color, shown, right - w, y, size);
    pen.unclip();
}

// A row's menu item raises its action's index.
context_menus::MenuNode item(std::string label, wl::RowAction action) {
    return context_menus::MenuNode::item(std::move(label), static_cast<std::int32_t>(action));
}

std::string menuFor(const market::securities::Symbol& record, std::string_view key) {
    using context_menus::MenuNode;
    std::vector<MenuNode> items;
    if (isEquity(record.securityClass)) {
        items.push_back(item("Buy " + std::string{key} + std::string{ellipsis}, wl::RowAction::buy));
        items.push_back(item("Sell " + std::string{key} + std::string{ellipsis}, wl::RowAction::sell));
        items.push_back(MenuNode::line());
        items.push_back(item("Open Chart", wl::RowAction::openChart));
        items.push_back(item("Who in Congress Traded This", wl::RowAction::congress));
    } else {
        items.push_back(item("Open Chart", wl::RowAction::openChart));
    }
    items.push_back(MenuNode::line());
    items.push_back(item("Remove from Watchlist", wl::RowAction::remove));
    return context_menus::write(items);
}

struct Columns {
    double a, b, c;
};

struct RowFrame {
    double width, height, top, size;
    Columns columns;
    ui::PaneId owner;
    bool hovered;
};

// The buy and sell pills of a hovered equity row, each bound and declared as its own control.
void pills(App& app, const RowFrame& f, std::size_t security, std::string_view key,
           std::string_view fullKey) {
    const ui::theme::Palette& palette = app.ui.palette;
    const ui::Painter pen{app.ui};
    const double W = f.width;
    const double t = f.top;
    pen.fill(palette.panel, {W + pillsBack.x, t + pillsBack.y, pillsBack.w, pillsBack.h}, pillsCorner);
    struct Pill {
        double x;
        Color32 colour;
        const char* letter;
        std::uint8_t kind;
        std::string_view label, verb;
    };
    const Pill both[] = {{W + buyPill, palette.positive, "B", row_kind::buy, "Buy security", "Buy"},
                         {W + sellPill, palette.negative, "S", row_kind::sell, "Sell security", "Sell"}};
    for (const Pill& pill : both) {
        pen.fill(pill.colour, {pill.x, t + pillFace.y, pillFace.w, pillFace.h}, pillCorner);
        pen.text(Font::sans, Weight::regular, white, pill.letter, pill.x + letterLeft, t + letterTop,
                 letterSize);
        const base::Result<ui::ActionId> bound =
            ui::security_actions::bind(app.ui.securityRows, {.owner = f.owner,
                                                             .security = security,
                                                             .key = fullKey,
                                                             .surface = app.ui.surface,
                                                             .kind = pill.kind});
        if (!bound) {
            app.ui.pendingError.code = bound.error();
            continue;
        }
        const double top = std::max(t + pillFace.y, headerHeight);
        const double height = std::min(f.height - footerHeight, t + (pillFace.y + pillFace.h)) - top;
        if (height <= 0) continue;
        ui::draw::button(app.ui, ui::surface::watchlistPanel, *bound, pill.label, ui::style::none,
                         {pill.x, top, pillFace.w, height});
        const std::string tip =
            std::string{pill.verb} + " " + std::string{key} + " (\u21E7" + std::string{pill.letter} + ")";
        const ui::draw::ControlTarget target =
            ui::draw::controlTarget(app.ui, ui::surface::watchlistPanel, *bound);
        kesto_control_tip(target.surface, target.action, tip.c_str());
    }
}

void row(App& app, const RowFrame& f, const RowSnapshot& snap) {
    const ui::theme::Palette& palette = app.ui.palette;
    const ui::Painter pen{app.ui};
    const double W = f.width;
    const double t = f.top;
    const auto [a, b, c] = f.columns;
    const market::securities::Symbol& record = app.registry.record(snap.security);
    const bool selected = snap.security == app.view.selected;
    if (selected || f.hovered)
        pen.fill(palette.accentTint, {rowInset, t, W - 2.0 * rowInset, rowHeight}, rowCorner);

    const std::string key{record.key.substr(0, record.key.find(' '))};
    const double kw = std::min(pen.width(Font::mono, Weight::regular, key, keySize), W - textLeft);
    pen.text(Font::mono, Weight::regular, palette.accent, wl::fitText(key, kw, keySize, true), textLeft,
             t + cellTop, keySize);
    const std::string_view classWord = market::securities::classTexts(record.securityClass).word;
    const double wordWidth = pen.width(Font::sans, Weight::regular, classWord, wordSize);
    // Kept clear of the Last column in a narrow pane as well.
    const std::string word = wl::fitText(
        classWord, std::max(std::min({wordWidth, W - textLeft - kw - columnGap, a - kw - keyWordRoom}), 0.0),
        wordSize, false);
    if (!word.empty() && word != ellipsis)
        pen.text(Font::sans, Weight::regular, palette.secondaryText, word, kw + keyWordGap, t + wordTop,
                 wordSize);

    const unsigned d = wl::decimals(record.key, record.securityClass, snap.last);
    const std::string lastText = snap.sample ? "sample" : snap.last ? wl::fixed(*snap.last, d) : "\u2026";
    cell(app, snap.sample || snap.stale ? palette.secondaryText : palette.text, lastText, b, t + cellTop,
         b - a - columnGap, f.size);

    const bool changeShown = snap.last && !snap.sample && snap.reference && std::isfinite(*snap.reference);
    const double change = changeShown ? *snap.last - *snap.reference : 0;
    std::optional<double> changePercent;
    if (changeShown && *snap.reference != 0 && std::isfinite(change / *snap.reference * percent))
        changePercent = change / *snap.reference * percent;
    const std::string changeCell =
        changeShown ? wl::changeText(change, record.securityClass, d) : std::string{dash};
    const std::string percentCell =
        changePercent ? (*changePercent >= 0 ? "+" : "") + wl::fixed(*changePercent, percentDecimals) + "%"
                      : std::string{dash};
    const Color32 changeColour = change >= 0 ? palette.positive : palette.negative;
    cell(app, changeShown ? changeColour : palette.secondaryText, changeCell, c, t + cellTop,
         c - b - columnGap, f.size);
    cell(app, changePercent ? changeColour : palette.secondaryText, percentCell, W - rightMargin, t + cellTop,
         W - rightMargin - c - columnGap, f.size);

    std::string label =
        key + ", " + std::string{classWord} + ", Last " + lastText + ", Change " +
        (changeShown ? changeCell : "unavailable") + ", " +
        (changePercent ? wl::fixed(*changePercent, percentDecimals) + "%" : "percent unavailable") + ". " +
        std::string{snap.source} + " data";
    if (snap.sample) label += "; actual quote unavailable";
    label += " " + quote_feed::quoteDetail(app, snap.security);

    const base::Result<ui::ActionId> bound =
        ui::security_actions::bind(app.ui.securityRows, {.owner = f.owner,
                                                         .security = snap.security,
                                                         .key = record.key,
                                                         .surface = app.ui.surface,
                                                         .kind = row_kind::row});
    if (!bound) {
        app.ui.pendingError.code = bound.error();
        return;
    }
    const double top = std::max(t, headerHeight);
    const ui::Rect rect{rowInset, top, W - 2.0 * rowInset,
                        std::min(f.height - footerHeight, t + rowHeight) - top};
    ui::draw::button(app.ui, ui::surface::watchlistPanel, *bound, label,
                     selected ? ui::style::selected : ui::style::none, rect);
    const ui::draw::ControlTarget target =
        ui::draw::controlTarget(app.ui, ui::surface::watchlistPanel, *bound);
    kesto_control_tip(target.surface, target.action, label.c_str());
    kesto_control_menu_tree(target.surface, target.action, menuFor(record, key).c_str(), 0);
    if (f.hovered && isEquity(record.securityClass)) pills(app, f, snap.security, key, record.key);
}

void footer(App& app, const Table& table, double W, double H, std::size_t first, std::size_t end,
            std::size_t n) {
    const ui::theme::Palette& palette = app.ui.palette;
    const ui::Painter pen{app.ui};
    pen.line(palette.separator, textLeft, H - footerHeight, W - textLeft, H - footerHeight,
             ui::metrics::hairline);
    const std::string range = std::to_string(end > first ? first + 1 : 0) + "\u2013" + std::to_string(end) +
                              "/" + std::to_string(n);
    const double rangeWidth =
        std::min(W - rangeRoom, pen.width(Font::mono, Weight::regular, range, rangeSize));
    cell(app, palette.secondaryText, range, W - rangeRight, H - footerTextRise, rangeWidth, rangeSize);
    for (const char* hint : {"WL ADD <KEY> \u00B7 right-click for options", "WL ADD <KEY>", "WL ADD"}) {
        if (pen.width(Font::sans, Weight::regular, hint, hintSize) > (W - rangeRight) - rangeWidth - hintGap)
            continue;
        pen.text(Font::sans, Weight::regular, palette.secondaryText, hint, textLeft, H - footerTextRise,
                 hintSize);
        break;
    }
    const bool side = table.side();
    pen.text(Font::sans, Weight::regular, palette.secondaryText, "\u2039", W - previousGlyph,
             H - pageGlyphRise, pageGlyphSize);
    ui::draw::button(app.ui, ui::surface::watchlistPanel, side ? sidePreviousPage : previousPage,
                     "Previous watchlist rows", ui::style::none,
                     {W + previousButton.x, H + previousButton.y, previousButton.w, previousButton.h});
    pen.text(Font::sans, Weight::regular, palette.secondaryText, "\u203A", W - nextGlyph, H - pageGlyphRise,
             pageGlyphSize);
    ui::draw::button(app.ui, ui::surface::watchlistPanel, side ? sideNextPage : nextPage,
                     "Next watchlist rows", ui::style::none,
                     {W + nextButton.x, H + nextButton.y, nextButton.w, nextButton.h});
}

// The list height of the watchlist pane that raised an action: its body in the current layout.
double paneListHeight(App& app, ui::PaneId pane) {
    const render::SurfaceLayout surfaces = render::layout(app, app.window.width, app.window.height);
    const ui::Rect& area = surfaces[ui::surface::workspace];
    const base::Result<workspace::Layout> layout =
        workspace_draw::workspaceLayout(app, {0, 0, area.w, area.h / app.ui.verticalScale});
    if (!layout) return unknownHeight;
    for (const workspace::GroupFrame& group : layout->groups)
        if (group.active == pane) return workspace::workspace_controller::contentRect(group).h;
    return unknownHeight;
}

// Opens the security's chart in the focused pane: by registry index, whatever its name.
base::Result<void> openChart(App& app, std::size_t security) {
    TRY(security_lookup::ensureSlots(app));
    TRY(pane_actions::openPanel(app, pane_actions::BoundPanel::chart));
    workspace::Workspace* ws = pane_actions::current(app);
    const std::optional<workspace::PaneId> focused = ws ? ws->focusedId() : std::nullopt;
    app.view.selected = security;
    if (!focused) return {};
    pane_actions::syncFocused(app);
    TRY(ws->setSymbol(*focused, app.registry.record(security).key));
    pane_actions::bindFocused(app);
    history_requests::pumpHistory(app);
    return {};
}

bool followsLinkedWatchlist(workspace::PaneKind kind) {
    using workspace::PaneKind;
    return kind == PaneKind::chart || kind == PaneKind::ticker || kind == PaneKind::news ||
           kind == PaneKind::book || kind == PaneKind::options || kind == PaneKind::tape;
}

// The first pane of the focused watchlist pane's link group that follows its rows.
std::optional<workspace::PaneId> linkedTarget(App& app) {
    const workspace::Workspace* ws = pane_actions::current(app);
    const workspace::Pane* focused = ws ? ws->focusedPane() : nullptr;
    if (!focused || focused->kind != workspace::PaneKind::watchlist || !focused->link) return std::nullopt;
    for (const workspace::Pane& pane : ws->panes()) {
        if (pane.id != focused->id && pane.link == focused->link && followsLinkedWatchlist(pane.kind))
            return pane.id;
    }
    return std::nullopt;
}

base::Result<void> retargetLinked(App& app, workspace::PaneId target, std::size_t security) {
    pane_actions::syncFocused(app);
    TRY(pane_actions::current(app)->setSymbol(target, app.registry.record(security).key));
    TRY(monitor_panes::restoreWorkspaceMonitors(app));
    pane_actions::bindFocused(app);
    history_requests::pumpHistory(app);
    return {};
}

base::Result<void> runCommand(App& app, const std::string& text) {
    if (text.size() >= commandCapacity) return base::fail(base::Error::CommandTooLong);
    return commands::execute(app, text);
}

} // namespace

void watchlist(App& app, double W, double H) {
    const std::optional<Table> table = drawnTable(app);
    if (!table || W < minimumWidth || H < minimumHeight) return;
    const ui::theme::Palette& palette = app.ui.palette;
    const ui::Painter pen{app.ui};
    const std::int64_t now = app.clock.unixSeconds();
    const std::vector<std::uint64_t> items = app.watchlist.items();
    if (table->side()) app.marketPanes.sidePanel.height = H;

    const double w = std::max(W - listPadding, 1.0);
    const Columns columns{lastShare * w + columnGap, changeShare * w + columnGap,
                          percentShare * w + columnGap};
    const auto [a, b, c] = columns;
    pen.fill(palette.background, {rowInset, 0, W - 2.0 * rowInset, headerHeight}, headerCorner);
    pen.text(Font::sans, Weight::regular, palette.secondaryText,
             wl::fitText("Security", a - securityHeadGap, keySize, false), textLeft, cellTop, keySize);
    cell(app, palette.secondaryText, "Last", b, cellTop, b - a - columnGap, headSize);
    cell(app, palette.secondaryText, "Change", c, cellTop, c - b - columnGap, headSize);
    cell(app, palette.secondaryText, "%", W - rightMargin, cellTop, W - rightMargin - c - columnGap,
         headSize);

    const std::size_t n = items.size();
    const double visible = std::max(H - chrome, 0.0);
    const double maximum = std::max(rowHeight * static_cast<double>(n) - std::floor(visible), 0.0);
    if (static_cast<double>(*table->offset) > maximum) *table->offset = static_cast<std::uint64_t>(maximum);
    const auto offset = static_cast<double>(*table->offset);
    const auto first = static_cast<std::size_t>(std::floor(offset / rowHeight));
    const std::size_t end =
        std::min(n, std::max(first, static_cast<std::size_t>(std::ceil((visible + offset) / rowHeight))));

    if (n == 0) {
        pen.clip({emptyLeft, headerHeight, w, std::max(H - chrome, 1.0)});
        pen.text(Font::sans, Weight::regular, palette.secondaryText, "Watchlist is empty. Use WL ADD <KEY>.",
                 emptyLeft, emptyTop, emptySize);
        pen.unclip();
    }

    const wl::Hover& hover = app.marketPanes.watchlistHover;
    pen.clip({rowInset, headerHeight, W - 2.0 * rowInset, H - chrome});
    for (std::size_t k = first; k < end; ++k) {
        if (items[k] >= app.registry.count()) continue;
        const double t = headerHeight + rowHeight * static_cast<double>(k) - offset;
        const bool hovered = hover.pane == table->owner && hover.x >= rowInset && hover.x < W - rowInset &&
                             hover.y >= t && hover.y < t + rowHeight;
        const RowFrame frame{W,      H, t, W < narrowWidth ? narrowRowSize : rowSize, columns, table->owner,
                             hovered};
        row(app, frame, snapshot(app, static_cast<std::size_t>(items[k]), now));
    }
    pen.unclip();
    ui::draw::scrollbar(app.ui, ui::ScrollbarKind::watchlist, ui::Axis::vertical, palette.mutedText,
                        {W - scrollbarWidth, headerHeight, scrollbarWidth, H - chrome}, offset, maximum,
                        H - chrome);
    footer(app, *table, W, H, first, end, n);
}

std::optional<base::Result<void>> watchlistAction(App& app, ui::ActionId id) {
    Table table;
    ui::ActionId local = id;
    const std::optional<ui::PaneId> pane = ui::draw::actionPane(app.ui, id);
    if (pane && app.panes.bound.pane == pane &&
        app.panes.bound.panel == pane_actions::BoundPanel::watchlist) {
        table = {*pane, &app.panes.bound.listOffset};
        if (!ui::security_actions::isSecurityRowAction(id)) local = ui::localIndex(id);
    } else {
        const bool declared = std::ranges::any_of(app.ui.controls, [&](const ui::FrameControl& control) {
            return control.surface == ui::surface::watchlistPanel && control.action == id;
        });
        if (!declared) return std::nullopt;
        table = {wl::sidePanel, &app.marketPanes.sidePanel.offset};
    }
    if (local < 0) {
        const ui::security_actions::Record* record = app.ui.securityRows.find(local);
        if (!record || !record->seen || record->owner != table.owner || record->kind > row_kind::sell)
            return std::nullopt;
        constexpr RowAction byKind[] = {RowAction::openChart, RowAction::buy, RowAction::sell};
        return drainWatchlist(app, static_cast<std::size_t>(record->security), byKind[record->kind],
                              table.side());
    }
    if (local == previousPage || local == sidePreviousPage)
        return drainWatchlist(app, 0, RowAction::previousPage, table.side());
    if (local == nextPage || local == sideNextPage)
        return drainWatchlist(app, 0, RowAction::nextPage, table.side());
    return std::nullopt;
}

base::Result<void> securityAction(App& app, const ui::draw::SecurityRow& row) {
    if (!opensSecurity(row.kind)) return base::fail(base::Error::InvalidSecurityAction);
    const market::securities::Symbol* record = app.registry.at(static_cast<std::size_t>(row.security));
    if (!record || record->key != row.key) return base::fail(base::Error::StaleSecurityControl);
    if (row.kind == row_kind::sidebarRow &&
        std::ranges::find(app.watchlist.items(), row.security) == app.watchlist.items().end())
        return base::fail(base::Error::StaleSecurityControl);
    return openChart(app, static_cast<std::size_t>(row.security));
}

base::Result<void> drainWatchlist(App& app, std::size_t security, RowAction code, bool sidePanel) {
    const std::size_t rows = app.watchlist.items().size();
    if (code == RowAction::previousPage || code == RowAction::nextPage) {
        std::uint64_t& offset = sidePanel ? app.marketPanes.sidePanel.offset : app.panes.bound.listOffset;
        double height = unknownHeight;
        if (sidePanel) {
            height = app.marketPanes.sidePanel.height;
        } else if (app.panes.bound.pane) {
            height = paneListHeight(app, *app.panes.bound.pane);
        }
        const double page = std::max(std::floor((height - chrome) / rowHeight) * rowHeight, rowHeight);
        const auto now = static_cast<double>(offset);
        const double moved = code == RowAction::previousPage ? now - page : now + page;
        offset = static_cast<std::uint64_t>(std::max(std::min(moved, wl::maximumOffset(rows, height)), 0.0));
        return {};
    }
    const std::vector<std::uint64_t>& items = app.watchlist.items();
    if (security >= app.registry.count() || std::ranges::find(items, security) == items.end())
        return base::fail(base::Error::StaleWatchlistRow);
    const market::securities::Symbol& record = app.registry.record(security);
    const std::string key{record.key};
    switch (code) {
    case RowAction::remove: {
        const std::uint64_t removed[] = {security};
        TRY(app.watchlist.removeBatch(removed, app.registry.count()));
        // The side panel refreshes its alerts on the next frame rather than at its next poll.
        app.notifications.lastPoll = 0;
        return {};
    }
    case RowAction::buy:
    case RowAction::sell:
        if (!record.contract) return base::fail(base::Error::UnsupportedSecurityAction);
        return runCommand(app, (code == RowAction::buy ? "BUY " : "SELL ") + key);
    case RowAction::congress:
        if (!isEquity(record.securityClass)) return base::fail(base::Error::UnsupportedSecurityAction);
        return runCommand(app, key + " CONG");
    case RowAction::openChart:
        if (!sidePanel)
            if (const std::optional<workspace::PaneId> target = linkedTarget(app))
                return retargetLinked(app, *target, security);
        return openChart(app, security);
    default:
        return {};
    }
}

std::optional<base::Result<void>> contextChoice(App& app, ui::ActionId owner, std::int32_t index) {
    const ui::security_actions::Record* record = app.ui.securityRows.find(owner);
    if (!record) return std::nullopt;
    const bool side = record->owner == wl::sidePanel;
    if (side ? record->surface != ui::surface::watchlistPanel
             : app.panes.bound.pane != record->owner ||
                   app.panes.bound.panel != pane_actions::BoundPanel::watchlist)
        return std::nullopt;
    const std::optional<wl::RowRequest> request = wl::contextRequest(app.ui, owner, index, record->owner);
    if (!request) return base::Result<void>{};
    return drainWatchlist(app, request->security, request->action, side);
}

void clearChartHover(App& app) {
    if (pane_actions::current(app)) {
        for (const auto& [id, chart] : app.charts.panes) {
            const workspace::Pane* pane = pane_actions::current(app)->pane(id);
            if (pane && pane->kind == workspace::PaneKind::chart)
                chart->state.pointer(ui::PointerKind::leave, 0, 0, 0, 0);
        }
    }
    app.marketPanes.watchlistHover = {};
}

} // namespace app::panes::watchlist_panel
