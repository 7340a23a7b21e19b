#include "app/charts/chart_pane.hpp"

#include "app/charts/chart_flow.hpp"
#include "app/charts/chart_header.hpp"
#include "app/charts/history_requests.hpp"
#include "app/disclosures/markers.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/actions.hpp"
#include "app/input/context_menus.hpp"
#include "app/input/text_input.hpp"
#include "app/shell/app.hpp"
#include "base/ascii.hpp"
#include "boundary/kesto.h"
#include "chart/canvas.hpp"
#include "chart/chart_document.hpp"
#include "chart/chart_draw.hpp"
#include "chart/chart_legend.hpp"
#include "ui/draw.hpp"
#include "ui/frame.hpp"
#include "ui/icons.hpp"
#include "ui/metrics.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace app::chart_pane {
namespace {

using chart::canvas::Canvas;
using chart::canvas::Face;
using chart::chart::State;
using history::history_store::Entry;
using market::data_source::Source;
using ui::PointerKind;
using workspace::Pane;

// The header above the plot, pane-body points: the title row, then the interval and chart-type
// segments with the range button and the comparison.
constexpr double headerTitleSize = 15, headerDetailSize = 12, headerTitleY = 9, headerGap = 10,
                 headerMargin = 20, segmentY = 34, segmentHeight = 22, segmentGap = 8, rangeButtonWidth = 52,
                 choiceWidth = 86;
// The plot starts this far below the pane body's top: the header and a small gap; below it the
// time axis and a margin.
constexpr double headerHeight = segmentY + segmentHeight + 10,
                 footerHeight = chart::chart::timeAxisHeight + 16;
// The chart options button, and the range button's label.
constexpr double optionsWidth = 26, optionsHeight = 24, rangeLabelSize = 11;
// The options button's dots lie level with the middle of the title row, below the button's middle.
constexpr double optionsDotsDrop = 2;
// A segment row is its labels' widths and this much more.
constexpr double segmentRowPadding = 4, rangeButtonCorner = 4;
// The range button's caret: its gap after the label and how far its middle lies below the button's.
constexpr double rangeCaretGap = 4, rangeCaretDrop = 0.5;
// The segments' label box, and the comparison's, which is a detail size taller.
constexpr double segmentTextHeight = 14, comparisonTextHeight = 15, detailRise = 2, optionsRise = 5;

constexpr std::string_view compareKey = "compare";

const Entry* entryOf(const App& app, std::optional<Handle> handle) {
    if (!handle || !app.history.ready()) return nullptr;
    return app.history.store->entry(*handle);
}

// A new security, range or interval: the chart starts over on the new series.
void startOver(State& state, market::market_types::Timeframe interval) {
    state.bars.reset();
    state.barsRevision = 0;
    state.barCount = 0;
    state.animation = {};
    state.rangeFit.reset();
    state.fitAll = false;
    state.studyCache = {};
    state.smoothedScale = {};
    state.press = {};
    state.reveal = {};
    state.initialFitPending = true;
    state.initialBarCount = chart::chart::symbolChangeBars;
    state.focusTime.reset();
    state.liveUpdate.reset();
    state.pendingTool = chart::chart::DrawTool::none;
    state.firstPoint.reset();
    state.selection.reset();
    state.intervalSeconds = market::market_types::seconds(interval);
}

void readDocument(App& app, const Pane& pane, PaneChart& chart) {
    if (!pane.chart) return;
    if (const base::Result<void> read = chart::chart_document::read(*pane.chart, chart.state); !read)
        app.status.show(read.error());
    if (const json::Value* compare = pane.chart->find(compareKey))
        if (const std::string* text = compare->asString()) chart.comparison = *text;
}

std::optional<std::size_t> securityOf(const App& app, const Pane& pane) {
    const pane_actions::Bound& bound = app.panes.bound;
    if (bound.pane == pane.id && bound.security) return bound.security;
    const std::string_view symbol = pane.symbol;
    if (symbol.empty())
        return app.view.selected < app.registry.count() ? std::optional{app.view.selected} : std::nullopt;
    return app.registry.find(symbol);
}

// Asked once per binding: a series that cannot be had (no venue contract) is not asked for again
// every frame.
void ensureSeries(App& app, std::size_t security, const Binding& binding, std::optional<Handle>& series,
                  bool& failed) {
    if (series || failed) return;
    const base::Result<std::optional<Handle>> handle =
        history_requests::ensure(app, security, binding.range, binding.interval);
    if (!handle) {
        failed = true;
        app.status.show(handle.error());
        return;
    }
    series = *handle;
}

// The "Range" button: its menu offers the range presets, the current one checked.
void rangeButton(App& app, const Pane& pane, double x, double y) {
    const Canvas canvas{app.ui.verticalScale};
    const ui::theme::Palette& palette = app.ui.palette;
    const auto& presets = market::market_types::rangePresets;
    const std::size_t current = std::min<std::size_t>(pane.range, presets.size() - 1);
    canvas.rect(palette.background, x, y, rangeButtonWidth, segmentHeight, rangeButtonCorner);
    canvas.stroke(palette.separator, x, y, rangeButtonWidth, segmentHeight, rangeButtonCorner,
                  ui::metrics::hairline);
    const std::string_view label = presets[current].label;
    const double w = canvas.textWidth(ui::Weight::regular, Face::proportional, label, rangeLabelSize);
    const double left = x + (rangeButtonWidth - w - rangeCaretGap - ui::icons::downCaretWidth) / 2.0;
    canvas.text(ui::Weight::regular, Face::proportional, palette.text, label, left,
                y + (segmentHeight - segmentTextHeight) / 2.0, rangeLabelSize);
    // The caret sits a little below the label's middle, on its lower half.
    const double middle = (y + segmentHeight / 2.0) * canvas.verticalScale();
    ui::icons::downCaret(palette.text, std::round(left + w + rangeCaretGap),
                         std::round(middle - ui::icons::downCaretHeight / 2.0 + rangeCaretDrop));
    ui::draw::button(app.ui, ui::surface::workspace, actions::rangeButton, "Range", ui::style::none,
                     {x, y, rangeButtonWidth, segmentHeight});
    std::vector<context_menus::MenuNode> items;
    items.reserve(presets.size());
    for (std::size_t i = 0; i < presets.size(); ++i)
        items.push_back(context_menus::MenuNode::item(
            std::string{presets[i].label}, actions::range::rangePresets.first + static_cast<ui::ActionId>(i),
            i == current));
    const ui::draw::ControlTarget target =
        ui::draw::controlTarget(app.ui, ui::surface::workspace, actions::rangeButton);
    kesto_control_menu_tree(target.surface, target.action, context_menus::write(items).c_str(), 1);
}

// The interval and chart-type segments, or as choices what of them fits (chart_header), then the
// range button; returns the x after them.
double segmentRows(App& app, const Pane& pane, const State& state, double width) {
    namespace legend = chart::chart_legend;
    const legend::HeaderWidths widths = legend::refreshMeasurements();
    const std::span<const double> intervalWidths{widths.data(), legend::intervalLabels.size()};
    const std::span<const double> typeWidths{widths.data() + legend::intervalLabels.size(),
                                             legend::typeLabels.size()};
    double rows = 2.0 * segmentRowPadding + 2.0 * segmentGap + rangeButtonWidth;
    for (const double w : widths) rows += w;
    const auto interval = static_cast<std::size_t>(pane.interval);
    const auto type = static_cast<std::size_t>(state.chartType);
    const chart_header::Segments shown = chart_header::segmentRow(
        {.segments = rows, .choice = choiceWidth, .range = rangeButtonWidth, .gap = segmentGap}, headerMargin,
        width - headerMargin);
    double x = headerMargin;
    if (shown == chart_header::Segments::none) return x;
    if (shown == chart_header::Segments::rows) {
        x = legend::segments(app.ui, legend::intervalActions, legend::intervalLabels, intervalWidths,
                             interval, x, segmentY, segmentHeight) +
            segmentGap;
        x = legend::segments(app.ui, legend::chartTypeActions, legend::typeLabels, typeWidths, type, x,
                             segmentY, segmentHeight) +
            segmentGap;
    } else if (shown != chart_header::Segments::rangeOnly) {
        ui::draw::choice(app.ui, legend::intervalActions, legend::intervalLabels,
                         static_cast<std::int32_t>(interval), {x, segmentY, choiceWidth, segmentHeight});
        x += choiceWidth + segmentGap;
        if (shown == chart_header::Segments::bothChoices) {
            ui::draw::choice(app.ui, legend::chartTypeActions, legend::typeLabels,
                             static_cast<std::int32_t>(type), {x, segmentY, choiceWidth, segmentHeight});
            x += choiceWidth + segmentGap;
        }
    }
    rangeButton(app, pane, x, segmentY);
    return x + rangeButtonWidth + segmentGap;
}

// The short form of a source's label, for a narrow header.
std::string_view shortSourceLabel(Source source, bool empty) {
    if (!empty && source == Source::sample) return "Sample data";
    if (!empty && source == Source::mixed) return "Mixed";
    return sourceLabel(source, empty);
}

void drawHeader(App& app, const Pane& pane, const PaneChart& chart, const Entry* entry, double width) {
    const Canvas canvas{app.ui.verticalScale};
    const ui::theme::Palette& palette = app.ui.palette;
    const State& state = chart.state;
    const auto measure = [&](ui::Weight weight, double size) {
        return [&canvas, weight, size](std::string_view text) {
            return canvas.textWidth(weight, Face::proportional, text, size);
        };
    };

    const bool empty = !entry || entry->series->empty();
    const Source source = entry ? entry->source : Source::sample;
    const bool sample = !empty && source == Source::sample;
    const std::string full = "Source: " + std::string{sourceLabel(source, empty)};
    const std::array<std::string_view, 3> sources = {full, sourceLabel(source, empty),
                                                     shortSourceLabel(source, empty)};
    const chart_header::TitleRow row =
        chart_header::titleRow({.title = state.securityKey, .name = state.securityName, .sources = sources},
                               headerMargin, width - headerMargin - optionsWidth - headerGap, headerGap,
                               {.title = measure(ui::Weight::semibold, headerTitleSize),
                                .name = measure(ui::Weight::regular, headerDetailSize),
                                .source = measure(ui::Weight::medium, headerDetailSize)});
    canvas.text(ui::Weight::semibold, Face::proportional, palette.text, row.title, headerMargin, headerTitleY,
                headerTitleSize);
    if (!row.name.empty())
        canvas.text(ui::Weight::regular, Face::proportional, palette.secondaryText, row.name, row.nameX,
                    headerTitleY + detailRise, headerDetailSize);
    if (!row.source.empty())
        canvas.text(ui::Weight::medium, Face::proportional, sample ? palette.negative : palette.mutedText,
                    row.source, row.sourceX, headerTitleY + detailRise, headerDetailSize);

    const double after = segmentRows(app, pane, state, width);
    if (chart.comparison.empty()) return;
    const auto detail = measure(ui::Weight::medium, headerDetailSize);
    const std::string comparison =
        chart_header::fitted("vs " + chart.comparison, width - headerMargin - after, detail);
    if (!comparison.empty())
        canvas.text(ui::Weight::medium, Face::proportional, palette.secondaryText, comparison, after,
                    segmentY + (segmentHeight - comparisonTextHeight) / 2.0, headerDetailSize);
}

// The options button at the header's right, marked with three dots, with the chart menu attached.
void chartOptions(App& app, const PaneChart& chart, double x, double y, double height) {
    ui::icons::moreDots(app.ui.palette.secondaryText, x + optionsWidth / 2.0,
                        (y + height / 2.0 + optionsDotsDrop) * app.ui.verticalScale);
    ui::draw::button(app.ui, ui::surface::workspace, chart::chart_menu::ownerIndex, "Chart options",
                     ui::style::none, {x, y, optionsWidth, height});
    const std::optional<std::size_t> security =
        chart.binding ? std::optional{chart.binding->security} : std::nullopt;
    if (!security) return;
    const std::string tree =
        chart::chart_menu::json(chart.state, app.registry.record(*security).securityClass);
    const ui::draw::ControlTarget target =
        ui::draw::controlTarget(app.ui, ui::surface::workspace, chart::chart_menu::ownerIndex);
    kesto_control_menu_tree(target.surface, target.action, tree.c_str(), 1);
}

} // namespace

std::string_view sourceLabel(Source source, bool empty) {
    if (empty) return "none yet";
    switch (source) {
    case Source::hyperliquid:
        return "Hyperliquid";
    case Source::derive:
        return "Derive";
    case Source::sample:
        return "Sample data, not market prices";
    case Source::mixed:
        return "Mixed sources";
    }
    return "none yet";
}

PaneChart* find(App& app, PaneId pane) {
    const auto found = app.charts.panes.find(pane);
    return found == app.charts.panes.end() ? nullptr : found->second.get();
}

PaneChart* boundChart(App& app) {
    const std::optional<PaneId> bound = app.panes.bound.pane;
    const Pane* pane = bound ? pane_actions::paneForId(app, *bound) : nullptr;
    return pane ? bind(app, *pane) : nullptr;
}

PaneChart* bind(App& app, const Pane& pane) {
    if (pane.kind != workspace::PaneKind::chart) return nullptr;
    std::unique_ptr<PaneChart>& slot = app.charts.panes[pane.id];
    if (!slot) {
        slot = std::make_unique<PaneChart>();
        readDocument(app, pane, *slot);
    }
    PaneChart& chart = *slot;
    const std::optional<std::size_t> security = securityOf(app, pane);
    if (!security) return &chart;
    const Binding binding{*security, pane.range, pane.interval};
    if (chart.binding != binding) {
        startOver(chart.state, pane.interval);
        chart.binding = binding;
        chart.series.reset();
        chart.comparisonSeries.reset();
        chart.seriesFailed = chart.comparisonFailed = false;
    }
    ensureSeries(app, *security, binding, chart.series, chart.seriesFailed);
    if (!chart.comparison.empty()) {
        if (const std::optional<std::size_t> other = app.registry.find(chart.comparison))
            ensureSeries(app, *other, binding, chart.comparisonSeries, chart.comparisonFailed);
    }
    const market::securities::Symbol& record = app.registry.record(*security);
    chart.state.securityKey = record.key;
    chart.state.securityName = record.name;
    congress_markers::bind(app, *security, chart.state);
    return &chart;
}

void draw(App& app, const Pane& pane, double width, double height) {
    PaneChart* chart = bind(app, pane);
    if (!chart) return;
    State& state = chart->state;
    const Entry* entry = entryOf(app, chart->series);
    const Entry* comparison = entryOf(app, chart->comparisonSeries);
    const std::shared_ptr<const history::series::Series> series = entry ? entry->bars() : nullptr;

    state.frameClock = app.clock.mediaSeconds();
    state.reduceMotion = kesto_reduce_motion() != 0;
    state.needsFrame = false;
    // The last price is the security's streamed quote while there is one; a quote the stream no
    // longer keeps live is drawn in the neutral colour.
    state.livePrice.reset();
    state.neutralLastPrice = false;
    if (chart->binding)
        if (const market::security_slots::SecuritySlot* slot = app.securitySlots.at(chart->binding->security);
            slot && slot->streamed && slot->streamedPrice && std::isfinite(*slot->streamedPrice)) {
            state.livePrice = slot->streamedPrice;
            state.neutralLastPrice = !slot->live;
        }
    state.legendReservedWidth = 0;
    state.comparisonSymbol = comparison ? chart->comparison : std::string{};
    state.comparisonBars = comparison ? comparison->bars() : nullptr;
    if (!series || series->empty()) {
        state.emptyMessage =
            chart::chart::chartEmptyMessage(historyStatus(*chart, entry), app.session.offline);
    } else {
        state.emptyMessage.clear();
        state.bindInitialBars(series, !entry->pending);
    }

    state.topInset = headerHeight;
    state.bottomInset = footerHeight;
    drawHeader(app, pane, *chart, entry, width);
    // The options button goes only when the pane is narrower than the button itself.
    if (const double x = width - headerMargin - optionsWidth; x >= 0)
        chartOptions(app, *chart, x, headerTitleY - optionsRise, optionsHeight);
    market::orderflow::FlowView flow;
    panes::chart_flow::prepare(app, pane, state, flow);
    chart::chart_draw::draw(app.ui, state, series, width, height);
    state.flowView = nullptr;
    if (state.needsFrame) kesto_redraw_after(frameRedrawMilliseconds);
}

void pointer(App& app, const Pane& pane, std::int32_t surface, PointerKind kind, double x, double y,
             double dx, double dy) {
    PaneChart* chart = bind(app, pane);
    if (!chart) return;
    chart->state.pointer(kind, x, y, dx, dy);
    panes::chart_flow::flowPointer(app, pane, chart->state, kind);
    kesto_set_cursor(surface, static_cast<std::int32_t>(chart->state.cursorAt(x, y)));
    history_requests::requestOlderFor(app, pane.id);
    kesto_redraw();
}

void panBars(App& app, std::int32_t bars) {
    // A value typed into a native field is taken before the chart moves.
    text_input::commitInputs(app);
    const workspace::Workspace* ws = pane_actions::current(app);
    const Pane* focused = ws ? ws->focusedPane() : nullptr;
    if (!focused) return;
    PaneChart* chart = bind(app, *focused);
    if (!chart) return;
    chart->state.pan(static_cast<double>(bars));
    history_requests::requestOlderFor(app, focused->id);
    history_requests::pumpHistory(app);
    kesto_redraw();
}

base::Result<void> requestHistory(App& app, PaneId id) {
    const Pane* pane = pane_actions::paneForId(app, id);
    PaneChart* chart = pane ? bind(app, *pane) : nullptr;
    if (!chart) return base::fail(base::Error::UnknownPane);
    for (const std::optional<Handle>& series : {chart->series, chart->comparisonSeries})
        if (series) TRY(history_requests::refresh(app, *series));
    history_requests::pumpHistory(app);
    return {};
}

base::Result<void> setComparison(App& app, PaneId id, std::string_view symbol) {
    const std::string_view text = base::ascii::trim(symbol);
    Pane* pane = pane_actions::paneForId(app, id);
    if (!pane || pane->kind != workspace::PaneKind::chart) return base::fail(base::Error::UnknownPane);
    PaneChart* chart = bind(app, *pane);
    if (!chart) return base::fail(base::Error::UnknownPane);
    if (text.empty() || text == noComparison) {
        chart->comparison.clear();
        chart->comparisonSeries.reset();
        chart->comparisonFailed = false;
        return {};
    }
    if (!workspace::plainText(text, history::history_store::maxKeyBytes))
        return base::fail(base::Error::InvalidSymbol);
    const std::optional<std::size_t> other = app.registry.find(text);
    if (!other) return base::fail(base::Error::UnknownSecurity);
    chart->comparison = app.registry.record(*other).key;
    chart->comparisonSeries.reset();
    chart->comparisonFailed = false;
    bind(app, *pane);
    history_requests::pumpHistory(app);
    return {};
}

chart::chart::HistoryStatus historyStatus(const PaneChart& chart, const Entry* entry) {
    return {.loading = entry ? entry->pending : !chart.seriesFailed,
            .failed = entry && entry->failed,
            .reason = entry && entry->failed ? std::optional{entry->failReason} : std::nullopt};
}

std::int32_t menuOwner(const App& app) {
    if (!app.charts.contextChart) return 0;
    return ui::draw::paneAction(*app.charts.contextChart, chart::chart_menu::ownerIndex);
}

const char* menuJson(App& app) {
    PaneChart* chart = boundChart(app);
    if (!chart || !chart->binding) return nullptr;
    app.charts.menuText =
        chart::chart_menu::json(chart->state, app.registry.record(chart->binding->security).securityClass);
    return app.charts.menuText.c_str();
}

std::uint64_t menuFingerprint(App& app, std::int32_t owner) {
    if (owner < ui::firstPaneAction || ui::localIndex(owner) != chart::chart_menu::ownerIndex) return 0;
    const PaneId id = static_cast<PaneId>((owner - ui::firstPaneAction) / ui::paneActionSpan);
    const workspace::Workspace* ws = pane_actions::current(app);
    const Pane* pane = ws ? ws->pane(id) : nullptr;
    if (!pane || pane->kind != workspace::PaneKind::chart) return 0;
    const std::optional<std::size_t> security = app.registry.find(pane->symbol);
    if (!security) return 0;
    const PaneChart* chart = find(app, pane->id);
    if (!chart) return 0;
    const std::string tree =
        chart::chart_menu::json(chart->state, app.registry.record(*security).securityClass);
    return chart::chart_menu::fingerprint(pane->id, pane->symbol, tree);
}

std::optional<chart::chart_menu::ChartMenuResult> menuAction(App& app, std::int32_t id) {
    PaneChart* chart = boundChart(app);
    if (!chart || !chart->binding) return std::nullopt;
    chart::chart_menu::ChartMenuResult outcome =
        chart::chart_menu::action(chart->state, app.registry.record(chart->binding->security), id);
    if (!outcome.handled) return std::nullopt;
    if (outcome.error != base::Error::none) app.status.show(outcome.error);
    kesto_redraw();
    return outcome;
}

base::Result<void> requestSelected(App& app) {
    pane_actions::syncFocused(app);
    const std::optional<PaneId> bound = app.panes.bound.pane;
    const Pane* pane = bound ? pane_actions::paneForId(app, *bound) : nullptr;
    if (!pane || pane->kind != workspace::PaneKind::chart) {
        const std::optional<Handle> handle =
            TRY(history_requests::ensure(app, app.view.selected, app.view.range, app.view.interval));
        if (handle) TRY(history_requests::refresh(app, *handle));
        history_requests::pumpHistory(app);
        return {};
    }
    TRY(requestHistory(app, pane->id));
    // The reply may have arrived inside the request, and a cached series is shown at once.
    PaneChart* chart = find(app, pane->id);
    if (!chart) return {};
    const Entry* entry = entryOf(app, chart->series);
    chart->state.animation = {};
    chart->state.fitRangeNow(entry ? entry->series->view() : std::span<const market::market_types::Bar>{},
                             pane->range);
    return {};
}

void seriesChanged(App& app, const history::history_store::Change& change) {
    for (auto& [id, chart] : app.charts.panes) {
        if (chart->series != change.handle || !chart->state.bars) continue;
        chart->state.seriesChanged(change.before, change.series);
    }
}

void syncDocuments(App& app) {
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) {
        app.charts.panes.clear();
        return;
    }
    std::erase_if(app.charts.panes, [&](const auto& item) { return ws->pane(item.first) == nullptr; });
    for (auto& [id, chart] : app.charts.panes) {
        Pane* pane = ws->pane(id);
        json::Writer writer;
        writer.beginObject();
        chart::chart_document::writeMembers(writer, chart->state);
        if (!chart->comparison.empty()) {
            writer.member(compareKey, chart->comparison);
        }
        writer.endObject();
        base::Result<json::Value> written = json::parse(writer.text());
        if (!written) {
            app.status.show(written.error());
            continue;
        }
        // Members the chart does not know are kept as they were read.
        if (pane->chart && pane->chart->asObject())
            for (const auto& [key, value] : pane->chart->asObject()->members())
                if (key != compareKey && !written->find(key)) written->asObject()->add(key, value);
        pane->chart = std::move(*written);
    }
}

} // namespace app::chart_pane
