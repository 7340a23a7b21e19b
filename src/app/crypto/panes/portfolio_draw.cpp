#include "app/crypto/panes/portfolio_draw.hpp"

#include "app/agent/arguments.hpp"
#include "app/agent/crypto_operations.hpp"
#include "app/agent/reply_writer.hpp"
#include "app/crypto/panes/panes_draw.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"

namespace app::crypto::portfolio_ui {

base::Result<const char*> rpcPortfolio(App& app, const json::Value& arguments) {
    TRY(rpc::rpcPane(app, arguments, rpc::Focus::keep));
    if (arguments.find("pane_id")) {
        const std::optional<ui::PaneId> bound = app.panes.bound.pane;
        const workspace::Pane* pane = bound ? pane_actions::paneForId(app, *bound) : nullptr;
        if (!pane || pane->kind != workspace::PaneKind::portfolio)
            return base::fail(base::Error::PortfolioNotVisible);
    }
    // The snapshot without markets: offset 0, limit 0.
    const std::string_view dataNetwork = app.view.liveNetwork() ? "live" : "testnet";
    const json::Value snapshot = TRY(crypto_rpc::snapshot(app, app.crypto, 0, 0, dataNetwork));
    return rpc::valueReply(app.rpc, snapshot);
}

} // namespace app::crypto::portfolio_ui
