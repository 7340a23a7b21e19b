// The agent's reading of a volatility pane: the data object of its live view, written compact
// with its members in their fixed order.
#pragma once

#include <string>

namespace app {
struct App;
}
namespace workspace {
struct Pane;
}

namespace app::crypto::volatility_ui {

// The grid of the pane at its content height, one volatility point per cell and per skew strike.
std::string liveView(const App& app, const workspace::Pane& pane, double height);

} // namespace app::crypto::volatility_ui
