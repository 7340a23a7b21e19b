// The menus of the pane chrome as ContextMenuTree JSON: a tab's menu, a group's "Pane Options"
// and "Add Panel as Tab" menus, and the "+ Add Panel" menu of an empty workspace. Item indices
// are what the chosen item reports back.
#pragma once

#include "command/command.hpp"
#include "workspace/workspace.hpp"

#include <array>
#include <string>

namespace workspace::pane_menus {

// The 19 panel kinds the menus offer, in menu order, each with the kind word "NEW" takes.
inline const std::array<command::PanelRow, 19>& panels = command::panelRows;

// Indices: a panel row i as a tab is i, split right 100 + i, split down 200 + i; link groups
// 300 (none) and 301..305; 400 rename, 401 pop out, 402 close other tabs, 403 close; a tab of the
// group 1000 + its pane id.
inline constexpr int splitRightBase = 100;
inline constexpr int splitDownBase = 200;
inline constexpr int linkNone = 300;
inline constexpr int renameItem = 400;
inline constexpr int popOutItem = 401;
inline constexpr int closeOthersItem = 402;
inline constexpr int closeItem = 403;
inline constexpr int tabItemBase = 1000;

enum class Menu { tab, options, addTab, hiddenTabs };

// The menu of a pane in its group; the options menu lists the group's tabs first when it holds
// more than one, and the hidden tabs' mark lists them alone. Empty when a tab of the group is no
// pane of the workspace.
std::string tree(Menu menu, const Workspace& workspace, const GroupFrame& group, PaneId id);
// The "+ Add Panel" menu: the panel kinds as items 0..18.
std::string addPanelTree();

} // namespace workspace::pane_menus
