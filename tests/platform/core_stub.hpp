// A core for the native layer's tests: frames run the drawing a test sets, and the process runs on
// Qt's offscreen platform with its preferences in a fresh folder.
#pragma once

#include <functional>

namespace platform_test {

// Called by qiv_draw with the surface, width and height.
std::function<void(int, double, double)>& drawHook();

} // namespace platform_test
