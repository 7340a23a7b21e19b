#include "settings/window_draw.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

namespace settings::window_ui {
namespace {

using action_range::SettingsWindow;

using Named = command::palette::Section;

// The column's order of the sections, whose texts the palette holds.
constexpr std::array<Named, sectionCount> columnOrder = {
    Named::appearance, Named::layouts, Named::hotkeys, Named::panels,
    Named::wallets,    Named::trading, Named::agents,
};

constexpr double margin = 18;
constexpr double controlWidth = 200;
constexpr double controlHeight = 25;
constexpr double narrowBody = 460;
constexpr double bottomMargin = 10;

// The column's geometry.
constexpr double columnTitleY = 18;
constexpr double firstRowY = 56;
constexpr double rowHeight = 34;
constexpr double rowInset = 10;
constexpr double rowRadius = 6;
constexpr double rowGap = 4;
constexpr double columnTitleSize = 11;
constexpr double sectionLabelSize = 13;
constexpr double sectionLabelInset = 12;

// The page's title and its description under it.
constexpr double titleY = 7;
constexpr double titleSize = 17;
constexpr double descriptionY = 28;
constexpr double descriptionSize = 12;

// A setting's row: its label and note, then its control beside them (or under them when narrow).
constexpr double rowTextTop = 6;
constexpr double labelSize = 13;
constexpr double noteSize = 11;
constexpr double controlTop = 4;
constexpr double wideTextPadding = 12;
constexpr double wideControlPadding = 10;
constexpr double narrowControlGap = 4;
constexpr double narrowRowPadding = 20;
// Left of the text, between the text and the control, and right of the control.
constexpr double wideMargins = 3 * margin;

constexpr double toggleWidth = 72;
constexpr double toggleTextSize = 12;
constexpr double scaleButtonWidth = 72;
// Below each page's last row.
constexpr double pageEndGap = 10;
// The shortcut editor starts higher: its rows carry their own top space.
constexpr double shortcutsRise = 18;
constexpr double agentsTextTop = 4;
constexpr double agentsTextSize = 12;
constexpr double agentsGap = 14;
constexpr double copyButtonWidth = 220;

constexpr std::array<std::string_view, 2> themes = {"Dark", "Light"};
constexpr std::array<std::string_view, 3> densities = {"Compact", "Regular", "Comfortable"};
constexpr std::array<std::string_view, 2> interfaceFonts = {"System", "Monospaced"};
constexpr std::array<std::string_view, 5> dataFonts = {"System monospaced", "Menlo", "Monaco", "Courier",
                                                       "Bundled"};
constexpr std::array<std::string_view, 2> sides = {"Left", "Right"};
constexpr std::array<std::string_view, 4> chartTypes = {"Candles", "OHLC bars", "Line", "Area"};
constexpr std::array<std::string_view, 9> intervals = {
    "1 minute", "5 minutes", "15 minutes", "30 minutes", "1 hour", "4 hours", "1 day", "1 week", "1 month"};
constexpr std::array<std::string_view, 3> depths = {"10 levels", "20 levels", "50 levels"};

constexpr std::string_view agentsText =
    "qiv-mcp, installed beside qiv, lets an assistant that speaks the Model Context Protocol read and drive "
    "this running terminal: the same commands, panes and controls you use, one request at a time. Orders it "
    "prepares still wait for your review. Copy the connection prompt and paste it into your assistant.";

bool wholeVisible(const help_ui::Canvas& c, double y, double h) {
    return y - c.scroll >= help_ui::bodyTop && y - c.scroll + h <= c.height - bottomMargin;
}

std::size_t depthIndex(std::uint8_t depth) {
    const auto found = std::ranges::find(bookDepths, depth);
    return found == bookDepths.end() ? 1 : static_cast<std::size_t>(found - bookDepths.begin());
}

std::string scaleText(double scale) { return fmt::format("{:.2f}\u00D7", scale); }

} // namespace

const command::palette::SectionText& info(Section section) {
    return command::palette::text(columnOrder[static_cast<std::size_t>(section)]);
}

Section sectionOf(std::string_view query) {
    for (std::size_t i = 1; i < sectionCount; ++i)
        if (info(static_cast<Section>(i)).query == query) return static_cast<Section>(i);
    return Section::appearance;
}

void drawColumn(ui::Context& context, Section shown, double height) {
    const ui::theme::Palette& p = context.palette;
    const double s = context.verticalScale;
    kesto_rect(p.panel, 0, 0, columnWidth, height * s, 0);
    kesto_line(p.separator, columnWidth - 0.5, 0, columnWidth - 0.5, height * s, 1);
    ::kesto_text(0, 1, p.mutedText, "SETTINGS", margin, columnTitleY * s, columnTitleSize);
    const ui::HoverPoint& hover = context.hover;
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const double top = firstRowY + static_cast<double>(i) * rowHeight;
        if (top + rowHeight > height) break;
        const auto section = static_cast<Section>(i);
        const ui::ActionId action = action_range::settingsSections.first + static_cast<ui::ActionId>(i);
        const ui::Rect row{rowInset, top, columnWidth - 2.0 * rowInset, rowHeight - rowGap};
        const bool selected = section == shown;
        const ui::ControlPlacement placed = ui::draw::placement(context, context.surface, action, row);
        const bool hovered = hover.valid && hover.surface == placed.surface && placed.visible &&
                             hover.x >= placed.rect.x && hover.x < placed.rect.x + placed.rect.w &&
                             hover.y >= placed.rect.y && hover.y < placed.rect.y + placed.rect.h;
        if (selected || hovered)
            kesto_rect(selected ? p.accentTint : p.subtleFill, row.x, row.y * s, row.w, row.h * s, rowRadius);
        const std::string label{info(section).label};
        const double textTop =
            top + std::max((row.h - ::kesto_text_height(0, 0, sectionLabelSize) / s) / 2.0, 0.0);
        ::kesto_text(selected ? KESTO_WEIGHT_SEMIBOLD : KESTO_WEIGHT_REGULAR, 0,
                     selected ? p.text : p.secondaryText, label.c_str(), row.x + sectionLabelInset,
                     textTop * s, sectionLabelSize);
        ui::draw::button(context, context.surface, action, label,
                         selected ? ui::style::selected : ui::style::none, row);
    }
}

void title(ui::Context& context, Section section, double width) {
    const command::palette::SectionText& shown = info(section);
    const double s = context.verticalScale;
    const double room = std::max(width - 2.0 * margin, 1.0);
    const std::string label = help_ui::fitLabel(shown.label, room, titleSize);
    const std::string description = help_ui::fitLabel(shown.description, room, descriptionSize);
    ::kesto_text(KESTO_WEIGHT_SEMIBOLD, 0, context.palette.text, label.c_str(), margin, titleY * s,
                 titleSize);
    ::kesto_text(0, 0, context.palette.secondaryText, description.c_str(), margin, descriptionY * s,
                 descriptionSize);
    kesto_line(context.palette.separator, margin, (help_ui::bodyTop - 1) * s, width - margin,
               (help_ui::bodyTop - 1) * s, 0.5);
}

double settingRow(const help_ui::Canvas& c, double y, std::string_view label, std::string_view note,
                  RowPlace& control) {
    const double w = c.width;
    const bool narrow = w < narrowBody;
    const double textWidth = narrow ? w - 2.0 * margin : w - wideMargins - controlWidth;
    const ui::theme::Palette& p = c.context->palette;
    double textHeight = c.wrap(label, false, p.text, margin, y + rowTextTop, textWidth, labelSize);
    if (!note.empty())
        textHeight +=
            c.wrap(note, false, p.mutedText, margin, y + rowTextTop + textHeight, textWidth, noteSize);
    double height = 0;
    if (narrow) {
        control = {margin, y + rowTextTop + textHeight + narrowControlGap,
                   std::min(controlWidth, w - 2.0 * margin)};
        height = textHeight + controlHeight + narrowRowPadding;
    } else {
        control = {w - margin - controlWidth, y + controlTop, controlWidth};
        height = std::max(textHeight + wideTextPadding, controlHeight + wideControlPadding);
    }
    if (c.draw && y + height - c.scroll > help_ui::bodyTop && y - c.scroll < c.height) {
        const double s = c.context->verticalScale;
        kesto_line(p.subtleFill, margin, (y + height - 1 - c.scroll) * s, w - margin,
                   (y + height - 1 - c.scroll) * s, 0.5);
    }
    return height;
}

void choice(const help_ui::Canvas& c, ui::ActionId first, std::span<const std::string_view> labels,
            std::size_t selected, const RowPlace& at) {
    if (!c.draw || !wholeVisible(c, at.y, controlHeight)) return;
    ui::draw::choice(*c.context, first, labels, static_cast<std::int32_t>(selected),
                     {at.x, at.y - c.scroll, at.width, controlHeight});
}

void toggle(const help_ui::Canvas& c, ui::ActionId action, bool on, const RowPlace& at) {
    if (!c.draw || !wholeVisible(c, at.y, controlHeight)) return;
    ui::Context& context = *c.context;
    const double s = context.verticalScale;
    const ui::Rect face{at.x + at.width - toggleWidth, at.y - c.scroll, toggleWidth, controlHeight};
    const double offset = ui::draw::buttonFace(
        context, action, on ? ui::draw::ButtonState::selected : ui::draw::ButtonState::normal, face);
    const char* label = on ? "On" : "Off";
    const double textTop =
        face.y + std::max((face.h - ::kesto_text_height(0, 0, toggleTextSize) / s) / 2.0, 0.0) + offset;
    const double textX = face.x + (face.w - ::kesto_text_width(0, 0, label, toggleTextSize)) / 2.0;
    ::kesto_text(on ? KESTO_WEIGHT_SEMIBOLD : KESTO_WEIGHT_REGULAR, 0,
                 on ? context.palette.accent : context.palette.secondaryText, label, textX, textTop * s,
                 toggleTextSize);
    ui::draw::button(context, context.surface, action, label, on ? ui::style::selected : ui::style::none,
                     face);
}

double appearance(const help_ui::Canvas& c, double y, const AppearanceExtras& extras) {
    const Appearance& a = c.prefs->appearance;
    RowPlace at;
    y += settingRow(c, y, "Theme", "Also in the View menu; Ctrl+Alt+T switches.", at);
    choice(c, action_range::id(action_range::AppToggle::darkTheme), themes, extras.dark ? 0 : 1, at);
    y += settingRow(c, y, "Density", "Spacing of rows, headers and panes.", at);
    choice(c, action_range::id(SettingsWindow::firstDensity), densities, static_cast<std::size_t>(a.density),
           at);
    y += settingRow(c, y, "Interface font", "", at);
    choice(c, action_range::id(SettingsWindow::firstInterfaceFont), interfaceFonts,
           static_cast<std::size_t>(a.ui_font), at);
    y += settingRow(c, y, "Data font", "Prices, tickers and tables.", at);
    choice(c, action_range::id(SettingsWindow::firstDataFont), dataFonts,
           static_cast<std::size_t>(a.mono_font), at);
    y += settingRow(c, y, "Font scale", "From 0.8 to 1.4; click to type a value.", at);
    if (c.draw && wholeVisible(c, at.y, controlHeight))
        c.button(action_range::id(SettingsWindow::fontScale), scaleText(a.font_scale),
                 at.x + at.width - scaleButtonWidth, at.y, scaleButtonWidth);
    y += settingRow(c, y, "Sidebar side", "", at);
    choice(c, action_range::id(SettingsWindow::firstSidebarSide), sides,
           static_cast<std::size_t>(a.sidebar_side), at);
    y += settingRow(c, y, "Keep theme with the layout",
                    "Switching to this layout brings its dark or light mode back.", at);
    toggle(c, action_range::id(SettingsWindow::layoutTheme), extras.layoutTheme, at);
    y += settingRow(c, y, "Translucent panels", "On this system panels are drawn solid either way.", at);
    toggle(c, action_range::id(SettingsWindow::vibrancy), a.vibrancy, at);
    return y + pageEndGap;
}

double shortcuts(const help_ui::Canvas& c, double y) {
    return help_ui::shortcutEditor(c, y - shortcutsRise) + pageEndGap;
}

double panels(const help_ui::Canvas& c, double y) {
    const Panels& d = c.prefs->panels;
    RowPlace at;
    y += settingRow(c, y, "Chart type", "For new chart panes.", at);
    choice(c, action_range::id(SettingsWindow::firstChartType), chartTypes,
           static_cast<std::size_t>(d.chart_type), at);
    y += settingRow(c, y, "Interval", "For new chart panes.", at);
    choice(c, action_range::id(SettingsWindow::firstInterval), intervals,
           static_cast<std::size_t>(d.timeframe), at);
    y += settingRow(c, y, "Volume", "Volume bars under new charts.", at);
    toggle(c, action_range::id(SettingsWindow::volume), d.show_volume, at);
    y += settingRow(c, y, "Congress markers", "Disclosed trades marked on new charts.", at);
    toggle(c, action_range::id(SettingsWindow::markers), d.congress_markers, at);
    y += settingRow(c, y, "Order book depth", "Levels shown by new order books.", at);
    choice(c, action_range::id(SettingsWindow::firstBookDepth), depths, depthIndex(d.book_depth), at);
    return y + pageEndGap;
}

double agents(const help_ui::Canvas& c, double y) {
    const double w = c.width;
    y += c.wrap(agentsText, false, c.context->palette.secondaryText, margin, y + agentsTextTop,
                w - 2.0 * margin, agentsTextSize) +
         agentsGap;
    c.button(action_range::id(SettingsWindow::copyAgentPrompt), "Copy connection prompt", margin, y,
             std::min(w - 2.0 * margin, copyButtonWidth));
    return y + help_ui::buttonHeight + agentsGap;
}

} // namespace settings::window_ui
