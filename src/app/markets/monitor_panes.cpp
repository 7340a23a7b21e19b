#include "app/markets/monitor_panes.hpp"

#include "app/charts/chart_header.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/docking/pane_preferences.hpp"
#include "app/input/actions.hpp"
#include "app/shell/app.hpp"
#include "base/clock_units.hpp"
#include "boundary/kesto.h"
#include "market/market_panel_draw.hpp"
#include "market/monitor_replies.hpp"
#include "ui/draw.hpp"
#include "ui/frame.hpp"
#include "ui/painter.hpp"
#include "json/record.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace app::monitor_panes {
namespace {

using action_range::MonitorPanel;

using base::Error;
using market::market_panels::MonitorStage;
using workspace::PaneKind;
namespace draw = market::market_panel_draw;

constexpr double titleSize = 12, statusSize = 9.5, refreshWidth = 72;
using namespace base::clock_units;
// The header: its margin, the title's clip and the status line below it; from refreshFromWidth on
// a Refresh button at the right, which reserves refreshGap beside it.
constexpr double margin = 12, refreshFromWidth = 200, refreshGap = 24, refreshLabelLeft = 14,
                 refreshLabelTop = 11, refreshLabelInset = 16, refreshLabelSize = 10, minFilterWidth = 40.0,
                 noteTop = 45, noteSize = 9, separatorWidth = 0.7;
constexpr double titleClipTop = 6, titleClipHeight = 20, titleTop = 9, statusTop = 27;
// The Refresh button (its x comes from the right edge) and the filter field (its width from the pane).
constexpr ui::Rect refreshButton{0, 6, refreshWidth, 24}, filterField{12, 41, 0, 22};
constexpr ui::Rect scrollbarTrack{-11, 0, 10, 0}; // x from the right edge
constexpr std::string_view filterPlaceholder = "Filter headlines\u2026";
// News panes name BTCUSD when their record names no security.
constexpr std::string_view defaultNewsSymbol = "BTCUSD";

std::optional<std::size_t> securityOf(const App& app, const workspace::Pane& pane) {
    if (!pane.symbol.empty()) return app.registry.find(pane.symbol);
    if (const std::optional<std::size_t> fallback = app.registry.find(defaultNewsSymbol)) return fallback;
    return app.view.selected < app.registry.count() ? std::optional{app.view.selected} : std::nullopt;
}

market::market_prefs::Market prefsOf(const workspace::Pane& pane) {
    if (!pane.market) return {};
    base::Result<market::market_prefs::Market> read = pane_preferences::readMarket(*pane.market);
    return read ? *read : market::market_prefs::Market{};
}

enum class Restore : bool { whenOpened, always };

// Opens a pane's state, or brings it in line with the pane's security and record. A replaced
// workspace numbers its panes afresh, so the states of the old one are dropped first.
base::Result<State*> ensure(App& app, const workspace::Pane& pane, Restore mode = Restore::whenOpened) {
    if (app.monitors.generation != app.workspaceGeneration.value()) {
        app.monitors.panels.clear();
        app.monitors.generation = app.workspaceGeneration.value();
    }
    std::unique_ptr<State>& slot = app.monitors.panels[pane.id];
    if (!slot) slot = std::make_unique<State>();
    State& state = *slot;
    const std::optional<std::size_t> security = securityOf(app, pane);
    if (!security) return base::fail(Error::UnknownSecurity);
    const std::int64_t now = app.clock.unixSeconds();
    const bool fresh =
        !state.opened || state.security != *security || state.curveView != (pane.kind == PaneKind::curve);
    TRY(state.open(app.registry, pane.kind == PaneKind::curve, *security, app.session.offline, now));
    if (fresh || mode == Restore::always) TRY(state.restore(prefsOf(pane), now));
    return &state;
}

// What the state holds of the pane's settings goes back into its record.
void writeBack(App& app, const State& state) {
    const std::optional<PaneId> bound = app.panes.bound.pane;
    workspace::Pane* pane = bound ? pane_actions::paneForId(app, *bound) : nullptr;
    if (!pane) return;
    market::market_prefs::Market prefs = prefsOf(*pane);
    prefs.news_filter = state.filter;
    prefs.news_global = state.global;
    prefs.news_crypto = state.cryptoSource;
    prefs.page = std::min(state.pageIndex, market::market_prefs::maxPage);
    prefs.scroll_y = std::min(state.scrollOffset, market::market_prefs::maxPage);
    prefs.curve_month = state.showMonthAgo;
    prefs.curve_year_ago = state.showYearAgo;
    prefs.selected_tenor = state.selectedTenor;
    if (!prefs.validate()) return;
    base::Result<json::Value> value = json::parse(json::writeRecordText(prefs));
    if (value) pane->market = std::move(*value);
}

const market::market_panels::ScrollLimit& limitFunction() {
    static const market::market_panels::ScrollLimit limit =
        [](const State& state, double width, double height) { return draw::maxScroll(state, width, height); };
    return limit;
}

std::string ageWords(std::int64_t seconds) {
    if (seconds < secondsPerMinute) return "just now";
    if (seconds < secondsPerHour) return std::to_string(seconds / secondsPerMinute) + "m ago";
    if (seconds < secondsPerDay) return std::to_string(seconds / secondsPerHour) + "h ago";
    return std::to_string(seconds / secondsPerDay) + "d ago";
}

// The panel's title, longest form first: a narrow pane shows the longest that fits.
std::vector<std::string> titleForms(const App& app, const State& state) {
    const market::securities::Symbol* security = app.registry.at(state.security);
    if (state.curveView) return {"US Treasury yield curve", "Treasury yield curve", "Yield curve"};
    if (state.global) return {state.cryptoSource ? "Top crypto news" : "Top market news"};
    return {security ? std::string{security->key} + " news" : std::string{"News"}};
}

// "Yahoo · updated 3m ago", "US Treasury · fetching…", and failures as the panel words them;
// offline, also a shorter form for a narrow pane.
std::vector<std::string> statusForms(const State& state) {
    std::string source;
    if (state.curveView) {
        source = state.sample ? "Sample curve" : state.curveSource;
    } else {
        source = state.offline ? "Offline"
                 : state.feed  ? state.feed->label
                               : std::string{"No headlines loaded"};
    }
    std::string line = source;
    if (state.failed && !state.statusText.empty()) return {line + " \u00B7 " + state.statusText};
    if (state.inFlight || state.pendingStage != MonitorStage::none) return {line + " \u00B7 fetching\u2026"};
    if (state.offline) return {line + " \u00B7 no network in offline mode", line + " \u00B7 offline"};
    if (state.updatedAt > 0)
        return {line + " \u00B7 updated " +
                ageWords(std::max<std::int64_t>(state.panelClock - state.updatedAt, 0))};
    return {line};
}

void drawHeader(App& app, State& state, double width) {
    ui::Context& context = app.ui;
    const ui::theme::Palette& palette = context.palette;
    const ui::Painter pen{context};
    pen.fill(palette.panel, {0, 0, width, headerHeight});
    const double reserve = width >= refreshFromWidth ? refreshWidth + refreshGap : margin;
    const auto measure = [&pen](ui::Weight weight, double size) {
        return [&pen, weight, size](std::string_view text) {
            return pen.width(ui::Font::sans, weight, text, size);
        };
    };
    const double titleRoom = std::max(width - reserve - margin, 1.0);
    const std::string title = chart_header::firstFitting(titleForms(app, state), titleRoom,
                                                         measure(ui::Weight::semibold, titleSize));
    pen.clip({margin, titleClipTop, titleRoom, titleClipHeight});
    pen.text(ui::Font::sans, ui::Weight::semibold, palette.text, title, margin, titleTop, titleSize);
    pen.unclip();
    const double statusRoom = std::max(width - 2.0 * margin, 1.0);
    draw::clipped(
        context, state.failed ? palette.negative : palette.secondaryText,
        chart_header::firstFitting(statusForms(state), statusRoom, measure(ui::Weight::regular, statusSize)),
        margin, statusTop, statusRoom, statusSize);
    if (width >= refreshFromWidth) {
        const double x = width - refreshWidth - margin;
        const ui::Rect face{x, refreshButton.y, refreshButton.w, refreshButton.h};
        const double offset = ui::draw::buttonFace(context, action_range::id(MonitorPanel::refresh),
                                                   ui::draw::ButtonState::normal, face);
        draw::clipped(context, palette.text, "Refresh", x + refreshLabelLeft, refreshLabelTop + offset,
                      refreshWidth - refreshLabelInset, refreshLabelSize);
        ui::draw::button(context, ui::surface::workspace, action_range::id(MonitorPanel::refresh), "Refresh",
                         ui::style::none, face);
    }
    if (!state.curveView) {
        ui::draw::input(
            context, ui::surface::workspace, action_range::id(MonitorPanel::filterField), state.filter,
            filterPlaceholder,
            {filterField.x, filterField.y, std::max(width - 2.0 * margin, minFilterWidth), filterField.h});
    } else {
        const std::string_view note = state.sample ? "Sample figures until the official curve arrives."
                                                   : "Daily par yields, percent; changes in basis points.";
        draw::clipped(context, palette.mutedText, note, margin, noteTop, std::max(width - 2.0 * margin, 1.0),
                      noteSize);
    }
    pen.line(palette.separator, 0, headerHeight - 0.5, width, headerHeight - 0.5, separatorWidth);
}

double compactBodyHeight(const State& state, double width) {
    if (state.curveView) return draw::curveCompactHeight;
    double rows = 0;
    if (state.feed)
        for (const std::uint64_t row : state.filteredRows)
            if (row < state.feed->items.size())
                rows += draw::newsRowHeight(state.feed->items[row].title, width);
    return std::max(compactNewsHeight, rows + draw::newsChrome);
}

constexpr std::string_view unopenedSource = "Unable to open source";

// The open, copy and prompt requests the body left for the application to carry out.
base::Result<void> carryOut(App& app, State& state) {
    if (std::exchange(state.promptRequest, std::nullopt)) {
        if (const std::optional<PaneId> bound = app.panes.bound.pane)
            kesto_input_focus(ui::surface::workspace,
                              ui::draw::paneAction(*bound, action_range::id(MonitorPanel::filterField)), 1);
    }
    TRY(drainMonitor(state));
    if (const std::optional<std::uint64_t> open = std::exchange(state.openRequest, std::nullopt)) {
        if (state.feed && *open < state.feed->items.size()) {
            const std::string link = state.feed->items[*open].link;
            if (kesto_open_url(link.c_str()) == 0) app.status.set(unopenedSource, true);
        }
    }
    return {};
}

} // namespace

bool isMonitorPane(const workspace::Pane& pane) {
    return pane.kind == PaneKind::news || pane.kind == PaneKind::curve;
}

std::uint64_t scrollLimit(const State& state, double width, double height) {
    return draw::maxScroll(state, width, height);
}

void releaseRemoved(App& app) {
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return;
    std::erase_if(app.monitors.panels, [&](const auto& entry) {
        const workspace::Pane* pane = ws->pane(entry.first);
        return !pane || !isMonitorPane(*pane);
    });
}

base::Result<void> restoreWorkspaceMonitors(App& app) {
    const workspace::Workspace* ws = pane_actions::current(app);
    base::Result<void> first;
    if (ws) {
        for (const workspace::Pane& pane : ws->panes()) {
            if (!isMonitorPane(pane)) continue;
            if (const base::Result<State*> opened = ensure(app, pane, Restore::always); !opened && first)
                first = base::fail(opened.error());
        }
    }
    app.monitors.ready = true;
    return first;
}

State* currentMonitor(App& app) {
    const std::optional<PaneId> bound = app.panes.bound.pane;
    const workspace::Pane* pane = bound ? pane_actions::paneForId(app, *bound) : nullptr;
    if (!pane || !isMonitorPane(*pane)) return nullptr;
    const base::Result<State*> state = ensure(app, *pane);
    return state ? *state : nullptr;
}

base::Result<void> openNews(App& app, std::optional<std::size_t> security) {
    TRY(pane_actions::openPanel(app, pane_actions::BoundPanel::news));
    workspace::Pane* pane = pane_actions::focusedPane(app);
    if (!pane || pane->kind != PaneKind::news) return {};
    const std::optional<std::size_t> shown = security ? security : app.registry.find(defaultNewsSymbol);
    if (shown) TRY(pane->setSymbol(app.registry.record(*shown).key));
    market::market_prefs::Market prefs = prefsOf(*pane);
    prefs.news_global = !security;
    if (base::Result<json::Value> value = json::parse(json::writeRecordText(prefs)))
        pane->market = std::move(*value);
    pane_actions::bindFocused(app);
    TRY(ensure(app, *pane, Restore::always));
    pumpMonitors(app);
    return {};
}

void pumpMonitors(App& app) {
    if (!app.monitors.ready) return;
    releaseRemoved(app);
    const std::int64_t now = app.clock.unixSeconds();
    std::vector<PaneId> ids;
    ids.reserve(app.monitors.panels.size());
    for (const auto& entry : app.monitors.panels) ids.push_back(entry.first);
    std::ranges::sort(ids);
    for (const PaneId id : ids) {
        const auto found = app.monitors.panels.find(id);
        if (found == app.monitors.panels.end()) continue;
        base::Result<std::optional<market::market_panels::MonitorRequest>> request =
            found->second->nextRequest(app.registry, app.monitors.tokens, now);
        if (!request) {
            app.status.show(request.error());
            return;
        }
        // The transport may answer before it returns: nothing of the state is held across it.
        if (*request) kesto_request((*request)->url.c_str(), (*request)->token);
    }
}

void tick(App& app) {
    if (!app.monitors.ready) return;
    releaseRemoved(app);
    // A pane added since the last tick gets its state here, drawn or not.
    if (const workspace::Workspace* ws = pane_actions::current(app)) {
        for (const workspace::Pane& pane : ws->panes())
            if (isMonitorPane(pane) && !app.monitors.panels.contains(pane.id)) (void)ensure(app, pane);
    }
    const std::int64_t now = app.clock.unixSeconds();
    for (auto& entry : app.monitors.panels) entry.second->tick(now);
    pumpMonitors(app);
}

void received(App& app, std::uint64_t token, std::int32_t status, std::string_view body) {
    if (pane_actions::current(app)) releaseRemoved(app);
    if (!app.monitors.ready) return;
    const auto found = std::ranges::find_if(app.monitors.panels, [&](const auto& entry) {
        return entry.second->inFlight && entry.second->token == token;
    });
    if (found == app.monitors.panels.end()) return;
    const Error error = market::monitor_replies::receive(*found->second, app.registry, status, body,
                                                         app.clock.unixSeconds(), limitFunction());
    if (error != Error::none) app.status.show(error);
    pumpMonitors(app);
}

void draw(App& app, const workspace::Pane& pane, double width, double height) {
    if (!(width > 0) || !(height > 0)) return;
    const base::Result<State*> opened = ensure(app, pane);
    if (!opened) {
        app.ui.pendingError.code = opened.error();
        return;
    }
    State& state = **opened;
    ui::Context& context = app.ui;
    const ui::Painter pen{context};
    const double compactBelow = state.curveView ? draw::curveCompactBelow(state, width) : compactNewsHeight;
    const std::uint64_t limit = draw::maxScroll(state, width, height);
    state.scrollOffset = std::min(state.scrollOffset, limit);
    if (height >= compactBelow) {
        draw::drawBody(context, state, width, height);
    } else {
        // A short pane scrolls its whole body below the header band.
        const double body = compactBodyHeight(state, width);
        const double offset = static_cast<double>(state.scrollOffset);
        pen.clip({0, headerHeight, width, std::max(height - headerHeight, 0.0)});
        pen.pushOrigin({0, -offset, width, body + offset});
        draw::drawBody(context, state, width, body,
                       {.offset = offset, .bottom = height - draw::newsListInset});
        pen.popOrigin();
        pen.unclip();
        state.bodyWidth = width;
        state.bodyHeight = height;
        ui::draw::scrollbar(context, ui::ScrollbarKind::market, ui::Axis::vertical, context.palette.mutedText,
                            {width + scrollbarTrack.x, headerHeight, scrollbarTrack.w, height - headerHeight},
                            offset, static_cast<double>(limit), height - headerHeight);
    }
    drawHeader(app, state, width);
}

std::optional<base::Result<void>> action(App& app, ui::ActionId local) {
    const bool ours = actions::range::monitorPanel.contains(local);
    if (!ours) return std::nullopt;
    State* state = currentMonitor(app);
    if (!state) return base::Result<void>{};
    if (!state->action(local, app.clock.unixSeconds())) return base::Result<void>{};
    const base::Result<void> carried = carryOut(app, *state);
    writeBack(app, *state);
    pumpMonitors(app);
    return carried;
}

std::optional<base::Result<void>> input(App& app, ui::ActionId local, std::string_view text) {
    if (local != action_range::id(MonitorPanel::filterField)) return std::nullopt;
    State* state = currentMonitor(app);
    if (!state) return std::nullopt;
    const base::Result<bool> taken = state->field(local, text);
    if (!taken) return base::fail(taken.error());
    writeBack(app, *state);
    return base::Result<void>{};
}

std::optional<base::Result<void>> contextChoice(App& app, ui::ActionId local, std::int32_t index) {
    State* state = currentMonitor(app);
    if (!state) return std::nullopt;
    const base::Result<bool> taken = state->contextAction(local, index);
    if (!taken) return base::fail(taken.error());
    if (!*taken) return base::Result<void>{};
    const base::Result<void> carried = carryOut(app, *state);
    writeBack(app, *state);
    pumpMonitors(app);
    return carried;
}

base::Result<void> drainMonitor(State& state) {
    const std::optional<std::uint64_t> copy = std::exchange(state.copyRequest, std::nullopt);
    if (!copy || !state.feed || *copy >= state.feed->items.size()) return {};
    const std::string& link = state.feed->items[*copy].link;
    if (link.empty()) return {};
    if (kesto_copy_text(link.c_str()) == 0) return base::fail(Error::ClipboardUnavailable);
    return {};
}

void scroll(App& app, double delta) {
    State* state = currentMonitor(app);
    if (!state) return;
    state->scroll(delta, draw::maxScroll(*state, state->bodyWidth, state->bodyHeight));
    writeBack(app, *state);
}

void scrollTo(App& app, double offset) {
    State* state = currentMonitor(app);
    if (!state || !std::isfinite(offset)) return;
    state->scroll(offset - static_cast<double>(state->scrollOffset),
                  draw::maxScroll(*state, state->bodyWidth, state->bodyHeight));
    writeBack(app, *state);
}

} // namespace app::monitor_panes
