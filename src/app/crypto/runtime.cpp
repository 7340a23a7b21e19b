#include "app/crypto/runtime.hpp"

#include "app/app.hpp"
#include "app/crypto/account.hpp"
#include "app/crypto/actions_ui.hpp"
#include "app/crypto/crypto.hpp"
#include "app/crypto/crypto_ui.hpp"
#include "app/crypto/proposal.hpp"
#include "app/crypto/review.hpp"
#include "app/pane_actions.hpp"
#include "app/replies.hpp"
#include "platform/kesto.h"

namespace app::crypto::runtime {
namespace {

void expireApproval(crypto::Controller& c, double now) {
    if (c.approval.nonce == 0 || now <= c.approval.page_deadline) return;
    kesto_crypto_disconnect();
    c.approval = {};
    c.awaiting_verification = false;
    crypto::status(c, approvalExpired, true);
}

} // namespace

base::Result<void> start(App& app) {
    crypto::Controller& c = crypto::controller();
    // One start per process; nothing of an earlier controller carries over.
    c = crypto::Controller{};
    c.running = true;
    c.media_clock = [&app] { return app.clock.mediaSeconds(); };
    c.history = [&app](std::uint64_t token, std::int32_t status, std::string_view body) {
        replies::received(app, token, status, body);
    };
    // A new market or scope starts from the ticket's defaults, without the plan staged for the
    // previous one.
    c.reset_ticket = [&app] { crypto::resetTicket(app); };
    // A stored review is shown in the crypto pane's Trade mode, which the focused pane keeps.
    c.show_review = [&app] {
        app.commands.cryptoView = commands::CryptoView::summary;
        pane_actions::syncFocused(app);
    };
    TRY(crypto::init(c, app.globals.status, app.globals.offline));
    // Without a usable Keychain everything but trading works; the crypto status says why.
    if (const char* reason = kesto_crypto_keychain_reason(); reason != nullptr && *reason != '\0')
        crypto::notice(c, reason);
    app.globals.crypto_state_absent = c.first_run;
    crypto_ui::syncIndicators(app);
    return {};
}

void tick(App& app, double now) {
    crypto::Controller& c = crypto::controller();
    if (app.globals.workspace_loaded && app.panes.workspace) {
        const workspace::Workspace& ws = *app.panes.workspace;
        crypto::pruneCancelTargets(c, [&](std::uint64_t pane) { return ws.pane(pane) != nullptr; });
    }
    // Agent operations and venue replies can change the network between actions.
    crypto_ui::syncIndicators(app);
    if (c.offline) return;
    crypto::proposalTick(c, now);
    expireApproval(c, now);
    account::tick(c, now);
}

void shutdown(App&) {
    crypto::Controller& c = crypto::controller();
    kesto_crypto_disconnect();
    c.approval = {};
    if (c.close_stream) c.close_stream();
    if (auto persisted = crypto::persist(c); !persisted) crypto::showError(c, persisted.error());
    c.running = false;
}

void teardown(App&) { crypto::deinit(crypto::controller()); }

} // namespace app::crypto::runtime
