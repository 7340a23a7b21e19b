// The agent's `portfolio` read: the crypto snapshot of a portfolio pane, or of any focused pane,
// with an empty market page. It moves no focus and starts no request.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

namespace app {
struct App;
}

namespace app::crypto::portfolio_ui {

// `PortfolioNotVisible` for a named pane that is not a portfolio pane; the pane readers' errors.
base::Result<const char*> rpcPortfolio(App& app, const json::Value& arguments);

} // namespace app::crypto::portfolio_ui
