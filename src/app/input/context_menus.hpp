// Context menus of native controls: the menu tree format the core hands to the native layer, and
// what a chosen item does. The native layer reports a choice as (owner ActionId, item index), or
// index −1 for a double-click on the control; the owner decides: the View menu of the header's
// sidebar toggle, the "+ Add Panel" menu of an empty workspace, a tab group's menus, the Range
// menu of a chart, and the sidebar's layout, politician and watchlist rows.
#pragma once

#include "base/result.hpp"
#include "ui/types.hpp"
#include "workspace/tree.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace app {
struct App;
}

namespace app::context_menus {

// One node of a menu tree. A node without an index cannot be chosen: a submenu's header or a
// plain label.
struct MenuNode {
    std::optional<std::string> label;
    std::optional<std::int32_t> index;
    std::optional<std::vector<MenuNode>> children;
    std::optional<bool> checked;
    std::optional<bool> separator;

    static MenuNode item(std::string label, std::int32_t index, std::optional<bool> checked = std::nullopt);
    static MenuNode submenu(std::string label, std::vector<MenuNode> children);
    static MenuNode line();
};

// The ContextMenuTree JSON: a compact array of nodes, members in the order label, index,
// children, checked, separator, absent ones left out.
std::string write(std::span<const MenuNode> nodes);

// The View menu of the sidebar toggle (402): sidebar, theme and density choices, frame timing,
// settings, wallets and help.
std::vector<MenuNode> viewMenu(const App& app);

// What a tab-menu choice asks of the workspace.
struct TabRequest {
    enum class Action : std::uint8_t { addPanel, rename, popOut, refreshMonitors };
    ui::PaneId pane = 0;
    // For addPanel: the panel's kind word and its subject, as "NEW" takes them.
    std::string command;
    workspace::DockZone placement = workspace::DockZone::center;
    Action action = Action::addPanel;
};
// `WorkspaceUnavailable`, `UnknownPane`, and the errors of the request's action.
base::Result<void> chromeRequest(App& app, const TabRequest& request);

// A chosen item (index ≥ 0) or a double-click (−1) on the control of the owner ActionId. A failure
// is shown as the status notice; preferences are saved and a redraw is asked for in every case.
void choose(App& app, ui::ActionId owner, std::int32_t index);

} // namespace app::context_menus
