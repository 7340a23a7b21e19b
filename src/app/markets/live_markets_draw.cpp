// The body of a heatmap, radar or funding pane: the header with its status line and buttons, the
// row of choices, the query field, the radar's limits editor, and the scrolled list of cells or
// event rows, each with a native button that opens or inspects its contract.
#include "app/charts/flow_cursor.hpp"
#include "app/markets/live_markets.hpp"
#include "app/shell/app.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "ui/frame.hpp"
#include "ui/text_fit.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace app::panes::live_markets {
namespace {

using ui::Color32;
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
constexpr double radarRowHeight = 58;

struct Pen {
    App& app;
    double s = app.ui.verticalScale;
    const ui::theme::Palette& palette = app.ui.palette;

    void fill(Color32 color, double x, double y, double w, double h, double radius) const {
        kesto_rect(color, x, y * s, w, h * s, radius);
    }
    void text(Weight weight, bool mono, Color32 color, std::string_view text, double x, double y,
              double size) const {
        const std::string owned = base::utf8::cutCopy(text, ui::maxDrawnTextBytes);
        kesto_text(static_cast<std::int32_t>(weight), mono ? 1 : 0, color, owned.c_str(), x, y * s, size);
    }
    void line(Color32 color, double x1, double y1, double x2, double y2, double width) const {
        kesto_line(color, x1, y1 * s, x2, y2 * s, width);
    }
};

void tip(App& app, ui::ActionId action, std::string_view text) {
    const ui::draw::ControlTarget target = ui::draw::controlTarget(app.ui, ui::surface::workspace, action);
    const std::string owned{text};
    kesto_control_tip(target.surface, target.action, owned.c_str());
}

void button(App& app, const Pen& pen, ui::ActionId action, double x, double y, double width,
            std::string_view label, bool selected) {
    const double offset = ui::draw::buttonFace(
        app.ui, action, selected ? ui::draw::ButtonState::selected : ui::draw::ButtonState::normal,
        {x, y, width, 26});
    kesto_clip(x + 7, (y + 2) * pen.s, std::max(width - 14, 1.0), 23 * pen.s);
    pen.text(Weight::regular, false, selected ? pen.palette.accent : pen.palette.text, label, x + 7,
             y + 7 + offset, 10);
    kesto_unclip();
    ui::draw::button(app.ui, ui::surface::workspace, action, label,
                     selected ? ui::style::selected : ui::style::none, {x, y, width, 26});
}

std::string valueText(std::optional<double> value, Metric metric) {
    if (!value || !std::isfinite(*value)) return "\u2014";
    switch (metric) {
    case Metric::volume:
        return ui::text_fit::number(value, 0);
    case Metric::open_interest:
        return ui::text_fit::number(value, 2);
    case Metric::change:
    case Metric::funding:
        break;
    }
    return fmt::format("{:.4f}%", *value);
}

std::string shortest(double value) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return error == std::errc{} ? std::string(buffer.data(), end) : std::string{};
}

std::string clockText(std::uint64_t ms) {
    const std::uint64_t seconds = (ms / 1000) % 86400;
    return fmt::format("{:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

Color32 scaledAlpha(Color32 color, double factor) {
    const double alpha = static_cast<double>(color & 0xFF) * factor;
    return (color & 0xFFFFFF00u) | static_cast<Color32>(std::clamp(std::round(alpha), 0.0, 255.0));
}

void spark(const Pen& pen, const Row& row, bool funding, double x, double y, double width, Window window) {
    if (row.samples.size() < 2 || !(width > 0)) return;
    const std::uint64_t span = window == Window::m1 ? 60000 : window == Window::m5 ? 300000 : 86400000;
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
    const double range = std::max(std::fabs(*high) * 1e-5, std::max(*high - *low, 1e-12));
    const Color32 color = funding ? pen.palette.accent : pen.palette.positive;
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
                                              (y + 40) - 40 * (*v - *low) / range};
        if (previous && !s.gapBeforeSample)
            pen.line(color, previous->first, previous->second, point.first, point.second, 1);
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

    const Pen pen{app};
    const ui::theme::Palette& palette = pen.palette;
    const bool radar = pane.kind == PaneKind::radar;
    const bool funding = pane.kind == PaneKind::funding;

    // Header.
    const std::string_view title = radar ? "Activity radar" : funding ? "Funding / OI" : "Market heatmap";
    // A radar inspecting a recorded moment shows its "Live" button beside the pause button.
    const bool liveShown = radar && width >= 360 && flow_cursor::current(app, pane).has_value();
    const double reserve = liveShown ? 172 : width >= 170 ? 100 : 24;
    ui::text_fit::fittedMono(app.ui, Weight::medium, palette.text, title, 12, 13,
                             std::max(width - reserve, 1.0), width < 300 ? 11 : 13);
    const bool connected = source.connected();
    const bool pauseShown = width >= 170 && height >= 38;
    // The status line stops short of the pause button, which reaches down beside it.
    const double statusWidth = std::max(width - (pauseShown ? 92 : 24), 1.0);
    kesto_clip(12, 28 * pen.s, statusWidth, 16 * pen.s);
    if (source.offline) {
        ui::text_fit::fittedMono(app.ui, Weight::regular, palette.secondaryText, offlineNoLiveData, 12, 31,
                                 statusWidth, 9);
    } else if (width < 320) {
        pen.text(Weight::regular, false, palette.secondaryText,
                 source.liveNetwork ? "Live public data" : "Testnet public data", 12, 31, 9);
    } else {
        const std::string status = std::string{"Hyperliquid \u00B7 "} +
                                   (source.liveNetwork ? "live" : "testnet") + " public data \u00B7 " +
                                   (connected ? "streaming" : "disconnected");
        // Just above the short form's width the long one would run under the pause button.
        ui::text_fit::fittedMono(app.ui, Weight::regular, palette.secondaryText, status, 12, 31, statusWidth,
                                 9);
    }
    kesto_unclip();
    // A radar inspecting a recorded moment offers the way back to live.
    if (liveShown && height >= 38) {
        button(app, pen, id::live, width - 146, 9, 62, "Live", false);
        tip(app, id::live, "Clear the recorded cursor for this pane and its link group.");
    }
    if (pauseShown)
        button(app, pen, id::pause, width - 76, 9, 64, settings.paused ? "Resume" : "Pause", settings.paused);

    // Controls row.
    const bool controls = height >= 80 && width >= 150;
    if (controls) {
        const double w = std::max((width - 32) * 0.58, 58.0);
        const ui::Rect first{12, 48, w, 26};
        const ui::Rect second{w + 20, 48, std::max(width - w - 32, 42.0), 26};
        if (radar) {
            ui::draw::choice(app.ui, id::filter, filterLabels,
                             static_cast<std::int32_t>(settings.event_filter), first);
            button(app, pen, id::limits, second.x, second.y, second.w,
                   state.limitsShown ? "Hide limits" : "Limits\u2026", state.limitsShown);
        } else if (funding) {
            if (width >= 260)
                pen.text(Weight::regular, false, palette.secondaryText, "Funding + OI", 12, 56, 10);
            ui::draw::choice(app.ui, id::window, windowLabels, static_cast<std::int32_t>(settings.window),
                             {std::max(width - 111, 12.0), 48, 99, 26});
        } else {
            ui::draw::choice(app.ui, id::metric, metricLabels, static_cast<std::int32_t>(settings.metric),
                             first);
            ui::draw::choice(app.ui, id::window, windowLabels, static_cast<std::int32_t>(settings.window),
                             second);
        }
        tip(app, id::pause, "Freeze this pane while the public feed keeps recording.");
    }
    if (height >= 114)
        ui::draw::input(app.ui, ui::surface::workspace, id::firstField, pane.query,
                        "Filter watched contracts\u2026", {12, 81, std::max(width - 24, 50.0), 26});

    const int columns = width >= 500 ? 4 : width >= 280 ? 2 : 1;
    const bool limits = radar && state.limitsShown && height >= 114;
    if (limits) {
        const double fw = (width - 24 - 8 * (columns - 1)) / columns;
        const std::array<double, 4> values = {settings.large_trade_usd, settings.volume_burst_usd,
                                              settings.spread_bps, settings.depth_drop_percent};
        for (int i = 0; i < 4; ++i) {
            const double x = 12 + (i % columns) * (fw + 8);
            const int row = i / columns;
            const double y = 118 + 48 * row;
            if (y + 44 > height) continue;
            pen.text(Weight::regular, false, palette.secondaryText,
                     thresholdLabels[static_cast<std::size_t>(i)], x, y, 9);
            ui::draw::input(app.ui, ui::surface::workspace, id::firstField + 1 + i,
                            shortest(values[static_cast<std::size_t>(i)]),
                            thresholdLabels[static_cast<std::size_t>(i)], {x, y + 15, fw, 26});
        }
    }

    const double top = !controls      ? 56
                       : height < 114 ? 82
                       : limits       ? 126 + 48 * std::ceil(4.0 / columns)
                                      : 126;
    if (!(height > top + 12) || width < 150) return;
    const double visible = height - top;
    kesto_clip(0, top * pen.s, width, visible * pen.s);

    if (radar) {
        const std::vector<EventRow> events = eventsFor(app.liveMarkets, source, pane);
        if (events.empty()) {
            pen.text(Weight::regular, false, palette.secondaryText,
                     connected        ? "Waiting for activity above your limits\u2026"
                     : source.offline ? offlineNoLiveData
                                      : "Connecting to the public feed\u2026",
                     12, top + 12, 11);
            pen.text(Weight::regular, false, palette.secondaryText,
                     "Recorded executions and full top20 book comparisons only.", 12, top + 33, 9);
        }
        const double maxScroll = std::max(static_cast<double>(events.size()) * radarRowHeight - visible, 0.0);
        const double scroll = std::clamp(static_cast<double>(app.panes.bound.listOffset), 0.0, maxScroll);
        app.panes.bound.listOffset = static_cast<std::uint64_t>(scroll);
        for (std::size_t i = 0; i < events.size(); ++i) {
            const double y = top + radarRowHeight * static_cast<double>(i) - scroll;
            if (y + radarRowHeight < top || y > height) continue;
            const EventRow& row = events[i];
            pen.fill(palette.subtleFill, 12, y, width - 24, 51, 4);
            pen.text(Weight::medium, true, palette.text,
                     row.contract + " \u00B7 " +
                         std::string{kindLabels[static_cast<std::size_t>(row.event.kind)]},
                     20, y + 9, 11);
            const Color32 side = !row.event.hasSide ? palette.accent
                                 : row.event.sell   ? palette.negative
                                                    : palette.positive;
            std::string value;
            switch (row.event.kind) {
            case EventKind::large_trade:
            case EventKind::volume_burst:
                value = "$" + ui::text_fit::number(row.event.value, 0) + " executed";
                break;
            case EventKind::wide_spread:
                value = ui::text_fit::number(row.event.value, 2) + " bps";
                break;
            case EventKind::depth_drop:
                value = ui::text_fit::number(row.event.value, 2) + "%";
                break;
            }
            pen.text(Weight::regular, true, side, clockText(row.event.time) + " UTC \u00B7 " + value, 20,
                     y + 30, 10);
            if (y >= top && y + 51 <= height && state.targets.size() < maxTargets) {
                const auto k = static_cast<ui::ActionId>(state.targets.size());
                state.targets.push_back({row.security, row.contract, row.live, row.event});
                const std::string label =
                    fmt::format("Inspect {} trades \u00B7 {:x}", row.contract, row.event.id);
                ui::draw::button(app.ui, ui::surface::workspace, id::firstTarget + k, label, ui::style::none,
                                 {12, y, width - 24, 51});
                tip(app, id::firstTarget + k, label);
            }
        }
        kesto_unclip();
        ui::draw::scrollbar(app.ui, ui::ScrollbarKind::cryptoTicket, ui::Axis::vertical, palette.mutedText,
                            {width - 8, top, 7, visible}, scroll, maxScroll, visible);
        return;
    }

    const std::vector<Row> rows = rowsFor(app.liveMarkets, source, pane);
    if (rows.empty())
        pen.text(Weight::regular, false, palette.secondaryText, "No watched contracts match this filter.", 12,
                 top + 12, 11);
    const int c = funding ? 1 : std::clamp(static_cast<int>(std::floor((width - 16) / 172)), 1, 8);
    const double h = funding ? 90 : 100;
    const double lines = std::ceil(static_cast<double>(rows.size()) / c);
    const double maxScroll = std::max(lines * h - visible, 0.0);
    const double scroll = std::clamp(static_cast<double>(app.panes.bound.listOffset), 0.0, maxScroll);
    app.panes.bound.listOffset = static_cast<std::uint64_t>(scroll);
    const double cw = (width - 24 - 8 * (c - 1)) / c;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const double x = 12 + static_cast<double>(i % static_cast<std::size_t>(c)) * (cw + 8);
        const std::size_t gridRow = i / static_cast<std::size_t>(c);
        const double y = top + static_cast<double>(gridRow) * h - scroll;
        if (y + h < top || y > height) continue;
        const std::optional<double> v = metricValue(row, settings);
        const Color32 sign = !v ? palette.secondaryText : *v >= 0 ? palette.positive : palette.negative;
        Color32 background = palette.subtleFill;
        if (!funding && row.fresh && v) {
            const double s = settings.metric == Metric::change ? 20 : 1000000;
            background = scaledAlpha(sign, std::min(std::fabs(*v) / s, 0.32) + 0.12);
        }
        pen.fill(background, x, y, cw, h - 8, 6);
        const std::string_view key = app.registry.record(row.security).key;
        ui::text_fit::fittedMono(app.ui, Weight::medium, palette.text, key, x + 10, y + 10,
                                 std::max(cw - 50, 1.0), 11);
        const std::string state_text = settings.paused  ? "paused"
                                       : row.fresh      ? "streaming"
                                       : source.offline ? "offline"
                                                        : "waiting / stale";
        if (!funding) {
            ui::text_fit::fittedMono(app.ui, Weight::medium, row.fresh ? sign : palette.secondaryText,
                                     valueText(v, settings.metric), x + 10, y + 33, std::max(cw - 20, 1.0),
                                     17);
            pen.text(Weight::regular, true, palette.secondaryText,
                     ui::text_fit::number(row.mark, 4) + " \u00B7 " + state_text, x + 10, y + 62, 9);
        } else {
            const double sw = std::min(cw * 0.2, 130.0);
            const double tw = width >= 480 ? std::max(cw - 2 * sw - 50, 1.0) : std::max(cw - 20, 1.0);
            const std::optional<double> rate = row.funding ? std::optional{*row.funding * 100} : std::nullopt;
            ui::text_fit::fittedMono(app.ui, Weight::regular, palette.text,
                                     "Funding " + valueText(rate, Metric::funding) + "/h", x + 10, y + 29, tw,
                                     10);
            ui::text_fit::fittedMono(app.ui, Weight::regular, palette.text,
                                     "OI " + ui::text_fit::number(row.openInterest, 2) + " base", x + 10,
                                     y + 45, tw, 10);
            const std::string coverage = std::to_string(row.retainedSamples) + " observations \u00B7 " +
                                         std::to_string(row.gapCount) + " gaps \u00B7 " +
                                         (settings.paused ? "paused"
                                          : row.fresh     ? "streaming"
                                                          : "stale");
            ui::text_fit::fittedMono(app.ui, Weight::regular, palette.secondaryText, coverage, x + 10, y + 63,
                                     tw, 8);
            if (width >= 480) {
                pen.text(Weight::regular, false, palette.secondaryText, "Funding \u00B7 this session",
                         x + cw - 2 * sw - 30, y + 10, 8);
                pen.text(Weight::regular, false, palette.secondaryText, "Open interest \u00B7 base",
                         x + cw - sw - 10, y + 10, 8);
                spark(pen, row, true, x + cw - 2 * sw - 30, y + 28, sw, settings.window);
                spark(pen, row, false, x + cw - sw - 10, y + 28, sw, settings.window);
            }
        }
        if (y >= top && y + h - 8 <= height && state.targets.size() < maxTargets) {
            const auto k = static_cast<ui::ActionId>(state.targets.size());
            state.targets.push_back({row.security, row.contract, row.live, std::nullopt});
            const std::string label = "Open " + row.contract + " chart";
            ui::draw::button(app.ui, ui::surface::workspace, id::firstTarget + k, label, ui::style::none,
                             {x, y, cw, h - 8});
            tip(app, id::firstTarget + k, label);
        }
    }
    kesto_unclip();
    ui::draw::scrollbar(app.ui, ui::ScrollbarKind::cryptoTicket, ui::Axis::vertical, palette.mutedText,
                        {width - 8, top, 7, visible}, scroll, maxScroll, visible);
}

} // namespace app::panes::live_markets
