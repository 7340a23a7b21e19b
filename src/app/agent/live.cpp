#include "app/agent/live.hpp"

#include "app/agent/arguments.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/app.hpp"

namespace app::rpc::live {

using base::Error;
using base::fail;

base::Result<const workspace::Pane*> rpcExistingPane(App& app, const json::Value& arguments) {
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    if (!arguments.find("pane_id")) {
        const workspace::Pane* focused = ws->focusedPane();
        if (!focused) return fail(Error::NoFocusedPane);
        return focused;
    }
    const auto id = static_cast<workspace::PaneId>(TRY(wholeNumber(
        arguments, "pane_id", 1, static_cast<double>(workspace::maxPaneId), Error::InvalidPaneId)));
    const workspace::Pane* pane = ws->pane(id);
    if (!pane) return fail(Error::UnknownPane);
    return pane;
}

base::Result<market::orderflow::FlowView> flowView(const App& app, std::uint64_t security,
                                                   std::string_view contract, std::uint64_t nowMs) {
    const bool live = app.view.liveNetwork();
    market::orderflow::FlowView view;
    view.contract = contract;
    view.network = live;
    view.as_of_ms = nowMs;
    if (const market::orderflow::Flow* flow = quote_feed::flowFor(app, security)) view = flow->view(nowMs);
    if (view.contract != contract || view.network != live) return fail(Error::WrongPublicMarketScope);
    return view;
}

} // namespace app::rpc::live
