// Readers the live-data methods share.
#pragma once

#include "base/result.hpp"
#include "workspace/pane.hpp"
#include "json/value.hpp"

namespace app {
struct App;
}

namespace app::rpc::live {

// The workspace pane named by "pane_id" (a whole number 1 to 130000, else `InvalidPaneId`;
// `UnknownPane` when there is none), or the focused pane (`NoFocusedPane`). `WorkspaceUnavailable`
// before a workspace is loaded. Neither focus nor binding changes.
base::Result<const workspace::Pane*> rpcExistingPane(App& app, const json::Value& arguments);

} // namespace app::rpc::live
