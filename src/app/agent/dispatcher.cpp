#include "app/agent/arguments.hpp"
#include "app/agent/automation.hpp"
#include "app/agent/bars.hpp"
#include "app/agent/congress.hpp"
#include "app/agent/controls.hpp"
#include "app/agent/crypto.hpp"
#include "app/agent/fields.hpp"
#include "app/agent/flow_cursor.hpp"
#include "app/agent/live_view.hpp"
#include "app/agent/market_data.hpp"
#include "app/agent/order_flow.hpp"
#include "app/agent/pointer.hpp"
#include "app/agent/reads.hpp"
#include "app/agent/research.hpp"
#include "app/agent/rpc.hpp"
#include "app/agent/state.hpp"
#include "app/commands/commands.hpp"
#include "app/crypto/panes/portfolio_draw.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/text_input.hpp"
#include "app/shell/app.hpp"
#include "command/command.hpp"

#include <array>

namespace app::rpc {
namespace {

using base::Error;

// Clears the agent-request flag on every way out of the dispatcher.
class AgentRequest {
public:
    explicit AgentRequest(Replies& replies) : replies_(replies) { replies_.agentRequest = true; }
    ~AgentRequest() { replies_.agentRequest = false; }
    AgentRequest(const AgentRequest&) = delete;
    AgentRequest& operator=(const AgentRequest&) = delete;

private:
    Replies& replies_;
};

base::Result<const char*> state(App& app, const json::Value&) { return stateReply(app); }

// Runs one command text as the command bar does; what it changed before failing stays.
base::Result<const char*> runCommand(App& app, const json::Value& arguments) {
    const std::string_view text = TRY(jsonString(arguments, "command"));
    if (text.empty() || text.size() > command::maxCommandBytes)
        return base::fail(Error::InvalidCommandLength);
    TRY(commands::execute(app, text));
    return stateReply(app);
}

using Method = base::Result<const char*> (*)(App& app, const json::Value& arguments);

// Text typed into a native field but not yet submitted is applied before these methods act.
enum class Typed : bool { left, committed };
// Methods that bind a pane leave the focused pane bound again when they end. The venue and
// research methods bind none but the pane they focus themselves, so they leave the binding be.
enum class Binding : bool { kept, restored };

struct MethodRow {
    std::string_view name;
    Method run;
    Typed typed;
    Binding binding;
};

// In the order the names are tested.
constexpr std::array<MethodRow, 21> methods = {{
    {"data", research::rpcData, Typed::left, Binding::kept},
    {"state", state, Typed::left, Binding::restored},
    {"command", runCommand, Typed::committed, Binding::restored},
    {"workspace", rpcWorkspace, Typed::left, Binding::restored},
    {"watchlist", rpcWatchlist, Typed::left, Binding::restored},
    {"quotes", rpcQuotes, Typed::left, Binding::restored},
    {"set_field", rpcSetField, Typed::committed, Binding::restored},
    {"action", rpcAction, Typed::committed, Binding::restored},
    {"pointer", rpcPointerMethod, Typed::left, Binding::restored},
    {"bars", rpcBars, Typed::left, Binding::restored},
    {"ui", rpcUI, Typed::left, Binding::restored},
    {"market_data", rpcMarketData, Typed::left, Binding::restored},
    {"crypto", rpcCrypto, Typed::left, Binding::kept},
    {"show_market", rpcShowMarket, Typed::left, Binding::kept},
    {"prepare_trade", rpcPrepareTrade, Typed::left, Binding::kept},
    {"execution_preview", rpcExecutionPreview, Typed::left, Binding::kept},
    {"portfolio", crypto::portfolio_ui::rpcPortfolio, Typed::left, Binding::restored},
    {"order_flow", rpcOrderFlow, Typed::left, Binding::kept},
    {"congress", congress_rpc::rpcCongress, Typed::left, Binding::restored},
    {"live_view", live::rpcLiveView, Typed::left, Binding::kept},
    {"flow_cursor", live::rpcFlowCursor, Typed::left, Binding::kept},
}};

} // namespace

base::Result<const char*> rpcDispatch(App& app, const json::Value& request) {
    const AgentRequest flag{app.rpc};
    const std::string_view name = TRY(jsonString(request, "method"));
    for (const MethodRow& method : methods) {
        if (method.name != name) continue;
        if (method.typed == Typed::committed) text_input::commitInputs(app);
        const base::Result<const char*> reply = method.run(app, request);
        if (method.binding == Binding::restored) pane_actions::bindFocused(app);
        return reply;
    }
    pane_actions::bindFocused(app);
    return base::fail(Error::UnknownMethod);
}

} // namespace app::rpc
