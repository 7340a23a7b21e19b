// The spine of the core: start-up from the environment and the saved state, the one-second tick,
// and the shutdown the native terminate sequence runs.
#pragma once

#include "app/shell/environment.hpp"

#include "base/result.hpp"

#include <cstdio>
#include <string>

namespace app {
struct App;
}

namespace app::lifecycle {

// Everything before the event loop, ending with the ready banner on standard error. A fatal
// error is returned as it is (the caller exits with status 1); every other failure becomes the
// status notice and start-up goes on with defaults.
base::Result<void> startUp(App& app, const Environment& environment);

// Start-up, the native event loop and, should the loop return, the teardown.
base::Result<void> run(App& app, const Environment& environment);

// The process: runs, and on a start-up failure writes "error: " and the error name to
// `errors`. Answers the exit status, 0 or 1.
int runProcess(App& app, const Environment& environment, std::FILE* errors);

// "qiv · Dral 0.17 · native Qt kesto · " and the mode.
std::string banner(const App& app);

void tick(App& app);
void shutdown(App& app);

// One report of the frame clock, in milliseconds.
void frameTiming(App& app, double drawMilliseconds, double intervalMilliseconds);

} // namespace app::lifecycle
