// The settings window: opening it, its sections, controls that take effect at once and persist,
// panel defaults for new panes, and the layouts browser; the security search pane.
#include "app/app_fixture.hpp"
#include "app/commands/commands.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/actions.hpp"
#include "app/shell/render.hpp"
#include "app/window/preferences_window.hpp"
#include "app/window/search_pane.hpp"
#include "boundary/qiv.h"
#include "support/temp_dir.hpp"
#include "ui/draw.hpp"
#include "ui/scrollbars.hpp"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

namespace {

using app_test::RunningApp;
using recording_kesto::Kind;
using workspace::PaneKind;
namespace browser = app::layout_actions::browser;

constexpr ui::PaneId settingsPane = workspace::settingsPaneId;

// The section buttons in window order: Layouts is the second.
constexpr ui::ActionId layoutsSection = app::actions::range::settingsSections.first + 1;

class SettingsWindow : public RunningApp {
protected:
    void open() { ASSERT_TRUE(app::preferences_window::show(*app)); }
    void draw(double height = 680) { app::render::draw(*app, ui::surface::settingsWindow, 780, height); }
    void press(ui::ActionId local) { qiv_action(ui::draw::paneAction(settingsPane, local)); }
    void type(ui::ActionId local, std::string_view text) {
        qiv_input(ui::draw::paneAction(settingsPane, local), text.data(), text.size());
    }
    // Opens the window on its Layouts section and saves the workspace there under `name`.
    void saveLayoutInBrowser(std::string_view name) {
        open();
        press(layoutsSection);
        draw();
        type(browser::nameField, name);
        press(browser::saveAs);
        draw();
    }
    bool declared(ui::ActionId local) const {
        const ui::ActionId id = ui::draw::paneAction(settingsPane, local);
        return std::ranges::any_of(app->ui.controls, [id](const ui::FrameControl& c) {
            return c.action == id && c.surface == ui::surface::settingsWindow;
        });
    }
};

TEST_F(SettingsWindow, OpensFocusedAndSaysWhenItCannot) {
    recording_kesto::answers().preferencesOpen = false;
    EXPECT_EQ(app::pane_actions::openPanel(*app, app::pane_actions::BoundPanel::settings).error(),
              base::Error::CouldNotOpenSettings);
    EXPECT_FALSE(app->settingsWindow.open);
    recording_kesto::answers().preferencesOpen = true;
    ASSERT_TRUE(app::pane_actions::openPanel(*app, app::pane_actions::BoundPanel::settings));
    EXPECT_TRUE(app->settingsWindow.open && app->settingsWindow.focused);
    EXPECT_EQ(app->panes.bound.pane, settingsPane);
}

TEST_F(SettingsWindow, TheColumnChoosesTheSection) {
    open();
    draw();
    for (ui::ActionId section = 9100; section <= 9106; ++section) EXPECT_TRUE(declared(section)) << section;
    EXPECT_TRUE(declared(8000)); // density, in the appearance section
    press(9102);
    EXPECT_EQ(app->panes.settingsPane.query, "hotkeys");
    draw();
    EXPECT_TRUE(declared(8170));
    EXPECT_FALSE(declared(8000));
    press(9105);
    draw();
    // Market data has no controls of its own yet: the title alone.
    EXPECT_THAT(recording_kesto::drawnTexts(), testing::Contains("Market data"));
    // Every section draws in every density: its title at the density's scale, and its controls
    // inside the window.
    constexpr std::string_view titles[] = {"Appearance", "Layouts",     "Shortcuts", "Panel defaults",
                                           "Wallets",    "Market data", "Agents"};
    const std::pair<std::string_view, double> densities[] = {
        {"THEME COMPACT", 0.82}, {"THEME COMFORTABLE", 1.2}, {"THEME REGULAR", 1}};
    for (const auto& [density, scale] : densities) {
        ASSERT_TRUE(app::commands::execute(*app, density));
        ASSERT_DOUBLE_EQ(app->ui.verticalScale, scale) << density;
        for (ui::ActionId section = 9100; section <= 9106; ++section) {
            press(section);
            recording_kesto::clearCalls();
            draw();
            const std::string_view title = titles[section - 9100];
            EXPECT_FALSE(app->status.isError) << title << ": " << app->status.text;
            const auto texts = recording_kesto::callsOf(Kind::text);
            EXPECT_TRUE(std::ranges::any_of(texts,
                                            [&](const recording_kesto::Call& t) {
                                                return t.text == title && t.size == 17 &&
                                                       std::abs(t.y - 7 * scale) < 1e-9;
                                            }))
                << title << " in " << density;
            for (const ui::FrameControl& control : app->ui.controls) {
                if (control.surface != ui::surface::settingsWindow) continue;
                const ui::Rect& r = control.rect;
                EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 780 && r.y + r.h <= 680)
                    << title << " in " << density << ": " << control.label() << " at " << r.x << "," << r.y
                    << " " << r.w << "x" << r.h;
            }
        }
    }
}

TEST_F(SettingsWindow, ControlsTakeEffectAndAreStored) {
    open();
    draw();
    press(8000);
    EXPECT_EQ(app->prefs.appearance.density, settings::Density::compact);
    EXPECT_DOUBLE_EQ(app->ui.verticalScale, 0.82);
    EXPECT_FALSE(app->status.isError) << app->status.text;

    fresh();
    ASSERT_TRUE(start());
    EXPECT_EQ(app->prefs.appearance.density, settings::Density::compact);
}

TEST_F(SettingsWindow, PanelDefaultsReachTheNextNewChart) {
    open();
    press(9103);
    draw();
    press(8052); // line
    press(8064); // one hour
    const base::Result<ui::PaneId> added =
        app::pane_actions::addDockedPane(*app, PaneKind::chart, "AAPL", workspace::DockZone::right);
    ASSERT_TRUE(added);
    const workspace::Pane* pane = ws().pane(*added);
    EXPECT_EQ(pane->interval, settings::Timeframe::h1);
    EXPECT_EQ(app::chart_pane::bind(*app, *pane)->state.chartType, chart::chart::ChartType::line);

    press(8082); // 50 levels
    const base::Result<ui::PaneId> book =
        app::pane_actions::addDockedPane(*app, PaneKind::book, "BTCUSD", workspace::DockZone::right);
    ASSERT_TRUE(book);
    EXPECT_EQ(ws().pane(*book)->bookDepth(), 50u);
}

// The defaults also reach the default workspace, the disclosure markers included, and a
// government bond is drawn as a line whatever the chart type.
TEST_F(SettingsWindow, PanelDefaultsReachTheDefaultWorkspaceAndBondsDrawLines) {
    app->prefs.panels = {.chart_type = settings::ChartType::ohlc,
                         .timeframe = settings::Timeframe::h4,
                         .show_volume = false,
                         .congress_markers = false};
    ASSERT_TRUE(app::commands::execute(*app, "LAYOUT NEW Fresh"));
    const workspace::Pane& first = *ws().focusedPane();
    EXPECT_EQ(first.interval, settings::Timeframe::h4);
    const app::chart_pane::PaneChart* chart = app::chart_pane::bind(*app, first);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->state.chartType, chart::chart::ChartType::ohlc);
    EXPECT_FALSE(chart->state.showVolume);
    EXPECT_FALSE(chart->state.showCongress);

    const base::Result<ui::PaneId> bond =
        app::pane_actions::addDockedPane(*app, PaneKind::chart, "US3M", workspace::DockZone::right);
    ASSERT_TRUE(bond);
    chart = app::chart_pane::bind(*app, *ws().pane(*bond));
    EXPECT_EQ(chart->state.chartType, chart::chart::ChartType::line);
    EXPECT_FALSE(chart->state.showCongress);
}

TEST_F(SettingsWindow, TheLayoutsBrowserSavesPagesAndCopiesNames) {
    saveLayoutInBrowser("Desk");
    EXPECT_FALSE(app->status.isError) << app->status.text;
    const auto& names = app->layouts.layout_browser.names;
    ASSERT_THAT(names, testing::Contains("Desk"));
    EXPECT_TRUE(app->layouts.layout_browser.name.empty());

    const auto row = std::ranges::find(names, std::string{"Desk"}) - names.begin();
    press(9200 + static_cast<ui::ActionId>(row));
    EXPECT_EQ(app->layouts.layout_browser.name, "Desk");
    press(9110); // previous page of the first stays there
    EXPECT_EQ(app->layouts.layout_browser.page, 0u);
}

// The wheel moves what is under it: over the layouts browser its own offset, bounded by what the
// browser drew, and over any other section the settings pane's offset, bounded by that section.
TEST_F(SettingsWindow, TheWheelScrollsTheLayoutsBrowserOnItsOwn) {
    constexpr double shortWindow = 300;
    const double s = app->ui.verticalScale;
    const auto wheel = [&](double dy) {
        qiv_pointer(ui::surface::settingsWindow, 3, 400, 150, 0, dy * s);
        draw(shortWindow);
    };
    const auto scrollbarKind = [&] {
        const auto& regions = app->ui.scrollbars.regions;
        const auto found = std::ranges::find_if(
            regions, [](const ui::ScrollbarRegion& r) { return r.surface == ui::surface::settingsWindow; });
        return found == regions.end() ? std::optional<ui::ScrollbarKind>{} : found->kind;
    };
    saveLayoutInBrowser("Desk");
    draw(shortWindow);
    const workspace::layout_ui::State& browser = app->layouts.layout_browser;
    EXPECT_EQ(scrollbarKind(), ui::ScrollbarKind::layouts);

    wheel(-40);
    EXPECT_DOUBLE_EQ(browser.offset, 40);
    EXPECT_EQ(app->panes.settingsPane.scroll, 0u);
    wheel(-1e9);
    const double bottom = browser.offset;
    EXPECT_DOUBLE_EQ(bottom, std::max(browser.content + 10 - shortWindow, 0.0));
    EXPECT_GT(bottom, 40);
    EXPECT_EQ(app->panes.settingsPane.scroll, 0u);

    press(app::actions::range::settingsSections.first + 2); // Hotkeys
    draw(shortWindow);
    EXPECT_EQ(scrollbarKind(), ui::ScrollbarKind::settings);
    wheel(-1e9);
    const std::uint64_t hotkeysBottom = app->panes.bound.listOffset;
    EXPECT_GT(hotkeysBottom, static_cast<std::uint64_t>(bottom)) << "the shortcut editor is longer";
    EXPECT_DOUBLE_EQ(browser.offset, bottom);

    press(layoutsSection);
    draw(shortWindow);
    EXPECT_DOUBLE_EQ(browser.offset, bottom);
    wheel(1e9);
    EXPECT_DOUBLE_EQ(browser.offset, 0);
}

// Wallets and Market data only know their height once drawn: each keeps its own, so the wheel
// over one is bounded by what that one drew, also in the first frame after the other.
TEST_F(SettingsWindow, TheWheelBoundsEachDrawnSectionByItsOwnHeight) {
    constexpr double shortWindow = 300;
    constexpr ui::ActionId wallets = app::actions::range::settingsSections.first + 4;
    constexpr ui::ActionId marketData = app::actions::range::settingsSections.first + 5;
    const auto bottom = [&] {
        qiv_pointer(ui::surface::settingsWindow, 3, 400, 150, 0, -1e9);
        return app->panes.bound.listOffset;
    };
    open();
    std::array<std::uint64_t, 2> bottoms{};
    for (const ui::ActionId section : {wallets, marketData}) {
        press(section);
        draw(shortWindow);
        draw(shortWindow);
        bottoms[section == wallets ? 0 : 1] = bottom();
    }
    ASSERT_NE(bottoms[0], bottoms[1]) << "the two sections differ in height";
    for (const ui::ActionId section : {wallets, marketData}) {
        press(section);
        draw(shortWindow);
        EXPECT_EQ(bottom(), bottoms[section == wallets ? 0 : 1]) << section;
    }
}

TEST_F(SettingsWindow, ExportsReplaceAFileOnlyWhenThePanelConfirmed) {
    const test_support::TempDir dir;
    const std::filesystem::path target = dir.path() / "Desk.json";
    std::ofstream{target} << "kept";
    saveLayoutInBrowser("Desk");

    type(browser::pathField, target.string());
    press(browser::exportCurrent);
    EXPECT_EQ(app->status.text, "AlreadyExists");
    EXPECT_EQ(std::filesystem::file_size(target), 4u);

    type(browser::pathField, "");
    recording_kesto::answers().chosenFile = target.string();
    press(browser::firstExport);
    EXPECT_FALSE(app->status.isError) << app->status.text;
    EXPECT_GT(std::filesystem::file_size(target), 4u);
}

// A prompt or file panel would hold an agent's request until a person answered it, so for an
// agent these buttons ask for their field instead, and a person still gets the panel.
TEST_F(SettingsWindow, AnAgentIsAskedForTheFieldInsteadOfAPanel) {
    saveLayoutInBrowser("Desk");
    type(browser::nameField, "");
    type(browser::pathField, "");
    const ui::ActionId buttons[] = {browser::saveAs, browser::importLayout, browser::exportCurrent,
                                    browser::firstExport};
    for (const ui::ActionId button : buttons) {
        recording_kesto::reset();
        app->rpc.agentRequest = true;
        press(button);
        app->rpc.agentRequest = false;
        EXPECT_EQ(app->status.text, "InputRequiredUseTerminalSetField") << button;
        EXPECT_TRUE(recording_kesto::callsOf(Kind::prompt).empty()) << button;
        EXPECT_TRUE(recording_kesto::callsOf(Kind::chooseFile).empty()) << button;
        press(button);
        EXPECT_EQ(recording_kesto::callsOf(Kind::prompt).size() +
                      recording_kesto::callsOf(Kind::chooseFile).size(),
                  1u)
            << button;
    }
}

TEST_F(SettingsWindow, TheSearchPaneOpensTheChosenSecurity) {
    ASSERT_TRUE(app::pane_actions::openPanel(*app, app::pane_actions::BoundPanel::search));
    const ui::PaneId search = *ws().focusedId();
    const std::string query = "chainlink";
    qiv_input(ui::draw::paneAction(search, app::search_pane::queryField), query.data(), query.size());
    EXPECT_EQ(ws().pane(search)->query, "chainlink");
    qiv_action(ui::draw::paneAction(search, app::search_pane::firstRow));
    EXPECT_FALSE(app->status.isError) << app->status.text;
    EXPECT_EQ(ws().focusedPane()->kind, PaneKind::chart);
    EXPECT_EQ(ws().focusedPane()->symbol, "LINKUSD");
}

TEST_F(SettingsWindow, TheWheelScrollsAHelpPaneWithinItsContent) {
    ASSERT_TRUE(app::pane_actions::openPanel(*app, app::pane_actions::BoundPanel::help));
    const ui::PaneId help = *ws().focusedId();
    const app::render::SurfaceLayout surfaces =
        app::render::layout(*app, app->window.width, app->window.height);
    const ui::Rect& area = surfaces[ui::surface::workspace];
    const auto frame = [&] { qiv_draw(ui::surface::workspace, area.w, area.h); };
    frame();
    // The help pane is docked at the right; its body starts below the tab bar.
    const double x = area.w * 0.75, y = area.h / 2;
    qiv_pointer(ui::surface::workspace, 3, x, y, 0, -120);
    frame();
    EXPECT_EQ(ws().pane(help)->scroll, 120u);
    qiv_pointer(ui::surface::workspace, 3, x, y, 0, -1e9);
    frame();
    const std::uint64_t bottom = ws().pane(help)->scroll;
    EXPECT_GT(bottom, 120u);
    EXPECT_LT(bottom, 100'000u) << "bounded by the content";
    qiv_pointer(ui::surface::workspace, 3, x, y, 0, 1e9);
    frame();
    EXPECT_EQ(ws().pane(help)->scroll, 0u);
}

} // namespace
