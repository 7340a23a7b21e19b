// The fixed tables of native controls: which buttons are two-state, and the accessibility labels
// of popup choices.
#pragma once

#include <cstdint>
#include <string_view>

namespace kesto {

// True when a button declared with this id (and label) on this surface shows an on/off state.
bool InTwoStateList(std::int32_t surface, std::int32_t action, std::string_view label);

// The accessibility label of the popup choice whose item 0 raises `baseAction`.
std::string_view ChoiceLabel(std::int32_t surface, std::int32_t baseAction);

} // namespace kesto
