// What the workspace's pointer handling and painters read off panes and laid-out groups: a pane's
// function code and title, a group's content rectangle and the group under a point.
#pragma once

#include "ui/types.hpp"
#include "workspace/pane.hpp"
#include "workspace/workspace.hpp"

#include <string>
#include <string_view>

namespace workspace::workspace_controller {

// Height of a group's tab strip, layout units.
inline constexpr double tabHeaderHeight = 26;
// Groups at most this opaque are fading in and take no pointer.
inline constexpr double minHitOpacity = 0.01;

// The function code of the pane's kind, and for a portfolio pane of its view ("POS", "ORD").
std::string_view code(const Pane& pane);
// The pane's custom title when set; else its panel name, after its symbol for a pane that shows a
// security ("BTCUSD · Chart · 1D" for a chart, with its interval), and for a portfolio pane
// followed by its view ("Portfolio · Positions").
std::string title(const Pane& pane);
// The group's frame inset by 1 on every side, less the tab strip at its top.
ui::Rect contentRect(const GroupFrame& group);
// The topmost group whose frame holds the point (half-open bounds), skipping groups whose
// opacity is at most minHitOpacity; null when there is none.
const GroupFrame* groupAt(const Layout& layout, double x, double y);

} // namespace workspace::workspace_controller
