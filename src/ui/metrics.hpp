// The sizes that painters across the program share, in points: one name for one meaning, so that
// panes drawn by different features keep the same lines, corners and text boxes.
#pragma once

namespace ui::metrics {

// Separators, outlines and grid lines.
inline constexpr double hairline = 0.6;

} // namespace ui::metrics
