// Pressing the terminal's own controls for an agent: the `action` method with its ControlToken
// check, the context digest that makes a control's token change when what it acts on changes,
// the refusal of controls that need typed input, and the `set_field` names of the text fields.
#pragma once

#include "base/result.hpp"
#include "ui/types.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {
struct App;
}

namespace app::rpc {

// The `set_field` name of the text field declared under the ActionId; empty for other controls.
std::string_view inputField(ui::ActionId action);
// What a `set_field` value for "settings.shortcut" must start with for a shortcut-capture button:
// the action's tag name and "=", for example "Help="; the button of the settings view's selected
// row takes that row's action. None for every other control.
std::optional<std::string> shortcutPrefix(const App& app, ui::ActionId action);
// Refuses a press of a control that only takes typed input: `NativeCredentialInputRequired` for
// the credential inputs, `InputRequiredUseTerminalSetField` for fields `set_field` edits.
base::Result<void> checkRpcInput(ui::ActionId action);

// A Wyhash of what the control acts on: a security row's identity, or the pane of a PaneActionId
// with its security and the state its controls depend on. 0 when it acts on nothing.
std::uint64_t rpcControlContext(const App& app, ui::ActionId action);
// "expected_control_token" against the token the native layer issues now: `ControlTokenRequired`,
// `ExpectedString`, `InvalidControlToken`, `StaleControlToken`.
base::Result<void> checkRpcControlToken(const json::Value& arguments, std::uint64_t current);

// The `action` method: presses the visible control carrying "action", or chooses item
// "menu_index" of its menu, and answers the state, or the status notice the press left.
base::Result<const char*> rpcAction(App& app, const json::Value& arguments);

} // namespace app::rpc
