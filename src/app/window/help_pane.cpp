#include "app/window/help_pane.hpp"

#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "boundary/kesto.h"
#include "settings/help_draw.hpp"
#include "ui/draw.hpp"
#include "ui/painter.hpp"
#include "workspace/workspace_controller.hpp"

#include <algorithm>
#include <cmath>

namespace app::help_pane {
namespace {

constexpr double minimumWidth = 100;
constexpr double minimumHeight = 80;
constexpr double margin = 18;
constexpr double scrollbarWidth = 8;
constexpr double scrollbarInset = 3;
constexpr double titleSize = 15;
constexpr double titleTop = 14;
constexpr double separatorWidth = 0.5;
constexpr std::string_view title = "Commands and shortcuts";
constexpr double scrollbarBottomInset = 4;

} // namespace

void draw(App& app, double width, double height) {
    if (width < minimumWidth || height < minimumHeight) return;
    ui::Context& ui = app.ui;
    const ui::Painter p{ui};
    settings::help_ui::Canvas canvas{.width = width - scrollbarWidth,
                                     .height = 0,
                                     .scroll = 0,
                                     .draw = false,
                                     .context = &ui,
                                     .prefs = &app.prefs,
                                     .filter = app.settingsWindow.helpFilter};
    const double content = settings::help_ui::layout(canvas);
    const double top = settings::help_ui::bodyTop;
    const double maximum = std::max(content + 10 - height, 0.0);
    const double offset = std::min(static_cast<double>(app.panes.bound.listOffset), maximum);
    app.panes.bound.listOffset = static_cast<std::uint64_t>(offset);

    p.text(ui::Font::sans, ui::Weight::semibold, ui.palette.text, title, margin, titleTop, titleSize);
    p.line(ui.palette.separator, margin, top - 1, width - margin, top - 1, separatorWidth);

    canvas.height = height;
    canvas.scroll = offset;
    canvas.draw = true;
    p.clip({0, top, width, height - top});
    settings::help_ui::layout(canvas);
    p.unclip();
    ui::draw::scrollbar(
        ui, ui::ScrollbarKind::help, ui::Axis::vertical, ui.palette.mutedText,
        {width - scrollbarWidth - scrollbarInset, top, scrollbarWidth, height - top - scrollbarBottomInset},
        offset, maximum, height - top);
}

bool wheel(App& app, const workspace::Layout& layout, double x, double y, double dy) {
    for (const workspace::GroupFrame& group : layout.groups) {
        const ui::Rect body = workspace::workspace_controller::contentRect(group);
        if (x < body.x || x >= body.x + body.w || y < body.y || y >= body.y + body.h) continue;
        const workspace::Pane* pane = pane_actions::paneForId(app, group.active);
        if (!pane || pane->kind != workspace::PaneKind::help) return false;
        // From the offset the last frame bounded, kept in the pane's record.
        pane_actions::syncFocused(app);
        const double offset = std::max(static_cast<double>(pane->scroll) - dy, 0.0);
        pane_actions::bindPane(app, *pane);
        app.panes.bound.listOffset = static_cast<std::uint64_t>(std::lround(offset));
        pane_actions::syncFocused(app);
        pane_actions::bindFocused(app);
        kesto_redraw();
        return true;
    }
    return false;
}

} // namespace app::help_pane
