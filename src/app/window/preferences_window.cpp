#include "app/window/preferences_window.hpp"

#include "app/charts/chart_pane.hpp"
#include "app/crypto/panes/wallets_draw.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/layouts_browser.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/docking/pane_preferences.hpp"
#include "app/shell/app.hpp"
#include "app/shell/persistence.hpp"
#include "app/window/market_data_section.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "settings/help_draw.hpp"
#include "settings/preference_actions.hpp"
#include "settings/window_draw.hpp"
#include "ui/draw.hpp"
#include "workspace/layout_list.hpp"
#include "json/record.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

namespace app::preferences_window {
namespace {

using base::Error;
using settings::window_ui::Section;
namespace window_ui = settings::window_ui;

constexpr double scrollbarWidth = 8;
// The body beside the column is narrower than a pane; its shortcut rows go side by side sooner.
constexpr double sideBySideShortcuts = 480, scrollbarInset = 3;
// The body scrolls this far past its content; the scrollbar stops this short of the bottom.
constexpr double contentBottomGap = 10, scrollbarBottomGap = 4;
// The sections start this far below the body's top.
constexpr double sectionTopGap = 6;
constexpr std::size_t promptBytes = 4096;

// Left edge of the sections the trading and live-data features draw, layout units.
constexpr double sectionMargin = 18;

// A section that draws as it lays out: it is drawn scrolled, its controls only inside the visible
// body, and the measuring pass answers its last drawn height.
double drawnSection(App& app, const settings::help_ui::Canvas& canvas, double top, Section section) {
    double& height = app.settingsWindow.drawnSections[section == Section::wallets ? 0 : 1];
    if (!canvas.draw) return top + height;
    const double y = top - canvas.scroll;
    const double width = std::max(canvas.width - 2.0 * sectionMargin, 1.0);
    if (section == Section::wallets) {
        crypto::crypto_ui::ControlBand& band = app.cryptoUi.band;
        const crypto::crypto_ui::ControlBand saved = band;
        band = {settings::help_ui::bodyTop, canvas.height, true};
        height = crypto::wallets_ui::drawWalletsSection(app, sectionMargin, y, width);
        band = saved;
    } else {
        height = market_data_section::drawMarketDataSection(app, sectionMargin, y, width);
    }
    return top + height;
}

// The settings sections the application paints.
double body(App& app, const settings::help_ui::Canvas& canvas, Section section) {
    const double top = settings::help_ui::bodyTop + sectionTopGap;
    switch (section) {
    case Section::appearance: {
        const workspace::Workspace* ws = pane_actions::current(app);
        return window_ui::appearance(
            canvas, top, {.dark = app.ui.palette.dark, .layoutTheme = ws && ws->theme().has_value()});
    }
    case Section::hotkeys:
        return window_ui::shortcuts(canvas, top);
    case Section::panels:
        return window_ui::panels(canvas, top);
    case Section::layouts:
        return layouts_browser::draw(app, canvas, top);
    case Section::agents:
        return window_ui::agents(canvas, top);
    case Section::wallets:
    case Section::trading:
        return drawnSection(app, canvas, top, section);
    }
    return top;
}

base::Result<void> pushPreferences(App& app) {
    const base::Result<void> applied = persistence::applyUserPreferences(app);
    persistence::savePreferences(app);
    return applied;
}

base::Result<void> promptFontScale(App& app) {
    const std::string current = fmt::format("{:.2f}", app.prefs.appearance.font_scale);
    std::string answer(promptBytes, '\0');
    if (kesto_prompt("Font scale (0.8\u20131.4)", current.c_str(), answer.data(), answer.size()) != 1)
        return {};
    answer.resize(answer.find('\0'));
    TRY(settings::preferences_ui::field(app.prefs, app.settingsWindow.shortcutFilter, settings::Action::Help,
                                        "settings.font_scale", answer));
    return pushPreferences(app);
}

bool settingsShown(const App& app) { return app.settingsWindow.open; }

// The largest offset of a body that measured `content` in a window `visible` tall.
double scrollMaximum(double content, double visible) {
    return std::max(content + contentBottomGap - visible, 0.0);
}

} // namespace

base::Result<void> show(App& app) {
    if (kesto_preferences_open() != 1) return base::fail(Error::CouldNotOpenSettings);
    pane_actions::syncFocused(app);
    app.settingsWindow.open = true;
    app.settingsWindow.focused = true;
    pane_actions::bindFocused(app);
    kesto_redraw();
    return {};
}

void draw(App& app, double width, double height) {
    if (!(width > 0) || !(height > 0)) return;
    ui::Context& ui = app.ui;
    const double s = ui.verticalScale;
    kesto_rect(ui.palette.background, 0, 0, width, height * s, 0);

    workspace::Pane& pane = app.panes.settingsPane;
    pane_actions::bindPane(app, pane);
    const Section section = window_ui::sectionOf(pane.query);
    app.layouts.layout_browser.open = section == Section::layouts;
    {
        const ui::ScopedPane scope{ui, pane.id, {0, 0, window_ui::columnWidth, height}};
        window_ui::drawColumn(ui, section, height);
    }

    const double bodyWidth = std::max(width - window_ui::columnWidth, 1.0);
    const ui::ScopedPane scope{ui, pane.id, {window_ui::columnWidth, 0, bodyWidth, height}};
    kesto_push_origin(window_ui::columnWidth, 0, bodyWidth, height * s);
    window_ui::title(ui, section, bodyWidth);

    State& state = app.settingsWindow;
    settings::help_ui::Canvas canvas{.width = bodyWidth - scrollbarWidth,
                                     .height = 0,
                                     .scroll = 0,
                                     .draw = false,
                                     .context = &ui,
                                     .prefs = &app.prefs,
                                     .filter = state.shortcutFilter,
                                     .wideShortcuts = sideBySideShortcuts};
    state.content = body(app, canvas, section);
    state.visible = height;
    const double maximum = scrollMaximum(state.content, height);
    // The layouts browser scrolls by its own offset and leaves the settings pane's alone.
    const bool browser = section == Section::layouts;
    double offset = 0;
    if (browser) {
        workspace::layout_ui::State& layouts = app.layouts.layout_browser;
        layouts.content = state.content;
        layouts.visible = height;
        layouts.offset = std::clamp(layouts.offset, 0.0, maximum);
        offset = layouts.offset;
    } else {
        offset = std::min(static_cast<double>(app.panes.bound.listOffset), maximum);
        app.panes.bound.listOffset = static_cast<std::uint64_t>(offset);
    }

    canvas.height = height;
    canvas.scroll = offset;
    canvas.draw = true;
    const double top = settings::help_ui::bodyTop;
    kesto_clip(0, top * s, bodyWidth, (height - top) * s);
    // The sections that only draw know their height once drawn; the wheel bounds by that.
    state.content = body(app, canvas, section);
    if (browser) app.layouts.layout_browser.content = state.content;
    kesto_unclip();
    ui::draw::scrollbar(
        ui, browser ? ui::ScrollbarKind::layouts : ui::ScrollbarKind::settings, ui::Axis::vertical,
        ui.palette.mutedText,
        {bodyWidth - scrollbarWidth - scrollbarInset, top, scrollbarWidth, height - top - scrollbarBottomGap},
        offset, maximum, height - top);
    kesto_pop_origin();
    pane_actions::syncFocused(app);
    pane_actions::bindFocused(app);
}

std::optional<base::Result<void>> action(App& app, ui::ActionId local) {
    if (local == action_range::id(action_range::SettingsWindow::fontScale)) return promptFontScale(app);
    if (local >= layouts_browser::firstId && local <= layouts_browser::lastId) {
        app.layouts.layout_browser.open =
            settingsShown(app) && window_ui::sectionOf(app.panes.settingsPane.query) == Section::layouts;
        if (app.layouts.layout_browser.action(local)) return base::Result<void>{};
        if (std::optional<base::Result<void>> done = layout_actions::layoutAction(app, local)) return done;
        return base::Result<void>{};
    }
    const settings::preferences_ui::Outcome outcome = settings::preferences_ui::action(app.prefs, local);
    if (!outcome.handled) return std::nullopt;
    if (!outcome.result) return outcome.result;
    if (outcome.applied) return pushPreferences(app);
    return base::Result<void>{};
}

bool input(App& app, ui::PaneId owner, ui::ActionId local, std::string_view text) {
    const workspace::Pane* pane = pane_actions::paneForId(app, owner);
    if (!pane) return false;
    base::Result<void> result;
    if (local == action_range::id(settings::help_ui::Control::filter) &&
        (pane->kind == workspace::PaneKind::help || pane->kind == workspace::PaneKind::settings)) {
        std::string& filter = pane->kind == workspace::PaneKind::help ? app.settingsWindow.helpFilter
                                                                      : app.settingsWindow.shortcutFilter;
        const base::Result<bool> taken = settings::preferences_ui::input(filter, local, text);
        if (!taken) {
            app.status.show(taken.error());
            return true;
        }
        app.panes.bound.listOffset = 0;
    } else if (pane->kind == workspace::PaneKind::settings && local == layout_actions::browser::pathField) {
        result = app.layouts.layout_browser.setPath(text);
    } else if (pane->kind == workspace::PaneKind::settings && local == layout_actions::browser::nameField) {
        app.layouts.layout_browser.name = base::utf8::cutCopy(text, workspace::layout_ui::maxRenameBytes);
    } else {
        return false;
    }
    if (!result) app.status.show(result.error());
    persistence::savePreferences(app);
    kesto_redraw();
    return true;
}

base::Result<void> setField(App& app, std::string_view field, std::string_view value) {
    if (!field.starts_with("settings.")) return base::fail(Error::UnknownField);
    const auto selected =
        static_cast<settings::Action>(std::min(app.actions.captureRow, settings::actionCount - 1));
    std::string& filter = app.panes.bound.panel == pane_actions::BoundPanel::help
                              ? app.settingsWindow.helpFilter
                              : app.settingsWindow.shortcutFilter;
    TRY(settings::preferences_ui::field(app.prefs, filter, selected, field, value));
    // A new help filter shows its matches from the top; a shortcut set by name ends a capture
    // the user had begun, which would otherwise take the next key press over it.
    if (app.panes.bound.panel == pane_actions::BoundPanel::help && field == "settings.shortcut_filter")
        app.panes.bound.listOffset = 0;
    if (field == "settings.shortcut") kesto_shortcut_capture(0, 0);
    return pushPreferences(app);
}

void scroll(App& app, double dy) {
    if (!settingsShown(app)) return;
    if (window_ui::sectionOf(app.panes.settingsPane.query) == Section::layouts) {
        workspace::layout_ui::State& layouts = app.layouts.layout_browser;
        layouts.offset =
            std::clamp(layouts.offset - dy, 0.0, scrollMaximum(layouts.content, layouts.visible));
        kesto_redraw();
        return;
    }
    const State& state = app.settingsWindow;
    pane_actions::bindPane(app, app.panes.settingsPane);
    const double maximum = scrollMaximum(state.content, state.visible);
    const double offset = std::clamp(static_cast<double>(app.panes.bound.listOffset) - dy, 0.0, maximum);
    app.panes.bound.listOffset = static_cast<std::uint64_t>(std::lround(offset));
    pane_actions::syncFocused(app);
    pane_actions::bindFocused(app);
    kesto_redraw();
}

void applyPanelDefaults(App& app, ui::PaneId id) {
    workspace::Workspace* ws = pane_actions::current(app);
    workspace::Pane* pane = ws ? ws->pane(id) : nullptr;
    if (!pane) return;
    const settings::Panels& defaults = app.prefs.panels;
    if (pane->kind == workspace::PaneKind::book && !pane->market) {
        const pane_preferences::Market record{.depth = defaults.book_depth};
        if (base::Result<json::Value> value = json::parse(json::writeRecordText(record)))
            pane->market = *std::move(value);
        return;
    }
    if (pane->kind != workspace::PaneKind::chart) return;
    pane->interval = defaults.timeframe;
    if (chart_pane::PaneChart* chart = chart_pane::bind(app, *pane)) {
        using chart::chart::ChartType;
        const std::optional<std::size_t> security = app.registry.find(pane->symbol);
        const bool govt = security && app.registry.record(*security).securityClass ==
                                          market::securities::SecurityClass::govt;
        chart->state.chartType = govt ? ChartType::line : static_cast<ChartType>(defaults.chart_type);
        chart->state.showVolume = defaults.show_volume;
        chart->state.showCongress = defaults.congress_markers;
    }
}

} // namespace app::preferences_window
