// The body of a heatmap, radar or funding pane: the header with its status line and buttons, the
// row of choices, the query field, the radar's limits editor, and the scrolled list of cells or
// event rows, each with a native button that opens or inspects its contract.
#include "app/charts/flow_cursor.hpp"
#include "app/markets/live_markets.hpp"
#include "app/shell/app.hpp"
#include "base/clock_text.hpp"
#include "base/clock_units.hpp"
#include "base/percent.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "ui/frame.hpp"
#include "ui/painter.hpp"
#include "ui/text_fit.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace app::panes::live_markets {
namespace {

using action_range::LiveMarkets;
using ui::Color32;
using ui::Font;
using ui::Rect;
using ui::Weight;
using workspace::PaneKind;

constexpr std::array<std::string_view, 4> metricLabels = {"Price change", "24h volume ($)",
                                                          "Open interest (base)", "Funding / hour (%)"};
constexpr std::array<std::string_view, 3> windowLabels = {"1 minute", "5 minutes", "24 hours"};
constexpr std::array<std::string_view, 5> filterLabels = {"All activity", "Large trades", "Volume bursts",
                                                          "Wide spreads", "Depth drops"};
constexpr std::array<std::string_view, 4> thresholdLabels = {"Trade value ($)", "10s volume ($,3\u00D7prior)",
                                                             "Spread (bps)", "Depth drop (%)"};
constexpr std::array<std::string_view, 4> kindLabels = {"Large execution", "10s volume burst",
                                                        "Spread widened", "Top20 depth dropped"};

// The pane's margin, left and right, and the gap between cells and between fields.
constexpr double margin = 12;
constexpr double cellGap = 8;

// Header: the title, the status line under it and the buttons at the right.
constexpr double titleTop = 13;
constexpr double titleSize = 13;
constexpr double narrowTitleSize = 11;
constexpr double narrowTitleWidth = 300;
// Room the title leaves at its right for the buttons: "Live" and "Pause", "Pause" alone, or none.
constexpr double titleReserveWithLive = 172;
constexpr double titleReserveWithPause = 100;
constexpr double titleReserveBare = 24;
constexpr double pauseShownWidth = 170;
constexpr double liveShownWidth = 360;
constexpr double buttonsShownHeight = 38;
constexpr double statusClipTop = 28;
constexpr double statusClipHeight = 16;
constexpr double statusTop = 31;
constexpr double statusSize = 9;
constexpr double statusReserveWithPause = 92;
constexpr double statusReserveBare = 24;
constexpr double longStatusWidth = 320;
constexpr double headerButtonTop = 9;
constexpr double liveButtonRight = 146;
constexpr double liveButtonWidth = 62;
constexpr double pauseButtonRight = 76;
constexpr double pauseButtonWidth = 64;

// A button drawn here: its face, the label's inset and its clip inside the face.
constexpr double buttonHeight = 26;
constexpr double buttonLabelInset = 7;
constexpr double buttonLabelTop = 7;
constexpr double buttonClipTop = 2;
constexpr double buttonClipHeight = 23;
constexpr double buttonLabelSize = 10;

// The row of choices and the query field under it.
constexpr double controlsShownHeight = 80;
constexpr double controlsShownWidth = 150;
constexpr double controlsTop = 48;
// The first choice takes this share of the row, but never less than its least width.
constexpr double firstChoiceShare = 0.58;
constexpr double firstChoiceMinWidth = 58;
constexpr double secondChoiceMinWidth = 42;
// The row's two margins and the gap between its choices.
constexpr double controlsChrome = 2 * margin + cellGap;
constexpr double fundingCaptionWidth = 260;
constexpr double fundingCaptionTop = 56;
constexpr double fundingCaptionSize = 10;
constexpr double windowChoiceRight = 111;
constexpr double windowChoiceWidth = 99;
constexpr double queryShownHeight = 114;
constexpr double queryTop = 81;
constexpr double queryMinWidth = 50;

// The radar's limits editor: a caption over a field for each threshold.
constexpr std::size_t thresholdCount = thresholdLabels.size();
constexpr double limitsTop = 118;
constexpr double limitsRowHeight = 48;
constexpr double limitsRowShownHeight = 44;
constexpr double limitCaptionSize = 9;
constexpr double limitFieldTop = 15;
constexpr int wideColumns = 4;
constexpr int mediumColumns = 2;
constexpr double wideColumnsWidth = 500;
constexpr double mediumColumnsWidth = 280;

// Where the list starts: under the header alone, under the choices, or under the query field.
constexpr double bareListTop = 56;
constexpr double shortListTop = 82;
constexpr double listTop = 126;
// The list is drawn once it has room for this much beyond its top.
constexpr double listMinHeight = 12;
constexpr double listMinWidth = 150;
constexpr double emptyTop = 12;
constexpr double emptySize = 11;
constexpr double emptyNoteTop = 33;
constexpr double emptyNoteSize = 9;
constexpr double scrollbarRight = 8;
constexpr double scrollbarWidth = 7;

// A radar event row: its face, the contract and kind over the time and value.
constexpr double radarRowHeight = 58;
constexpr double radarFaceHeight = 51;
constexpr double radarFaceRadius = 4;
constexpr double radarTextInset = 20;
constexpr double radarTitleTop = 9;
constexpr double radarTitleSize = 11;
constexpr double radarValueTop = 30;
constexpr double radarValueSize = 10;
constexpr int dollarDigits = 0;
constexpr int bpsDigits = 2;
constexpr int percentDigits = 2;

// A heatmap or funding cell: its pitch, the face short of it, the key, the value and the mark.
constexpr double heatCellWidth = 172;
constexpr int maxHeatColumns = 8;
constexpr double heatGridInset = 16;
constexpr double heatCellHeight = 100;
constexpr double fundingCellHeight = 90;
constexpr double cellFaceGap = 8;
constexpr double cellRadius = 6;
constexpr double cellInset = 10;
constexpr double keyTop = 10;
constexpr double keySize = 11;
constexpr double keyReserve = 50;
constexpr double valueTop = 33;
constexpr double valueSize = 17;
constexpr double markTop = 62;
constexpr double markSize = 9;
constexpr int markDigits = 4;
constexpr int openInterestDigits = 2;
// A heat cell's colour: the sign's, at an alpha that grows with the value to a cap, over a floor.
constexpr double changeFullScale = 20;
constexpr double volumeFullScale = 1000000;
constexpr double heatAlphaCap = 0.32;
constexpr double heatAlphaFloor = 0.12;

// A funding cell's lines and, when wide, its two sparklines with their captions.
constexpr double fundingLineTop = 29;
constexpr double openInterestLineTop = 45;
constexpr double fundingLineSize = 10;
constexpr double coverageTop = 63;
constexpr double coverageSize = 8;
constexpr double sparkShownWidth = 480;
constexpr double sparkShare = 0.2;
constexpr double sparkMaxWidth = 130;
constexpr double sparkGap = 20;
constexpr double sparkRightInset = 10;
constexpr double fundingSparkInset = sparkRightInset + sparkGap;
constexpr double sparkCaptionTop = 10;
constexpr double sparkCaptionSize = 8;
constexpr double sparkTop = 28;
constexpr double sparkHeight = 40;
constexpr double sparkWidth = 1;
// A line needs two points.
constexpr std::size_t sparkMinSamples = 2;
// Below this share of its top the range of a sparkline is taken as flat, and never below the floor.
constexpr double sparkFlatShare = 1e-5;
constexpr double sparkFlatRange = 1e-12;
using base::percent;
using namespace base::clock_units;

constexpr std::uint64_t fiveMinutesMs = 5 * msPerMinute;
constexpr std::size_t shortestCapacity = 64;

void tip(App& app, ui::ActionId action, std::string_view text) {
    const ui::draw::ControlTarget target = ui::draw::controlTarget(app.ui, ui::surface::workspace, action);
    const std::string owned{text};
    kesto_control_tip(target.surface, target.action, owned.c_str());
}

void button(App& app, const ui::Painter& pen, ui::ActionId action, double x, double y, double width,
            std::string_view label, bool selected) {
    const Rect face{x, y, width, buttonHeight};
    const double offset = ui::draw::buttonFace(
        app.ui, action, selected ? ui::draw::ButtonState::selected : ui::draw::ButtonState::normal, face);
    pen.clip({x + buttonLabelInset, y + buttonClipTop, std::max(width - 2.0 * buttonLabelInset, 1.0),
              buttonClipHeight});
    pen.text(Font::sans, Weight::regular, selected ? app.ui.palette.accent : app.ui.palette.text, label,
             x + buttonLabelInset, y + buttonLabelTop + offset, buttonLabelSize);
    pen.unclip();
    ui::draw::button(app.ui, ui::surface::workspace, action, label,
                     selected ? ui::style::selected : ui::style::none, face);
}

std::string valueText(std::optional<double> value, Metric metric) {
    if (!value || !std::isfinite(*value)) return "\u2014";
    switch (metric) {
    case Metric::volume:
        return ui::text_fit::number(value, dollarDigits);
    case Metric::open_interest:
        return ui::text_fit::number(value, openInterestDigits);
    case Metric::change:
    case Metric::funding:
        break;
    }
    return fmt::format("{:.4f}%", *value);
}

std::string shortest(double value) {
    std::array<char, shortestCapacity> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return error == std::errc{} ? std::string(buffer.data(), end) : std::string{};
}

void spark(const ui::Painter& pen, const ui::theme::Palette& palette, const Row& row, bool funding, double x,
           double y, double width, Window window) {
    if (row.samples.size() < sparkMinSamples || !(width > 0)) return;
    const std::uint64_t span = window == Window::m1   ? msPerMinute
                               : window == Window::m5 ? fiveMinutesMs
                                                      : msPerDay;
    const std::uint64_t last = row.samples.back().sample.time;
    const std::uint64_t cutoff = last > span ? last - span : 0;
    const auto valueOf = [&](const Sample& s) { return funding ? s.sample.funding : s.sample.openInterest; };
    std::optional<double> low;
    std::optional<double> high;
    for (const Sample& s : row.samples) {
        const std::optional<double> v = valueOf(s);
        if (s.sample.time < cutoff || !v) continue;
        low = low ? std::min(*low, *v) : *v;
        high = high ? std::max(*high, *v) : *v;
    }
    if (!low) return;
    const std::uint64_t start = std::max(cutoff, row.samples.front().sample.time);
    const double duration = static_cast<double>(std::max<std::uint64_t>(last - start, 1));
    const double range = std::max(std::fabs(*high) * sparkFlatShare, std::max(*high - *low, sparkFlatRange));
    const Color32 color = funding ? palette.accent : palette.positive;
    std::optional<std::pair<double, double>> previous;
    for (const Sample& s : row.samples) {
        if (s.sample.time < start) continue;
        const std::optional<double> v = valueOf(s);
        if (!v) {
            previous.reset();
            continue;
        }
        const std::pair<double, double> point{x + width * static_cast<double>(s.sample.time - start) /
                                                      duration,
                                              (y + sparkHeight) - sparkHeight * (*v - *low) / range};
        if (previous && !s.gapBeforeSample)
            pen.line(color, previous->first, previous->second, point.first, point.second, sparkWidth);
        previous = point;
    }
}

const workspace::Pane* drawnPane(App& app) {
    const std::optional<PaneId> bound = app.panes.bound.pane;
    if (!bound) return nullptr;
    if (*bound == workspace::settingsPaneId && !app.settingsWindow.open) return nullptr;
    return pane_actions::paneForId(app, *bound);
}

} // namespace

void draw(App& app, const Pane& requested, double width, double height) {
    if (!(width > 0) || !(height > 0)) return;
    const Pane* bound = drawnPane(app);
    if (!bound || bound->id != requested.id) return;
    Pane& pane = *pane_actions::paneForId(app, bound->id);
    registerSymbol(app, pane);
    const Source source = sourceOf(app);
    State& state = stateOf(app.liveMarkets, source, pane.id);
    const Settings settings = settingsOf(pane);
    if (settings.paused && !state.captured)
        if (const base::Result<void> taken = capture(state, source, pane); !taken)
            app.status.show(taken.error());
    state.targets.clear();

    const ui::Painter pen{app.ui};
    const ui::theme::Palette& palette = app.ui.palette;
    const bool radar = pane.kind == PaneKind::radar;
    const bool funding = pane.kind == PaneKind::funding;

    // Header.
    const std::string_view title = radar ? "Activity radar" : funding ? "Funding / OI" : "Market heatmap";
    // A radar inspecting a recorded moment shows its "Live" button beside the pause button.
    const bool liveShown = radar && width >= liveShownWidth && flow_cursor::current(app, pane).has_value();
    const double reserve = liveShown                  ? titleReserveWithLive
                           : width >= pauseShownWidth ? titleReserveWithPause
                                                      : titleReserveBare;
    ui::text_fit::fittedMono(app.ui, Weight::medium, palette.text, title, margin, titleTop,
                             std::max(width - reserve, 1.0),
                             width < narrowTitleWidth ? narrowTitleSize : titleSize);
    const bool connected = source.connected();
    const bool pauseShown = width >= pauseShownWidth && height >= buttonsShownHeight;
    // The status line stops short of the pause button, which reaches down beside it.
    const double statusWidth =
        std::max(width - (pauseShown ? statusReserveWithPause : statusReserveBare), 1.0);
    pen.clip({margin, statusClipTop, statusWidth, statusClipHeight});
    if (source.offline) {
        ui::text_fit::fittedMono(app.ui, Weight::regular, palette.secondaryText, offlineNoLiveData, margin,
                                 statusTop, statusWidth, statusSize);
    } else if (width < longStatusWidth) {
        pen.text(Font::sans, Weight::regular, palette.secondaryText,
                 source.liveNetwork ? "Live public data" : "Testnet public data", margin, statusTop,
                 statusSize);
    } else {
        const std::string status = std::string{"Hyperliquid \u00B7 "} +
                                   (source.liveNetwork ? "live" : "testnet") + " public data \u00B7 " +
                                   (connected ? "streaming" : "disconnected");
        // Just above the short form's width the long one would run under the pause button.
        ui::text_fit::fittedMono(app.ui, Weight::regular, palette.secondaryText, status, margin, statusTop,
                                 statusWidth, statusSize);
    }
    pen.unclip();
    // A radar inspecting a recorded moment offers the way back to live.
    if (liveShown && height >= buttonsShownHeight) {
        button(app, pen, action_range::id(LiveMarkets::live), width - liveButtonRight, headerButtonTop,
               liveButtonWidth, "Live", false);
        tip(app, action_range::id(LiveMarkets::live),
            "Clear the recorded cursor for this pane and its link group.");
    }
    if (pauseShown)
        button(app, pen, action_range::id(LiveMarkets::pause), width - pauseButtonRight, headerButtonTop,
               pauseButtonWidth, settings.paused ? "Resume" : "Pause", settings.paused);

    // Controls row.
    const bool controls = height >= controlsShownHeight && width >= controlsShownWidth;
    if (controls) {
        const double w = std::max((width - controlsChrome) * firstChoiceShare, firstChoiceMinWidth);
        const Rect first{margin, controlsTop, w, buttonHeight};
        const Rect second{w + (margin + cellGap), controlsTop,
                          std::max(width - w - controlsChrome, secondChoiceMinWidth), buttonHeight};
        if (radar) {
            ui::draw::choice(app.ui, action_range::id(LiveMarkets::filter), filterLabels,
                             static_cast<std::int32_t>(settings.event_filter), first);
            button(app, pen, action_range::id(LiveMarkets::limits), second.x, second.y, second.w,
                   state.limitsShown ? "Hide limits" : "Limits\u2026", state.limitsShown);
        } else if (funding) {
            if (width >= fundingCaptionWidth)
                pen.text(Font::sans, Weight::regular, palette.secondaryText, "Funding + OI", margin,
                         fundingCaptionTop, fundingCaptionSize);
            ui::draw::choice(
                app.ui, action_range::id(LiveMarkets::window), windowLabels,
                static_cast<std::int32_t>(settings.window),
                {std::max(width - windowChoiceRight, margin), controlsTop, windowChoiceWidth, buttonHeight});
        } else {
            ui::draw::choice(app.ui, action_range::id(LiveMarkets::metric), metricLabels,
                             static_cast<std::int32_t>(settings.metric), first);
            ui::draw::choice(app.ui, action_range::id(LiveMarkets::window), windowLabels,
                             static_cast<std::int32_t>(settings.window), second);
        }
        tip(app, action_range::id(LiveMarkets::pause),
            "Freeze this pane while the public feed keeps recording.");
    }
    if (height >= queryShownHeight)
        ui::draw::input(app.ui, ui::surface::workspace, action_range::id(LiveMarkets::query), pane.query,
                        "Filter watched contracts\u2026",
                        {margin, queryTop, std::max(width - 2.0 * margin, queryMinWidth), buttonHeight});

    const int columns = width >= wideColumnsWidth     ? wideColumns
                        : width >= mediumColumnsWidth ? mediumColumns
                                                      : 1;
    const bool limits = radar && state.limitsShown && height >= queryShownHeight;
    if (limits) {
        const double fw = (width - 2.0 * margin - cellGap * (columns - 1)) / columns;
        const std::array<double, thresholdCount> values = {settings.large_trade_usd,
                                                           settings.volume_burst_usd, settings.spread_bps,
                                                           settings.depth_drop_percent};
        for (std::size_t i = 0; i < thresholdCount; ++i) {
            const auto index = static_cast<int>(i);
            const int column = index % columns;
            const int row = index / columns;
            const double x = margin + column * (fw + cellGap);
            const double y = limitsTop + limitsRowHeight * row;
            if (y + limitsRowShownHeight > height) continue;
            pen.text(Font::sans, Weight::regular, palette.secondaryText, thresholdLabels[i], x, y,
                     limitCaptionSize);
            ui::draw::input(app.ui, ui::surface::workspace, action_range::id(LiveMarkets::largeTrade) + index,
                            shortest(values[i]), thresholdLabels[i],
                            {x, y + limitFieldTop, fw, buttonHeight});
        }
    }

    const double top =
        !controls                   ? bareListTop
        : height < queryShownHeight ? shortListTop
        : limits ? listTop + limitsRowHeight * std::ceil(static_cast<double>(thresholdCount) / columns)
                 : listTop;
    if (!(height > top + listMinHeight) || width < listMinWidth) return;
    const double visible = height - top;
    pen.clip({0, top, width, visible});

    if (radar) {
        const std::vector<EventRow> events = eventsFor(app.liveMarkets, source, pane);
        if (events.empty()) {
            pen.text(Font::sans, Weight::regular, palette.secondaryText,
                     connected        ? "Waiting for activity above your limits\u2026"
                     : source.offline ? offlineNoLiveData
                                      : "Connecting to the public feed\u2026",
                     margin, top + emptyTop, emptySize);
            pen.text(Font::sans, Weight::regular, palette.secondaryText,
                     "Recorded executions and full top20 book comparisons only.", margin, top + emptyNoteTop,
                     emptyNoteSize);
        }
        const double maxScroll = std::max(static_cast<double>(events.size()) * radarRowHeight - visible, 0.0);
        const double scroll = std::clamp(static_cast<double>(app.panes.bound.listOffset), 0.0, maxScroll);
        app.panes.bound.listOffset = static_cast<std::uint64_t>(scroll);
        for (std::size_t i = 0; i < events.size(); ++i) {
            const double y = top + radarRowHeight * static_cast<double>(i) - scroll;
            if (y + radarRowHeight < top || y > height) continue;
            const EventRow& row = events[i];
            const Rect face{margin, y, width - 2.0 * margin, radarFaceHeight};
            pen.fill(palette.subtleFill, face, radarFaceRadius);
            pen.text(Font::mono, Weight::medium, palette.text,
                     row.contract + " \u00B7 " +
                         std::string{kindLabels[static_cast<std::size_t>(row.event.kind)]},
                     radarTextInset, y + radarTitleTop, radarTitleSize);
            const Color32 side = !row.event.hasSide ? palette.accent
                                 : row.event.sell   ? palette.negative
                                                    : palette.positive;
            std::string value;
            switch (row.event.kind) {
            case EventKind::large_trade:
            case EventKind::volume_burst:
                value = "$" + ui::text_fit::number(row.event.value, dollarDigits) + " executed";
                break;
            case EventKind::wide_spread:
                value = ui::text_fit::number(row.event.value, bpsDigits) + " bps";
                break;
            case EventKind::depth_drop:
                value = ui::text_fit::number(row.event.value, percentDigits) + "%";
                break;
            }
            pen.text(Font::mono, Weight::regular, side,
                     base::clock_text::timeOfDay(row.event.time) + " UTC \u00B7 " + value, radarTextInset,
                     y + radarValueTop, radarValueSize);
            if (y >= top && y + radarFaceHeight <= height && state.targets.size() < maxTargets) {
                const auto k = static_cast<ui::ActionId>(state.targets.size());
                state.targets.push_back({row.security, row.contract, row.live, row.event});
                const std::string label =
                    fmt::format("Inspect {} trades \u00B7 {:x}", row.contract, row.event.id);
                ui::draw::button(app.ui, ui::surface::workspace,
                                 action_range::id(LiveMarkets::firstTarget) + k, label, ui::style::none,
                                 face);
                tip(app, action_range::id(LiveMarkets::firstTarget) + k, label);
            }
        }
        pen.unclip();
        ui::draw::scrollbar(app.ui, ui::ScrollbarKind::cryptoTicket, ui::Axis::vertical, palette.mutedText,
                            {width - scrollbarRight, top, scrollbarWidth, visible}, scroll, maxScroll,
                            visible);
        return;
    }

    const std::vector<Row> rows = rowsFor(app.liveMarkets, source, pane);
    if (rows.empty())
        pen.text(Font::sans, Weight::regular, palette.secondaryText,
                 "No watched contracts match this filter.", margin, top + emptyTop, emptySize);
    const int c = funding ? 1
                          : std::clamp(static_cast<int>(std::floor((width - heatGridInset) / heatCellWidth)),
                                       1, maxHeatColumns);
    const double h = funding ? fundingCellHeight : heatCellHeight;
    const double lines = std::ceil(static_cast<double>(rows.size()) / c);
    const double maxScroll = std::max(lines * h - visible, 0.0);
    const double scroll = std::clamp(static_cast<double>(app.panes.bound.listOffset), 0.0, maxScroll);
    app.panes.bound.listOffset = static_cast<std::uint64_t>(scroll);
    const double cw = (width - 2.0 * margin - cellGap * (c - 1)) / c;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const double x = margin + static_cast<double>(i % static_cast<std::size_t>(c)) * (cw + cellGap);
        const std::size_t gridRow = i / static_cast<std::size_t>(c);
        const double y = top + static_cast<double>(gridRow) * h - scroll;
        if (y + h < top || y > height) continue;
        const std::optional<double> v = metricValue(row, settings);
        const Color32 sign = !v ? palette.secondaryText : *v >= 0 ? palette.positive : palette.negative;
        Color32 background = palette.subtleFill;
        if (!funding && row.fresh && v) {
            const double s = settings.metric == Metric::change ? changeFullScale : volumeFullScale;
            background = ui::fade(sign, std::min(std::fabs(*v) / s, heatAlphaCap) + heatAlphaFloor);
        }
        const Rect face{x, y, cw, h - cellFaceGap};
        pen.fill(background, face, cellRadius);
        const std::string_view key = app.registry.record(row.security).key;
        ui::text_fit::fittedMono(app.ui, Weight::medium, palette.text, key, x + cellInset, y + keyTop,
                                 std::max(cw - keyReserve, 1.0), keySize);
        const std::string state_text = settings.paused  ? "paused"
                                       : row.fresh      ? "streaming"
                                       : source.offline ? "offline"
                                                        : "waiting / stale";
        if (!funding) {
            ui::text_fit::fittedMono(app.ui, Weight::medium, row.fresh ? sign : palette.secondaryText,
                                     valueText(v, settings.metric), x + cellInset, y + valueTop,
                                     std::max(cw - 2.0 * cellInset, 1.0), valueSize);
            pen.text(Font::mono, Weight::regular, palette.secondaryText,
                     ui::text_fit::number(row.mark, markDigits) + " \u00B7 " + state_text, x + cellInset,
                     y + markTop, markSize);
        } else {
            const double sw = std::min(cw * sparkShare, sparkMaxWidth);
            const bool sparks = width >= sparkShownWidth;
            const double tw =
                sparks ? std::max(cw - 2.0 * sw - keyReserve, 1.0) : std::max(cw - 2.0 * cellInset, 1.0);
            const std::optional<double> rate =
                row.funding ? std::optional{*row.funding * percent} : std::nullopt;
            ui::text_fit::fittedMono(app.ui, Weight::regular, palette.text,
                                     "Funding " + valueText(rate, Metric::funding) + "/h", x + cellInset,
                                     y + fundingLineTop, tw, fundingLineSize);
            ui::text_fit::fittedMono(app.ui, Weight::regular, palette.text,
                                     "OI " + ui::text_fit::number(row.openInterest, openInterestDigits) +
                                         " base",
                                     x + cellInset, y + openInterestLineTop, tw, fundingLineSize);
            const std::string coverage = std::to_string(row.retainedSamples) + " observations \u00B7 " +
                                         std::to_string(row.gapCount) + " gaps \u00B7 " +
                                         (settings.paused ? "paused"
                                          : row.fresh     ? "streaming"
                                                          : "stale");
            ui::text_fit::fittedMono(app.ui, Weight::regular, palette.secondaryText, coverage, x + cellInset,
                                     y + coverageTop, tw, coverageSize);
            if (sparks) {
                // Two sparklines at the cell's right, funding first, each under its caption.
                const double fundingX = x + cw - 2.0 * sw - fundingSparkInset;
                const double interestX = x + cw - sw - sparkRightInset;
                pen.text(Font::sans, Weight::regular, palette.secondaryText, "Funding \u00B7 this session",
                         fundingX, y + sparkCaptionTop, sparkCaptionSize);
                pen.text(Font::sans, Weight::regular, palette.secondaryText, "Open interest \u00B7 base",
                         interestX, y + sparkCaptionTop, sparkCaptionSize);
                spark(pen, palette, row, true, fundingX, y + sparkTop, sw, settings.window);
                spark(pen, palette, row, false, interestX, y + sparkTop, sw, settings.window);
            }
        }
        if (y >= top && y + h - cellFaceGap <= height && state.targets.size() < maxTargets) {
            const auto k = static_cast<ui::ActionId>(state.targets.size());
            state.targets.push_back({row.security, row.contract, row.live, std::nullopt});
            const std::string label = "Open " + row.contract + " chart";
            ui::draw::button(app.ui, ui::surface::workspace, action_range::id(LiveMarkets::firstTarget) + k,
                             label, ui::style::none, face);
            tip(app, action_range::id(LiveMarkets::firstTarget) + k, label);
        }
    }
    pen.unclip();
    ui::draw::scrollbar(app.ui, ui::ScrollbarKind::cryptoTicket, ui::Axis::vertical, palette.mutedText,
                        {width - scrollbarRight, top, scrollbarWidth, visible}, scroll, maxScroll, visible);
}

} // namespace app::panes::live_markets
