// The factor between a fraction and the per cent it is shown as.
#pragma once

namespace base {

inline constexpr double percent = 100;

} // namespace base
