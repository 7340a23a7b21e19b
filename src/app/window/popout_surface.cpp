#include "app/window/popout_surface.hpp"

#include "app/agent/pane_data.hpp"
#include "app/charts/history_requests.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/shell/app.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"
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

double lineHeight(bool mono, double size) { return kesto_text_height(0, mono ? 1 : 0, size); }
double textWidth(bool mono, std::string_view text, double size) {
    const std::string owned{text};
    return kesto_text_width(0, mono ? 1 : 0, owned.c_str(), size);
}
void drawText(bool mono, ui::Color32 color, std::string_view text, double x, double y, double size) {
    const std::string owned = base::utf8::cutCopy(text, ui::maxDrawnTextBytes);
    kesto_text(0, mono ? 1 : 0, color, owned.c_str(), x, y, size);
}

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

    {
        const ui::ScopedPane scope{ui, pane->id, {0, 0, width, popouts::headerHeight}};
        kesto_push_origin(0, 0, width, header);
        kesto_rect(palette.background, 0, 0, width, header, 0);
        kesto_line(palette.separator, 0, 27.5 * s, width, 27.5 * s, 0.7);
        double x = 10;
        if (pane->link) {
            kesto_rect(linkColors[static_cast<std::size_t>(*pane->link)], 10, 14 * s - 3.5, 7, 7, 3.5);
            x = 22;
        }
        std::string_view code = workspace::workspace_controller::code(*pane);
        if (code.size() > maxCodeBytes) code = {};
        drawText(true, palette.accent, code, x, (header - lineHeight(true, codeSize)) / 2, codeSize);
        const double titleX = x + textWidth(true, code, codeSize) + 8;

        const double dockW =
            std::min(std::max(width - 20, 1.0), std::max(textWidth(false, dockLabel, dockSize) + 18, 84.0));
        const double dockX = width - dockW - 8;
        const double avail = std::max(dockX - titleX - 8, 0.0);
        if (avail > 0) {
            const double largest = titleSize * std::min((header - 2) / lineHeight(false, titleSize), 1.0);
            const workspace::pane_chrome::FittedTitle fitted = workspace::pane_chrome::fittedTitle(
                workspace::workspace_controller::title(*pane), avail, largest);
            drawText(false, palette.text, fitted.text, titleX, (header - lineHeight(false, fitted.size)) / 2,
                     fitted.size);
        }
        const ui::ControlPlacement placed =
            ui::draw::placement(ui, record.surface, dockAction, {dockX, 3, dockW, 22});
        const ui::HoverPoint& hover = ui.hover;
        if (placed.visible && hover.valid && hover.surface == record.surface && hover.x >= placed.rect.x &&
            hover.x < placed.rect.x + placed.rect.w && hover.y >= placed.rect.y &&
            hover.y < placed.rect.y + placed.rect.h)
            kesto_rect(palette.accentTint, dockX, 3 * s, dockW, 22 * s, 5);
        const double labelSize = dockSize * std::min(22 * s / lineHeight(false, dockSize), 1.0);
        drawText(false, palette.text, dockLabel, dockX + 9, (header - lineHeight(false, labelSize)) / 2,
                 labelSize);
        ui::draw::kesto_control(ui, record.surface, dockAction, dockLabel, ui::style::none,
                                {dockX, 3, dockW, 22});
        const ui::draw::ControlTarget target = ui::draw::controlTarget(ui, record.surface, dockAction);
        kesto_control_tip(target.surface, target.action, std::string{dockTip}.c_str());
        kesto_pop_origin();
    }
    {
        const double bodyH = std::max(height - popouts::headerHeight, 1.0);
        const ui::ScopedPane scope{ui, pane->id, {0, popouts::headerHeight, width, bodyH}};
        kesto_push_origin(0, header, width, bodyH * s);
        workspace_draw::drawPanel(app, width, bodyH);
        kesto_pop_origin();
    }
    if (app.panes.bound.panel != pane_actions::BoundPanel::chart) describe(app, *pane);
    pane_actions::syncFocused(app);
    pane_actions::bindFocused(app);
    // History the popout's pane asked for goes out without waiting for the next tick.
    history_requests::pumpHistory(app);
}

} // namespace app::popout_surface
