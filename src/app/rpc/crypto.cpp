#include "app/rpc/crypto.hpp"

#include "app/app.hpp"
#include "app/crypto/crypto_rpc.hpp"
#include "app/crypto/proposal.hpp"
#include "app/crypto/research.hpp"
#include "app/crypto/review.hpp"
#include "app/crypto/snapshot_writers.hpp"
#include "app/pane_actions.hpp"
#include "app/rpc/reply_writer.hpp"
#include "platform/kesto.h"

namespace app::rpc {
namespace {

namespace crypto_rpc = crypto::crypto_rpc;
using base::Error;

constexpr std::string_view preparedTitle = "Prepared trade \xc2\xb7 user confirmation";
constexpr std::string_view preparedNote =
    "Unsigned proposal focused in front. User reviews leverage and then the order in the app. No wallet "
    "authorization, leverage update, signing or submission occurred. Fees/funding are extra; margin is not a "
    "loss cap.";

crypto::crypto::Controller& controller() { return crypto::crypto::controller(); }

json::Value previewValue() {
    const auto preview = crypto::crypto::executionPreview(controller());
    return preview ? crypto_rpc::previewJson(*preview) : json::Value{};
}

} // namespace

base::Result<const char*> rpcCrypto(App& app, const json::Value& arguments) {
    crypto::crypto::Controller& c = controller();
    TRY(crypto_rpc::rpc(c, arguments));
    const crypto_rpc::MarketPage page = TRY(crypto_rpc::marketPage(arguments));
    const std::string_view dataNetwork =
        app.view.market_data_network == DataNetwork::live ? "live" : "testnet";
    const json::Value snapshot = TRY(crypto_rpc::snapshot(c, page.offset, page.limit, dataNetwork));
    return buildReply(app.rpc, [&](ReplyWriter& writer) {
        // The writer has opened the reply with "ok".
        for (const auto& member : snapshot.asObject()->members()) {
            if (member.key == "ok") continue;
            writer.key(member.key);
            writer.value(member.value);
        }
    });
}

base::Result<const char*> rpcPrepareTrade(App& app, const json::Value& arguments) {
    crypto::crypto::Controller& c = controller();
    trading::trade_proposal::Plan plan = TRY(crypto_rpc::preparePlan(c, arguments));
    TRY(pane_actions::openPanel(app, pane_actions::BoundPanel::portfolio));
    workspace::Pane* pane = pane_actions::focusedPane(app);
    if (pane == nullptr) return base::fail(Error::NoFocusedPane);
    TRY(pane->setTitle(preparedTitle));
    const std::uint64_t paneId = pane->id;
    TRY(crypto::crypto::stageProposal(c, std::move(plan)));
    pane_actions::syncFocused(app);
    kesto_redraw();
    const auto* active = crypto::crypto::activeProposal(c);
    const json::Value proposal =
        active != nullptr ? crypto_rpc::proposalJson(*active, crypto::crypto::proposalLeverageMatches(c))
                          : json::Value{};
    const json::Value preview = previewValue();
    return buildReply(app.rpc, [&](ReplyWriter& writer) {
        writer.key("pane_id");
        writer.unsignedInteger(paneId);
        writer.key("proposal");
        writer.value(proposal);
        writer.key("preview");
        writer.value(preview);
        writer.key("wallet_approved");
        writer.boolean(c.agent_verified);
        writer.key("live_enabled");
        writer.boolean(c.live_consent);
        writer.key("note");
        writer.text(preparedNote);
    });
}

base::Result<const char*> rpcExecutionPreview(App& app, const json::Value& arguments) {
    TRY(crypto::research::only(arguments, {}));
    const json::Value preview = previewValue();
    return buildReply(app.rpc, [&](ReplyWriter& writer) {
        writer.key("preview");
        writer.value(preview);
    });
}

} // namespace app::rpc
