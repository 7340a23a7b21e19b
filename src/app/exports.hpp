// The exported entry points (platform/qiv.h) reach the one App through this pointer and nothing
// else does. Every entry point does nothing while no App is installed.
#pragma once

namespace app {
struct App;
}

namespace app::exports {

// Installs the App the entry points act on; null uninstalls it.
void install(App* app);

} // namespace app::exports
