// Which surface the user works in, and the focus moves the native layer makes itself. Window
// activation arrives late on X11, so a programmatic move is remembered until its activation
// arrives instead of being marked by a flag around the call.
#pragma once

#include <QWidget>

#include <cstdint>

namespace kesto {

struct FocusState {
    // The surface that last had focus, and the one whose command field receives typing.
    std::int32_t activeSurface = 3;
    std::int32_t commandSurface = 3;
    // Set while focus moves into the command field.
    bool transferringCommandFocus = false;
    // Non-zero while the native layer itself moves focus inside one call.
    int programmaticFocusDepth = 0;
    // The popout that had the focus when the main window took it, until the user works in the
    // main window; 0 for none. The menu bar lives in the main window, so opening it takes the
    // focus from a popout, and "Dock Back" then docks the popout the user came from.
    std::int32_t popoutBeforeMain = 0;
};
FocusState& Focus();

// Notes that the native layer is activating this window itself; the activation, whenever it
// arrives, is then not reported to the core as the user's choice.
void ExpectActivation(QWidget* window);
// True, once, when the activation of this window was expected.
bool TakeExpectedActivation(QWidget* window);

} // namespace kesto
