#include "app/docking/layouts_browser.hpp"

#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "workspace/layout_list.hpp"

#include <algorithm>
#include <string>

namespace app::layouts_browser {
namespace {

namespace browser = layout_actions::browser;
namespace layout_ui = workspace::layout_ui;
using settings::help_ui::Canvas;

constexpr double margin = 18;
constexpr double fieldHeight = 27;
constexpr double buttonHeight = settings::help_ui::buttonHeight;
constexpr double bottomMargin = 10;
constexpr double gap = 8;
constexpr double presetWidth = 44;
constexpr double rowHeight = 33;
constexpr double rowButtonWidth = 70;
constexpr std::string_view unnamedWorkspace = "Workspace";

bool wholeVisible(const Canvas& c, double y, double h) {
    return y - c.scroll >= settings::help_ui::bodyTop && y - c.scroll + h <= c.height - bottomMargin;
}

void field(const Canvas& c, ui::ActionId action, std::string_view text, std::string_view placeholder,
           double x, double y, double width) {
    if (!c.draw || !wholeVisible(c, y, fieldHeight)) return;
    ui::draw::input(*c.context, c.context->surface, action, text, placeholder,
                    {x, y - c.scroll, width, fieldHeight});
}

double heading(const Canvas& c, std::string_view text, double y) {
    return c.wrap(text, true, c.context->palette.mutedText, margin, y + 10, c.width - 2 * margin, 11) + 14;
}

double presets(const Canvas& c, double y) {
    y += heading(c, "GRID PRESETS", y);
    double x = margin;
    for (std::size_t i = 0; i < layout_actions::gridPresets.size(); ++i) {
        if (x + presetWidth > c.width - margin) {
            x = margin;
            y += buttonHeight + gap;
        }
        c.button(layout_actions::firstGridPreset + static_cast<ui::ActionId>(i),
                 layout_actions::gridPresets[i], x, y, presetWidth);
        x += presetWidth + gap;
    }
    return y + buttonHeight + 4;
}

double saving(const Canvas& c, const layout_ui::State& state, double y) {
    y += heading(c, "SAVE", y);
    const double buttons = 2 * 96 + gap;
    const double fieldWidth = std::max(c.width - 2 * margin - buttons - gap, 120.0);
    field(c, browser::nameField, state.name, "Name (empty asks)", margin, y, fieldWidth);
    const double bx = margin + fieldWidth + gap;
    c.button(browser::saveAs, "Save As", bx, y + 1, 96);
    c.button(browser::newLayout, "New Layout", bx + 96 + gap, y + 1, 96);
    return y + fieldHeight + 4;
}

double files(const Canvas& c, const layout_ui::State& state, double y) {
    y += heading(c, "FILES", y);
    field(c, browser::pathField, state.path, "Path for import and export (empty: choose in a panel)", margin,
          y, c.width - 2 * margin);
    y += fieldHeight + gap;
    c.button(browser::importLayout, "Import\u2026", margin, y, 96);
    c.button(browser::exportCurrent, "Export Current", margin + 96 + gap, y, 120);
    c.button(browser::openFolder, "Open Folder", margin + 216 + 2 * gap, y, 110);
    return y + buttonHeight + 4;
}

double stored(const Canvas& c, const layout_ui::State& state, double y) {
    const std::string title = "SAVED LAYOUTS (" + std::to_string(state.names.size()) + ")";
    y += heading(c, title, y);
    if (state.names.empty())
        return y +
               c.wrap("No saved layouts yet.", false, c.context->palette.secondaryText, margin, y, c.width,
                      12) +
               4;
    const double buttonsWidth = 3 * rowButtonWidth + 2 * gap;
    const double nameWidth = std::max(c.width - 2 * margin - buttonsWidth - gap, 80.0);
    for (std::size_t row = 0; row < state.pageCount(); ++row) {
        const std::size_t index = state.pageFirst() + row;
        const auto local = [row](ui::ActionId first) { return first + static_cast<ui::ActionId>(row); };
        std::string label = state.names[index];
        if (state.current == index) label += " \u00B7 current";
        c.button(local(action_range::id(layout_ui::Control::firstRow)), label, margin, y, nameWidth);
        const double bx = margin + nameWidth + gap;
        c.button(local(browser::firstLoad), "Load", bx, y, rowButtonWidth);
        c.button(local(browser::firstExport), "Export", bx + rowButtonWidth + gap, y, rowButtonWidth);
        c.button(local(browser::firstDelete), "Delete", bx + 2 * (rowButtonWidth + gap), y, rowButtonWidth);
        y += rowHeight;
    }
    const std::size_t pages = (state.names.size() + layout_ui::pageRows - 1) / layout_ui::pageRows;
    if (pages > 1) {
        c.button(action_range::id(layout_ui::Control::previousPage), "Previous", margin, y, 90);
        c.button(action_range::id(layout_ui::Control::nextPage), "Next", margin + 90 + gap, y, 90);
        const std::string page = "Page " + std::to_string(state.page + 1) + " of " + std::to_string(pages);
        c.wrap(page, false, c.context->palette.secondaryText, margin + 2 * (90 + gap), y + 5, 160, 12);
        y += buttonHeight + 4;
    }
    return y;
}

} // namespace

double draw(App& app, const Canvas& canvas, double y) {
    layout_ui::State& state = app.layouts.layout_browser;
    if (!app.layouts.store)
        return y + canvas.wrap(base::errorMessage(base::Error::LayoutStoreUnavailable), false,
                               canvas.context->palette.negative, margin, y + 6, canvas.width - 2 * margin,
                               12);
    const workspace::Workspace* ws = pane_actions::current(app);
    state.refresh(*app.layouts.store, ws ? std::string_view{ws->name()} : unnamedWorkspace);
    const std::size_t pages =
        std::max<std::size_t>((state.names.size() + layout_ui::pageRows - 1) / layout_ui::pageRows, 1);
    state.page = std::min(state.page, pages - 1);
    y = presets(canvas, y);
    y = saving(canvas, state, y);
    y = files(canvas, state, y);
    y = stored(canvas, state, y);
    return y + 10;
}

} // namespace app::layouts_browser
