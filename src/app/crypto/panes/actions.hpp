// The crypto panes' inputs: the named ticket fields ("crypto.*") whoever sets them, the native
// text fields that edit them, and the table of CryptoActions the panes' buttons, switches and
// rows raise (`action_range::CryptoVolatility` for the volatility pane, `action_range::CryptoPane`
// from its perp dex choices on for the rest).
#pragma once

#include "app/crypto/crypto.hpp"
#include "base/result.hpp"
#include "trading/order_journal.hpp"
#include "ui/types.hpp"

#include <string_view>

namespace app {
struct App;
}

namespace app::crypto::crypto {

// Sets a named field. False when the name does not begin with "crypto." (another owner may
// take it); `InvalidText`, `InvalidNetwork`, `InvalidSubaccount`, `OrderInFlight`,
// `UnknownCryptoField`, or the persist failure of a subaccount change.
base::Result<bool> field(App& app, std::string_view name, std::string_view value);
// The Derive subaccount of the current scope, a decimal text or empty: a change starts a new
// request generation, drops a waiting review, ends the wallet session and the stream, forgets the
// account and persists; the same value again changes nothing.
// `OrderInFlight`, `InvalidSubaccount`, `InvalidText`, the persist failure.
base::Result<void> setSubaccount(Controller& c, std::string_view value);
// A native text field's edit: its field by ActionId, false for any other id.
base::Result<bool> input(App& app, ui::ActionId action, std::string_view text);
// One CryptoAction; false for an id outside the crypto ranges or one whose delegate is not
// linked. `automated` is set while an agent request is dispatched.
base::Result<bool> handleAction(App& app, ui::ActionId action, bool automated);

// A review as the crypto pane, the commands and the agent make it: once it is stored, the crypto
// pane switches to its trade view, which the focused pane keeps. A failed review shows nothing.
base::Result<void> shown(App& app, base::Result<void> reviewed);
// Reviews the cancellation of one open order (Hyperliquid by its order id, Derive by its id
// text), shows the review, then loads the order's market when the review selected it.
base::Result<void> reviewCancel(App& app, std::uint64_t orderId);
base::Result<void> reviewDeriveCancel(App& app, std::string_view orderId);

// The command words' share: "ESC" drops a waiting review and persists (true when there was one);
// the account and wallet operations by their action.
base::Result<bool> escapeReview(Controller& c);
base::Result<void> runCryptoOperation(App& app, ui::ActionId action);

} // namespace app::crypto::crypto
