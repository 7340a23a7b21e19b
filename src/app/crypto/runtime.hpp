// The crypto controller's place in the program's life: started with the core, driven by the
// one-second tick, and stopped with the journal written at shutdown.
#pragma once

#include "base/result.hpp"

#include <cstdint>
#include <string_view>

namespace app {
struct App;
}

namespace app::crypto::runtime {

inline constexpr std::string_view approvalExpired = "Wallet approval expired \xc2\xb7 connect again";

// Connects the controller's hooks to the application and loads the crypto state.
base::Result<void> start(App& app);
// The controller's timers, run by the tick while online; `now` in media seconds.
void tick(App& app, double now);
// Ends the wallet session and writes the journal; its failure goes to the status line.
void shutdown(App& app);
// Releases what the controller holds after the event loop ended.
void teardown(App& app);

} // namespace app::crypto::runtime
