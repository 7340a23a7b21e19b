// The settings window's Wallets section: the trading network and venue, the wallet of that scope
// with its trading key and status, connecting, watching or disconnecting it, the local test
// wallet, the Derive subaccount, the user's own unlock of live trading and the venue's site.
#pragma once

namespace app {
struct App;
}

namespace app::crypto::wallets_ui {

// Draws the section with its top left at (x, y), layout units, `w` wide; the height it used.
double drawWalletsSection(App& app, double x, double y, double w);

} // namespace app::crypto::wallets_ui
