#include "app/window/header_toolbar.hpp"

#include "app/docking/pane_actions.hpp"
#include "app/input/actions.hpp"
#include "app/input/context_menus.hpp"
#include "app/shell/app.hpp"
#include "app/shell/render.hpp"
#include "app/window/sidebar_nav.hpp"
#include "base/clock_units.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "ui/painter.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

namespace app::header_toolbar {
namespace {

using actions::Chrome;
using settings::Action;
using ui::Color32;
using ui::Rect;

namespace action {
inline constexpr ui::ActionId firstGridPreset = actions::range::gridPresets.first;
inline constexpr ui::ActionId sidebarToggle = action_range::id(action_range::AppToggle::toggleSidebar);
} // namespace action

namespace icon {
inline constexpr std::uint8_t sidebarLeft = 0, sidebarRight = 1, refresh = 2, alerts = 3, frameTiming = 4;
} // namespace icon

constexpr std::string_view sidebarToggleLabel = "Toggle Sidebar";
constexpr std::string_view sidebarToggleTip = "Toggle Sidebar (right-click for View options)";
constexpr std::string_view dataPillLabel = "Crypto wallet settings";
constexpr std::string_view dataPillTip =
    "Public charts, watchlists and order books. Orders use the separately selected trading environment.";
constexpr std::string_view environmentTip = "Open crypto wallet and environment settings.";
constexpr std::string_view gridPresetTip = "Pane layout (LAYOUT 1|2|2H|3|4|6)";
constexpr std::array<std::string_view, 6> gridPresets = {"1", "2", "2H", "3", "4", "6"};

constexpr Color32 connectedDot = 0x65CDA0FF, waitingDot = 0xFFB000FF, liveDark = 0xFF453AFF,
                  liveLight = 0xD72828FF, white = 0xFFFFFFFF, trackDark = 0xFFFFFF12, trackLight = 0x0000000E,
                  selectedSegmentDark = 0xFFFFFF1E, selectedSegmentLight = 0xFFFFFFFF;

constexpr double textSize = 11, clockSize = 11.5, badgeTextSize = 8.5, iconSpacing = 28;
// The clock shows the date on headers wider than this, points.
constexpr double dateWidth = 820;
// Segments show only when this much is left for the command field, which keeps within these
// widths, points.
constexpr double commandRoom = 320, minCommandWidth = 160, maxCommandWidth = 860;
constexpr std::size_t clockCapacity = 64;
constexpr std::uint64_t maxBadgeCount = 99;
using namespace base::clock_units;
// Left side: the margin and the sidebar toggle, then round pills with their text's padding, the
// data pill's status dot, and the line under a live header.
constexpr double edgeMargin = 8, afterToggle = 40, iconButtonRise = 11, pillGap = 8, dataPillPadding = 20,
                 dataPillRadius = 9, dotLeft = 5, dotRadius = 3, dataTextLeft = 14;
constexpr double environmentPadding = 18, environmentRadius = 10, environmentTextLeft = 9, restingAlpha = 0.9,
                 liveLineWidth = 2;
// Right side: the margin, the sidebar toggle when it is there, the clock and the alerts badge.
constexpr double rightMargin = 10, toggleOffset = 26, toggleRoom = 34, clockGap = 10, badgeLeft = 15,
                 badgeRise = 12, badgeSize = 12, badgeCentre = 21, badgeCentreRise = 6;
// The grid preset segments: their track, the selected one's face, the dividers between them.
constexpr double trackPadding = 4, trackInset = 2, trackRise = 10, trackHeight = 20, trackCorner = 4,
                 segmentPadding = 12, segmentTextLeft = 6, segmentsGap = 10, iconsGap = 8;
constexpr double selectedRise = 8, selectedHeight = 16, selectedCorner = 3, dividerReach = 5;
// The command field fills what is left, searchGap clear of the segments.
constexpr double searchGap = 12, searchRise = 11, searchHeight = 22;

using ui::Font;

// The header is laid out in points.
constexpr ui::Painter points = ui::Painter::points();

bool hovered(const ui::HoverPoint& hover, Rect r) {
    return hover.valid && hover.surface == ui::surface::header && hover.x >= r.x && hover.x < r.x + r.w &&
           hover.y >= r.y && hover.y < r.y + r.h;
}

// Geometry here is in surface points; controls take layout units.
class Header {
public:
    Header(App& app, double width, double height)
        : app_(app), ui_(app.ui), s_(app.ui.verticalScale), width_(width), height_(height * s_),
          cy_(height_ / 2.0) {}

    void rect(Color32 color, Rect r, double radius) { kesto_rect(color, r.x, r.y, r.w, r.h, radius); }
    void control(ui::ActionId id, std::string_view label, std::uint8_t style, Rect r) {
        ui::draw::button(ui_, ui::surface::header, id, label, style, {r.x, r.y / s_, r.w, r.h / s_});
    }
    void tip(ui::ActionId id, std::string_view text) {
        const ui::draw::ControlTarget target = ui::draw::controlTarget(ui_, ui::surface::header, id);
        const std::string owned{text};
        kesto_control_tip(target.surface, target.action, owned.c_str());
    }
    void iconButton(ui::ActionId id, std::uint8_t glyph, std::string_view label, bool active, double x) {
        sidebar_nav::iconButton(app_, id, glyph, label,
                                active ? sidebar_nav::Active::yes : sidebar_nav::Active::no, x,
                                (cy_ - iconButtonRise) / s_);
    }
    std::string shortcutTip(std::string_view label, Action a) const {
        return render::toolbarShortcutTip(app_, label, a);
    }

    App& app_;
    ui::Context& ui_;
    const double s_;
    const double width_;
    const double height_;
    const double cy_;
};

std::string_view dataText(const App& app, bool connected) {
    if (app.session.offline) return "Offline";
    if (!connected) return "Data reconnecting";
    return app.view.liveNetwork() ? "Live data" : "Testnet data";
}

// "HH:MM:SS UTC" of the time of day; seconds before 1970 count back from the day's end.
std::string utcTime(std::int64_t unixSeconds) {
    const std::int64_t day = ((unixSeconds % secondsPerDay) + secondsPerDay) % secondsPerDay;
    return fmt::format("{:02}:{:02}:{:02} UTC", day / secondsPerHour, day / secondsPerMinute % minutesPerHour,
                       day % secondsPerMinute);
}

} // namespace

std::string viewMenu(const App& app) { return context_menus::write(context_menus::viewMenu(app)); }

void draw(App& app, double width, double height) {
    Header h{app, width, height};
    const ui::theme::Palette& palette = app.ui.palette;
    const Indicators& indicators = app.indicators;
    const double cy = h.cy_;
    const bool sidebarRight = app.view.sidebarRight;

    // Left side: sidebar toggle and the data pill.
    double x = edgeMargin;
    if (!sidebarRight) {
        h.iconButton(action::sidebarToggle, icon::sidebarLeft, sidebarToggleLabel, false, edgeMargin);
        x = afterToggle;
    }
    const bool connected = !app.session.offline && indicators.publicStreamActive && indicators.mainStreamOpen;
    const std::string_view data = dataText(app, connected);
    const double w = points.width(Font::sans, ui::Weight::regular, data, textSize) + dataPillPadding;
    const Rect dataPill{x, cy - dataPillRadius, w, 2.0 * dataPillRadius};
    h.rect(palette.subtleFill, dataPill, dataPillRadius);
    h.rect(connected ? connectedDot : waitingDot,
           {x + dotLeft, cy - dotRadius, 2.0 * dotRadius, 2.0 * dotRadius}, dotRadius);
    points.text(Font::sans, ui::Weight::regular, palette.secondaryText, data, x + dataTextLeft,
                cy - points.lineHeight(Font::sans, ui::Weight::regular, textSize) / 2.0, textSize);
    h.control(action_range::id(Chrome::dataPill), dataPillLabel, ui::style::none, dataPill);
    h.tip(action_range::id(Chrome::dataPill), dataPillTip);

    // The trading environment.
    const bool live = indicators.tradingNetwork == TradingNetwork::live;
    const double x2 = x + w + pillGap;
    const std::string_view environment = live ? "Live" : "Testnet";
    const double w2 =
        points.width(Font::mono, ui::Weight::regular, environment, textSize) + environmentPadding;
    const Rect environmentPill{x2, cy - environmentRadius, w2, 2.0 * environmentRadius};
    const Color32 liveColor = palette.dark ? liveDark : liveLight;
    const Color32 base = live ? liveColor : kesto_accent_color();
    h.rect(ui::fade(base, hovered(app.ui.hover, environmentPill) ? 1.0 : restingAlpha), environmentPill,
           environmentRadius);
    points.text(Font::mono, ui::Weight::regular, white, environment, x2 + environmentTextLeft,
                cy - points.lineHeight(Font::mono, ui::Weight::regular, textSize) / 2.0, textSize);
    h.control(action_range::id(Chrome::environmentPill),
              live ? "LIVE environment · real collateral" : "TESTNET environment · virtual collateral",
              ui::style::none, environmentPill);
    h.tip(action_range::id(Chrome::environmentPill), environmentTip);
    if (live) kesto_line(liveColor, 0, h.height_ - 1, width, h.height_ - 1, liveLineWidth);

    // Right side, right to left.
    double r = width - rightMargin;
    if (sidebarRight) {
        h.iconButton(action::sidebarToggle, icon::sidebarRight, sidebarToggleLabel, false, r - toggleOffset);
        r -= toggleRoom;
    }
    const std::string menu = viewMenu(app);
    const ui::draw::ControlTarget toggle =
        ui::draw::controlTarget(app.ui, ui::surface::header, action::sidebarToggle);
    kesto_control_menu_tree(toggle.surface, toggle.action, menu.c_str(), 0);
    h.tip(action::sidebarToggle, sidebarToggleTip);

    char clock[clockCapacity] = {};
    const std::size_t written = kesto_clock(clock, sizeof clock, width > dateWidth ? 1 : 0);
    const std::string_view clockText{clock, std::min(written, sizeof clock - 1)};
    const double cw = points.width(Font::mono, ui::Weight::regular, clockText, clockSize);
    const double clockHeight = points.lineHeight(Font::mono, ui::Weight::regular, clockSize);
    points.text(Font::mono, ui::Weight::regular, palette.text, clockText, r - cw, cy - clockHeight / 2.0,
                clockSize);
    const std::string utc = utcTime(app.clock.unixSeconds());
    kesto_hover_tip(ui::surface::header, utc.c_str(), r - cw, cy - clockHeight / 2.0, cw, clockHeight);

    const double frameTimingX = r - cw - clockGap - iconSpacing;
    h.iconButton(action_range::id(Chrome::frameTiming), icon::frameTiming,
                 h.shortcutTip("Frame Timing", Action::FrameTiming), app.frameTiming.enabled, frameTimingX);
    const double alertsX = frameTimingX - iconSpacing;
    const std::uint64_t unread = indicators.unreadAlerts;
    h.iconButton(action_range::id(Chrome::alerts), icon::alerts, h.shortcutTip("Alerts", Action::Alerts),
                 unread != 0, alertsX);
    if (unread != 0) {
        h.rect(palette.negative, {alertsX + badgeLeft, cy - badgeRise, badgeSize, badgeSize},
               badgeSize / 2.0);
        const std::string count = std::to_string(std::min(unread, maxBadgeCount));
        points.text(
            Font::sans, ui::Weight::regular, white, count,
            alertsX + badgeCentre - points.width(Font::sans, ui::Weight::regular, count, badgeTextSize) / 2.0,
            cy - badgeCentreRise - points.lineHeight(Font::sans, ui::Weight::regular, badgeTextSize) / 2.0,
            badgeTextSize);
    }
    const double refreshX = alertsX - iconSpacing;
    h.iconButton(action_range::id(Chrome::disclosureRefresh), icon::refresh,
                 h.shortcutTip(indicators.disclosureRefreshRunning ? "Stop Congress Refresh"
                                                                   : "Refresh Congress Filings",
                               Action::Refresh),
                 false, refreshX);

    // Grid presets, between the environment pill and the icons when there is room.
    std::array<double, gridPresets.size()> widths{};
    double total = trackPadding;
    for (std::size_t i = 0; i < gridPresets.size(); ++i) {
        widths[i] = points.width(Font::sans, ui::Weight::regular, gridPresets[i], textSize) + segmentPadding;
        total += widths[i];
    }
    const double start = x2 + w2 + segmentsGap;
    const double end = refreshX - iconsGap;
    const bool segments = end - start > total + commandRoom;
    const double x0 = end - total;
    if (segments) {
        h.rect(palette.dark ? trackDark : trackLight, {x0, cy - trackRise, total, trackHeight}, trackCorner);
        // The loaded workspace's grid preset, when it is known.
        const workspace::Workspace* ws = app.panes.workspaceLoaded ? pane_actions::current(app) : nullptr;
        const std::optional<workspace::Preset> preset = ws ? ws->preset() : std::nullopt;
        const auto selected = [&](std::size_t i) { return preset && static_cast<std::size_t>(*preset) == i; };
        double xi = x0 + trackInset;
        for (std::size_t i = 0; i < gridPresets.size(); ++i) {
            const Rect segment{xi, cy - trackRise, widths[i], trackHeight};
            if (selected(i))
                h.rect(palette.dark ? selectedSegmentDark : selectedSegmentLight,
                       {xi, cy - selectedRise, widths[i], selectedHeight}, selectedCorner);
            if (i >= 1 && !selected(i) && !selected(i - 1))
                kesto_line(palette.separator, xi, cy - dividerReach, xi, cy + dividerReach, 1);
            const bool lit = selected(i) || hovered(app.ui.hover, segment);
            points.text(Font::sans, ui::Weight::regular, lit ? palette.text : palette.secondaryText,
                        gridPresets[i], xi + segmentTextLeft,
                        cy - points.lineHeight(Font::sans, ui::Weight::regular, textSize) / 2.0, textSize);
            const auto id = static_cast<ui::ActionId>(action::firstGridPreset + i);
            h.control(id, gridPresets[i], selected(i) ? ui::style::selected : ui::style::none, segment);
            h.tip(id, gridPresetTip);
            xi += widths[i];
        }
    }

    const double available = segments ? (x0 - searchGap) - start : end - start;
    kesto_search(ui::surface::header, start, cy - searchRise,
                 std::min(std::max(available, minCommandWidth), maxCommandWidth), searchHeight);
}

} // namespace app::header_toolbar
