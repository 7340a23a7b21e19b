// The main window's backdrop (surface 0): the background behind the other surfaces and the status
// strip along the bottom, with keyboard-shortcut tips on the left and the status notice, after
// the frame-timing figures while those are on, on the right. Declares no controls.
#pragma once

#include <string>

namespace app {
struct App;
}

namespace app::backdrop {

// Width in points, height in layout units; called inside the surface's frame.
void draw(App& app, double width, double height);

// The right part of the strip: the notice, or the frame-timing figures and the notice.
std::string statusText(const App& app);

} // namespace app::backdrop
