#include "app/charts/chart_flow.hpp"

#include "app/charts/flow_cursor.hpp"
#include "app/commands/security_lookup.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/app.hpp"
#include "chart/chart_orderflow.hpp"
#include "market/securities.hpp"

namespace app::panes::chart_flow {
namespace {

// The store of the pane's security on the market-data network, when its contract is the
// security's.
const market::orderflow::Flow* storeOf(const App& app, const workspace::Pane& pane) {
    const std::optional<std::size_t> security = app.registry.find(pane.symbol);
    if (!security) return nullptr;
    const std::optional<std::string_view> contract = app.registry.record(*security).contract;
    if (!contract || contract->empty()) return nullptr;
    const market::orderflow::Flow* store = quote_feed::flowFor(app, *security);
    if (!store) return nullptr;
    const market::orderflow::Identity& identity = store->identity();
    return identity.contract() == *contract && identity.live() == app.view.liveNetwork() ? store : nullptr;
}

} // namespace

void prepare(App& app, const workspace::Pane& pane, chart::chart::State& state,
             market::orderflow::FlowView& view) {
    state.flowView = nullptr;
    state.flowMark = {};
    const bool wanted = state.showHeatmap || state.showProfile || state.showDelta || state.showFootprint;
    if (wanted)
        if (const market::orderflow::Flow* store = storeOf(app, pane)) {
            view = store->view(app.clock.unixMilliseconds());
            state.flowView = &view;
        }
    if (const std::optional<flow_cursor::Cursor> cursor = flow_cursor::current(app, pane))
        state.flowMark = {
            {cursor->from_ms, cursor->to_ms, cursor->selected_ms, cursor->price_low, cursor->price_high},
            cursor->mode == flow_cursor::Mode::pinned,
            true};
}

void flowPointer(App& app, const workspace::Pane& pane, chart::chart::State& state, ui::PointerKind kind) {
    flow_cursor::clearHover(app, pane.id);
    if (kind != ui::PointerKind::move || pane.kind != workspace::PaneKind::chart) return;
    // A pane restored or typed with a symbol the registry has not seen yet gets its record here,
    // so the footprint under the pointer can inspect it; a symbol that cannot be registered has
    // no flow to inspect.
    if (!app.registry.find(pane.symbol) && !market::securities::registerText(app.registry, pane.symbol))
        return;
    if (const base::Result<void> slots = security_lookup::ensureSlots(app); !slots) {
        app.status.show(slots.error());
        return;
    }
    const market::orderflow::Flow* store = storeOf(app, pane);
    if (!store) return;
    const market::orderflow::FlowView view = store->view(app.clock.unixMilliseconds());
    const std::optional<chart::chart_footprint::Hit> hit =
        chart::chart_orderflow::footprintHover(state, state.barView(), view);
    if (!hit) return;
    const flow_cursor::Request request{std::string{view.contract},
                                       hit->from_ms,
                                       hit->to_ms,
                                       hit->selected_ms,
                                       hit->price_low,
                                       hit->price_high,
                                       view.network};
    if (!flow_cursor::select(app, pane, request, false)) flow_cursor::clearHover(app, pane.id);
}

} // namespace app::panes::chart_flow
