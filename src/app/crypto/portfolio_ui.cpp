#include "app/crypto/portfolio_ui.hpp"

#include "app/app.hpp"
#include "app/crypto/crypto_rpc.hpp"
#include "app/crypto/crypto_ui.hpp"
#include "app/pane_actions.hpp"
#include "app/rpc/arguments.hpp"
#include "app/rpc/reply_writer.hpp"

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
    const std::string_view dataNetwork =
        app.view.market_data_network == DataNetwork::live ? "live" : "testnet";
    const json::Value snapshot = TRY(crypto_rpc::snapshot(app, crypto::controller(), 0, 0, dataNetwork));
    return rpc::valueReply(app.rpc, snapshot);
}

} // namespace app::crypto::portfolio_ui
