// ControlTokens: the numbers an agent must present to press a control. Each visible control gets
// one per ActionId it answers for, kept while the control's identity stays the same.
#pragma once

#include <cstdint>

namespace kesto {

// The token issued after `previous`: one higher, never 0, wrapping from the largest value to 1.
std::uint64_t NextToken(std::uint64_t previous);

} // namespace kesto
