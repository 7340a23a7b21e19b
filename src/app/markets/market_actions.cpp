#include "app/markets/market_actions.hpp"

#include "app/charts/flow_cursor.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/order_book.hpp"
#include "app/markets/trade_tape.hpp"
#include "app/markets/watchlist_panel.hpp"
#include "app/shell/app.hpp"

namespace app::panes::market_actions {

std::optional<base::Result<void>> handle(App& app, ui::ActionId id, ui::ActionId local,
                                         std::optional<ui::PaneId> pane) {
    if (std::optional<base::Result<void>> row = watchlist_panel::watchlistAction(app, id)) return row;
    if (!pane) return std::nullopt;
    using pane_actions::BoundPanel;
    const BoundPanel panel = app.panes.bound.panel;
    if (panel != BoundPanel::book && panel != BoundPanel::tape) return std::nullopt;
    const bool tape = panel == BoundPanel::tape;
    switch (local) {
    case order_book::pressureDetailsAction:
        // The tape shows the same pressure strip as the book.
        order_book::toggleDetails(app, *pane);
        return base::Result<void>{};
    case trade_tape::pauseAction:
        if (!tape) return std::nullopt;
        if (trade_tape::TapeState* state = trade_tape::currentState(app); state && state->paused) {
            trade_tape::resume(app);
            app.panes.bound.listOffset = 0;
        } else {
            trade_tape::pause(app);
        }
        return base::Result<void>{};
    case order_book::returnLiveAction: {
        workspace::Pane* shown = pane_actions::paneForId(app, *pane);
        if (shown) flow_cursor::clear(app, *shown);
        if (!tape) return base::Result<void>{};
        trade_tape::resume(app);
        app.panes.bound.listOffset = 0;
        if (shown) shown->scroll = 0;
        return base::Result<void>{};
    }
    default:
        return std::nullopt;
    }
}

base::Result<void> openMonitor(App& app, workspace::PaneKind kind, std::optional<std::size_t> security) {
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return base::fail(base::Error::WorkspaceUnavailable);
    const std::size_t shown = security.value_or(app.view.selected);
    if (shown >= app.registry.count()) return base::fail(base::Error::UnknownSecurity);
    const std::string key{app.registry.record(shown).key};
    for (const workspace::Pane& pane : ws->panes()) {
        if (pane.kind != kind) continue;
        const workspace::PaneId id = pane.id;
        TRY(pane_actions::focusPane(app, id));
        TRY(ws->setSymbol(id, key));
        pane_actions::bindFocused(app);
        return {};
    }
    TRY(pane_actions::addDockedPane(app, kind, key, workspace::DockZone::right));
    return {};
}

} // namespace app::panes::market_actions
