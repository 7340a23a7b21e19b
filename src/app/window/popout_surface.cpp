#include "app/window/popout_surface.hpp"

#include "app/agent/pane_data.hpp"
#include "app/charts/history_requests.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/shell/app.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "ui/painter.hpp"
#include "workspace/pane_chrome.hpp"
#include "workspace/workspace_controller.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace app::popout_surface {
namespace {

constexpr std::array<ui::Color32, 5> linkColors = {0xFF453AFF, 0xFF9F0AFF, 0x30D158FF, 0x0A84FFFF,
                                                   0xBF5AF2FF};
constexpr double codeSize = 10.5;
constexpr double titleSize = 12.5;
constexpr double dockSize = 11;
constexpr std::size_t maxCodeBytes = 30;

// The header's separator: its y in layout units and its width in points.
constexpr double separatorY = 27.5;
constexpr double separatorWidth = 0.7;
// The link group's dot: its centre's y in layout units, its side in points.
constexpr double linkDotCentre = 14;
constexpr double linkDot = 7;
// The dock button's top and height, layout units.
constexpr double dockTop = 3;
constexpr double dockHeight = 22;

// The window's accessibility texts: title, content summary and what docking does, built as in a
// buffer of summaryCapacity bytes (its NUL included), the title as in one of titleCapacity.
constexpr std::size_t summaryCapacity = 1400;
constexpr std::size_t titleCapacity = 192;
constexpr std::string_view dockSentence = " Dock back returns this pane to the workspace.";
constexpr std::string_view unfitSummary = "Floating terminal pane";

void describe(const App& app, const workspace::Pane& pane) {
    const std::string title =
        base::utf8::cutCopy(workspace::workspace_controller::title(pane), titleCapacity - 1);
    std::string text =
        title + ". " + rpc::paneContentSummary(rpc::panelDataInfo(app)) + std::string{dockSentence};
    if (text.size() >= summaryCapacity) text = unfitSummary;
    kesto_panel_summary(title.c_str(), text.c_str(), 0);
}

} // namespace

void draw(App& app, popouts::PopoutRecord& record, double width, double height) {
    ui::Context& ui = app.ui;
    const double s = ui.verticalScale;
    const ui::theme::Palette& palette = ui.palette;
    record.width = width;
    record.height = height * s;
    workspace::Pane* pane = pane_actions::paneForId(app, record.pane);
    if (!pane) return;
    pane_actions::bindPane(app, *pane);
    const double header = popouts::headerHeight * s;
    const ui::Painter scaled{ui};
    // The header's texts are placed in points.
    const ui::Painter points = ui::Painter::points();
    const auto lineHeight = [&](ui::Font font, double size) {
        return points.lineHeight(font, ui::Weight::regular, size);
    };
    const auto textWidth = [&](ui::Font font, std::string_view text, double size) {
        return points.width(font, ui::Weight::regular, text, size);
    };
    const auto drawText = [&](ui::Font font, ui::Color32 color, std::string_view text, double x,
                              double size) {
        points.text(font, ui::Weight::regular, color, text, x, (header - lineHeight(font, size)) / 2, size);
    };

    {
        const ui::ScopedPane scope{ui, pane->id, {0, 0, width, popouts::headerHeight}};
        points.pushOrigin({0, 0, width, header});
        points.fill(palette.background, {0, 0, width, header});
        scaled.line(palette.separator, 0, separatorY, width, separatorY, separatorWidth);
        double x = 10;
        if (pane->link) {
            points.fill(linkColors[static_cast<std::size_t>(*pane->link)],
                        {10, linkDotCentre * s - linkDot / 2, linkDot, linkDot}, linkDot / 2);
            x = 22;
        }
        std::string_view code = workspace::workspace_controller::code(*pane);
        if (code.size() > maxCodeBytes) code = {};
        drawText(ui::Font::mono, palette.accent, code, x, codeSize);
        const double titleX = x + textWidth(ui::Font::mono, code, codeSize) + 8;

        const double dockW = std::min(std::max(width - 20, 1.0),
                                      std::max(textWidth(ui::Font::sans, dockLabel, dockSize) + 18, 84.0));
        const double dockX = width - dockW - 8;
        const ui::Rect dock{dockX, dockTop, dockW, dockHeight};
        const double avail = std::max(dockX - titleX - 8, 0.0);
        if (avail > 0) {
            const double largest =
                titleSize * std::min((header - 2) / lineHeight(ui::Font::sans, titleSize), 1.0);
            const workspace::pane_chrome::FittedTitle fitted = workspace::pane_chrome::fittedTitle(
                workspace::workspace_controller::title(*pane), avail, largest);
            drawText(ui::Font::sans, palette.text, fitted.text, titleX, fitted.size);
        }
        const ui::ControlPlacement placed =
            ui::draw::placement(ui, record.surface, action_range::id(action_range::Window::dockPane), dock);
        const ui::HoverPoint& hover = ui.hover;
        if (placed.visible && hover.valid && hover.surface == record.surface &&
            ui::inside(placed.rect, hover.x, hover.y))
            scaled.fill(palette.accentTint, dock, 5);
        const double labelSize = dockSize * std::min(dock.h * s / lineHeight(ui::Font::sans, dockSize), 1.0);
        drawText(ui::Font::sans, palette.text, dockLabel, dockX + 9, labelSize);
        ui::draw::button(ui, record.surface, action_range::id(action_range::Window::dockPane), dockLabel,
                         ui::style::none, dock);
        const ui::draw::ControlTarget target =
            ui::draw::controlTarget(ui, record.surface, action_range::id(action_range::Window::dockPane));
        kesto_control_tip(target.surface, target.action, std::string{dockTip}.c_str());
        points.popOrigin();
    }
    {
        const double bodyH = std::max(height - popouts::headerHeight, 1.0);
        const ui::Rect body{0, popouts::headerHeight, width, bodyH};
        const ui::ScopedPane scope{ui, pane->id, body};
        scaled.pushOrigin(body);
        workspace_draw::drawPanel(app, width, bodyH);
        scaled.popOrigin();
    }
    if (app.panes.bound.panel != pane_actions::BoundPanel::chart) describe(app, *pane);
    pane_actions::syncFocused(app);
    pane_actions::bindFocused(app);
    // History the popout's pane asked for goes out without waiting for the next tick.
    history_requests::pumpHistory(app);
}

} // namespace app::popout_surface
