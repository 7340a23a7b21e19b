#include "app/crypto/runtime.hpp"

#include "app/commands/security_lookup.hpp"
#include "app/crypto/account.hpp"
#include "app/crypto/crypto.hpp"
#include "app/crypto/panes/actions.hpp"
#include "app/crypto/panes/panes_draw.hpp"
#include "app/crypto/proposal.hpp"
#include "app/crypto/review.hpp"
#include "app/crypto/venue_stream.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/shell/app.hpp"
#include "app/shell/exports.hpp"
#include "app/shell/render.hpp"
#include "app/window/popouts.hpp"
#include "boundary/kesto.h"

#include <algorithm>
#include <array>

namespace app::crypto::runtime {
namespace {

constexpr std::uint32_t expiryRedrawMilliseconds = 16;

void expireApproval(App& app, crypto::Controller& c, double now) {
    if (c.approval.nonce == 0 || now <= c.approval.page_deadline) return;
    kesto_crypto_disconnect();
    c.approval = {};
    c.awaiting_verification = false;
    crypto::status(c, approvalExpired, true);
    app.status.set(approvalExpired, true);
    kesto_redraw_after(expiryRedrawMilliseconds);
}

// Tab headers and the frame above a docked pane's rows, and a popout's title bar, in points.
constexpr double tabHeader = 26;
constexpr double popoutHeader = 28;

// The names of the venue markets the crypto panes show now: the active pane of every tab group,
// then every floating pane, each market once and at most 80.
std::vector<std::string> visibleMarkets(App& app) {
    std::vector<std::string> names;
    const workspace::Workspace* ws = app.panes.workspace ? &*app.panes.workspace : nullptr;
    if (!app.panes.workspaceLoaded || ws == nullptr) return names;
    const crypto::Controller& c = app.crypto;
    std::array<std::uint64_t, crypto_ui::interestCapacity> indices{};
    const auto collect = [&](const workspace::Pane& pane, double rows) {
        const std::size_t n = crypto_ui::collectMarketInterest(app, pane, indices, std::max(rows, 0.0));
        for (std::size_t i = 0; i < n && names.size() < crypto_ui::interestCapacity; ++i) {
            if (indices[i] >= c.market_data.markets.size()) continue;
            std::string name{c.market_data.markets[indices[i]].name.view()};
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
        }
    };
    const double scale = app.ui.verticalScale > 0 ? app.ui.verticalScale : 1.0;
    const render::SurfaceLayout surfaces = render::layout(app, app.window.width, app.window.height);
    const ui::Rect& area = surfaces[ui::surface::workspace];
    if (const auto layout = workspace_draw::workspaceLayout(app, {0, 0, area.w, area.h / scale})) {
        for (const workspace::GroupFrame& group : layout->groups)
            if (const workspace::Pane* pane = ws->pane(group.active))
                collect(*pane, std::max(group.frame.h - 2 / scale, 0.0) - tabHeader);
    }
    for (const popouts::PopoutRecord& record : app.popouts.records)
        if (const workspace::Pane* pane = ws->pane(record.pane); pane != nullptr && pane->floating)
            collect(*pane, record.height / scale - popoutHeader);
    return names;
}

} // namespace

base::Result<void> start(App& app) {
    crypto::Controller& c = app.crypto;
    // One start per process; nothing of an earlier controller carries over.
    c = crypto::Controller{};
    c.register_markets = [&app](std::span<const trading::crypto_model::Market> markets) {
        return security_lookup::registerVenueMarkets(app, markets);
    };
    // A journal that could not be loaded is held rather than failed: the status says why, and
    // everything but trading goes on.
    if (auto initialised = crypto::init(c, app.status, app.session.offline, exports::cryptoCallbacks());
        !initialised && !c.journal_hold)
        return initialised;
    // Without a usable Keychain everything but trading works; the crypto status says why.
    if (const char* reason = kesto_crypto_keychain_reason(); reason != nullptr && *reason != '\0')
        crypto::notice(c, reason);
    app.session.cryptoStateAbsent = c.first_run;
    crypto_ui::syncIndicators(app);
    return {};
}

void tick(App& app, double now) {
    crypto::Controller& c = app.crypto;
    if (app.panes.workspaceLoaded && app.panes.workspace) {
        const workspace::Workspace& ws = *app.panes.workspace;
        crypto::pruneCancelTargets(c, [&](std::uint64_t pane) { return ws.pane(pane) != nullptr; });
    }
    // Agent operations and venue replies can change the network between actions.
    crypto_ui::syncIndicators(app);
    if (c.offline) return;
    crypto::proposalTick(c, now);
    venue_stream::tickTickers(c, now, visibleMarkets(app));
    expireApproval(app, c, now);
    venue_stream::tickStream(c, now);
    account::tick(c, now);
}

void shutdown(App& app) {
    crypto::Controller& c = app.crypto;
    kesto_crypto_disconnect();
    c.approval = {};
    venue_stream::closeStream(c);
    if (!c.journal_hold) {
        if (auto persisted = crypto::persist(c); !persisted) crypto::showError(c, persisted.error());
    }
}

void teardown(App& app) { crypto::deinit(app.crypto); }

} // namespace app::crypto::runtime
