// The state snapshot: what the user sees at this moment, for the `state` method and as the reply
// of every method that changes something (`command`, `set_field`, `action`, `pointer`).
#pragma once

namespace app {
struct App;
}

namespace app::rpc {

// Builds the snapshot of the frame last drawn into the reply buffer; binds the focused pane.
const char* rpcState(App& app);
// Draws every visible canvas now, so the control lists are current, then the snapshot.
const char* stateReply(App& app);

} // namespace app::rpc
