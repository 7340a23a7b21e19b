#include "app/crypto/portfolio_ui.hpp"

#include "app/app.hpp"
#include "app/crypto/crypto_ui.hpp"
#include "app/pane_actions.hpp"
#include "app/rpc/arguments.hpp"

namespace app::crypto::portfolio_ui {

base::Result<const char*> rpcPortfolio(App& app, const json::Value& arguments) {
    const crypto_ui::Links& links = crypto_ui::state().links;
    if (!links.snapshot) return base::fail(base::Error::UnknownMethod);
    TRY(rpc::rpcPane(app, arguments, rpc::Focus::keep));
    if (arguments.find("pane_id")) {
        const std::optional<ui::PaneId> bound = app.panes.bound.pane;
        const workspace::Pane* pane = bound ? pane_actions::paneForId(app, *bound) : nullptr;
        if (!pane || pane->kind != workspace::PaneKind::portfolio)
            return base::fail(base::Error::PortfolioNotVisible);
    }
    // The snapshot without markets: offset 0, limit 0.
    std::string snapshot = TRY(links.snapshot(0, 0));
    return rpc::storeReply(app.rpc, std::move(snapshot));
}

} // namespace app::crypto::portfolio_ui
