// The settings window's painters: the 238-point column of sections and the bodies of the sections
// whose controls are the user settings' own (appearance, shortcuts, panel defaults, agents). The
// application draws the other bodies (layouts, market data, wallets) beside these.
//
// Coordinates are layout units. Bodies are drawn with the origin at the body's top left; the title
// and the controls start at help_ui::bodyTop, and scrolling is the Canvas's.
#pragma once

#include "boundary/action_offsets.hpp"
#include "command/palette.hpp"
#include "settings/help_draw.hpp"
#include "settings/preferences.hpp"
#include "ui/context.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace settings::window_ui {

inline constexpr double columnWidth = 238;

// The sections in the column's order; the column's buttons raise firstSection + section.
enum class Section : std::uint8_t { appearance, layouts, hotkeys, panels, wallets, trading, agents };
inline constexpr std::size_t sectionCount = 7;

static_assert(sectionCount == command::palette::sectionCount);
// The section's texts and the settings pane's query that selects it.
const command::palette::SectionText& info(Section section);
// The section a settings pane's query selects; any other query shows the appearance section.
Section sectionOf(std::string_view query);

// Draws the column: the window's title and one button per section, the shown one selected.
void drawColumn(ui::Context& context, Section shown, double height);

// The section's title and description above the scrolling part of the body.
void title(ui::Context& context, Section section, double width);

// What the appearance section shows beside the user settings.
struct AppearanceExtras {
    // The theme shown now, which the View menu can change without the settings.
    bool dark = true;
    // The current layout keeps its own theme.
    bool layoutTheme = false;
};
// Each body answers its content height.
double appearance(const help_ui::Canvas& canvas, double y, const AppearanceExtras& extras);
double shortcuts(const help_ui::Canvas& canvas, double y);
double panels(const help_ui::Canvas& canvas, double y);
double agents(const help_ui::Canvas& canvas, double y);

// One labelled setting: the label and its note on the left, the control's rectangle on the right.
// Answers the row's height; `control` receives the control's top in content units.
struct RowPlace {
    double x = 0;
    double y = 0;
    double width = 0;
};
double settingRow(const help_ui::Canvas& canvas, double y, std::string_view label, std::string_view note,
                  RowPlace& control);
// A popup choice at a row's control place, declared when wholly visible.
void choice(const help_ui::Canvas& canvas, ui::ActionId first, std::span<const std::string_view> labels,
            std::size_t selected, const RowPlace& at);
// An on/off button at a row's control place.
void toggle(const help_ui::Canvas& canvas, ui::ActionId action, bool on, const RowPlace& at);

} // namespace settings::window_ui
