#include "app/panes/market_actions.hpp"

#include "app/app.hpp"
#include "app/panes/order_book.hpp"
#include "app/panes/trade_tape.hpp"

namespace app::panes::market_actions {

std::optional<base::Result<void>> handle(App& app, ui::ActionId local, std::optional<ui::PaneId> pane) {
    if (!pane) return std::nullopt;
    switch (local) {
    case order_book::pressureDetailsAction:
        order_book::toggleDetails(app, *pane);
        return base::Result<void>{};
    case trade_tape::pauseAction:
        if (trade_tape::TapeState* state = trade_tape::currentState(app); state && state->paused) {
            trade_tape::resume(app);
        } else {
            trade_tape::pause(app);
        }
        return base::Result<void>{};
    case order_book::returnLiveAction:
        // The flow cursor's recorded windows are not kept yet: returning live resumes the tape.
        trade_tape::resume(app);
        app.panes.bound.listOffset = 0;
        return base::Result<void>{};
    default:
        return std::nullopt;
    }
}

} // namespace app::panes::market_actions
