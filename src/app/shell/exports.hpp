// The exported entry points (boundary/qiv.h) reach the one App through this pointer and nothing
// else does. Every entry point does nothing while no App is installed.
#pragma once

#include "app/crypto/crypto.hpp"
#include "ui/types.hpp"

#include <cstdint>

namespace app {
struct App;
}

namespace app::exports {

// Installs the App the entry points act on; null uninstalls it.
void install(App* app);
// The crypto transport's callbacks, which reach the installed App's crypto controller.
crypto::crypto::NativeCallbacks cryptoCallbacks();

// The pane that owns the keyboard of a main-window or popout surface, 0 for none.
std::uint64_t uiOwner(App& app, ui::SurfaceId surface);

} // namespace app::exports
