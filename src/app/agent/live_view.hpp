// The agent method live_view: the bounded data a live pane shows, read without focusing it.
#pragma once

#include "base/result.hpp"
#include "workspace/pane.hpp"
#include "json/value.hpp"

namespace app {
struct App;
}

namespace app::rpc::live {

// Only "method", and "pane_id" when `acceptPaneId`: `ExpectedObject`, `UnexpectedArgument`.
base::Result<void> liveReadArguments(const json::Value& request, bool acceptPaneId);

// The height of the pane's body as the renderer lays it out, points; 0 when it is not shown.
// `WorkspaceUnavailable` without a workspace, and the errors of laying it out.
base::Result<double> paneContentHeight(App& app, const workspace::Pane& pane);

base::Result<const char*> rpcLiveView(App& app, const json::Value& request);

} // namespace app::rpc::live
