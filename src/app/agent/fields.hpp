// The `set_field` method: sets a named text field of the bound pane or the workspace as if the user
// had typed the value and pressed return, and answers the state.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

#include <cstddef>

namespace app {
struct App;
}

namespace app::rpc {

// Longer values give `ValueTooLong` before any field is touched.
inline constexpr std::size_t maxFieldValueBytes = 4096;

base::Result<const char*> rpcSetField(App& app, const json::Value& arguments);

} // namespace app::rpc
