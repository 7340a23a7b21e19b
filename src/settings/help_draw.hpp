// The help pane's body: the command reference grouped by topic, the keyboard-shortcut editor with
// its search box, and the note on data sources. One layout routine measures the content (drawing
// off) and draws the visible part with its native controls (drawing on), so both agree on heights.
//
// Coordinates are layout units from the pane's top; the body starts at y 50.
#pragma once

#include "boundary/action_ranges.hpp"
#include "settings/preferences.hpp"
#include "ui/context.hpp"

#include <string>
#include <string_view>

namespace settings::help_ui {

// The view's controls, in the settings range.
enum class Control : std::int32_t {
    // The button that records a chord for the chosen shortcut row.
    capture = 160,
    restoreDefaults = 162,
    filter = 170,
    // One button per bindable action from each of these.
    firstCapture = 200,
    firstClear = 300,
    firstReset = 400,
};
constexpr action_range::Range rangeOf(Control) { return action_range::settings; }

inline constexpr double bodyTop = 50;
inline constexpr double buttonHeight = 25;

struct Canvas {
    double width = 0;
    // Visible height of the pane, 0 when measuring.
    double height = 0;
    double scroll = 0;
    bool draw = false;
    ui::Context* context = nullptr;
    const Prefs* prefs = nullptr;
    // The search box's text.
    std::string_view filter;
    // From this width the shortcut rows put the label and the control side by side.
    double wideShortcuts = 700;

    // A word-wrapped block at content position (x, y); answers its height.
    double wrap(std::string_view text, bool mono, ui::Color32 color, double x, double y, double maxWidth,
                double size) const;
    // A 25-unit push button at content position (x, y), drawn and declared when wholly visible.
    void button(ui::ActionId action, std::string_view label, double x, double y, double width) const;
};

// Lays out (and with `draw`, draws) the whole view; answers the content height.
// The keyboard-shortcut editor alone from content position y (the settings window shows it too);
// answers the y below it.
double shortcutEditor(const Canvas& canvas, double y);

double layout(Canvas canvas);

// The label cut with "…" to fit maxWidth (monospace, regular, that size); empty when nothing fits.
std::string fitLabel(std::string_view text, double maxWidth, double size);

// The filter trimmed of spaces, tabs, CR and LF occurs in the text, ignoring ASCII case; an empty
// filter matches everything.
bool contains(std::string_view text, std::string_view filter);

} // namespace settings::help_ui
