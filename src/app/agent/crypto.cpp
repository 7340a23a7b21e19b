#include "app/agent/crypto.hpp"

#include "app/agent/arguments.hpp"
#include "app/agent/crypto_operations.hpp"
#include "app/agent/crypto_snapshot_writers.hpp"
#include "app/agent/live.hpp"
#include "app/agent/reply_writer.hpp"
#include "app/agent/research_arguments.hpp"
#include "app/commands/security_lookup.hpp"
#include "app/crypto/proposal.hpp"
#include "app/crypto/review.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "app/window/popouts.hpp"
#include "app/window/preferences_window.hpp"
#include "boundary/kesto.h"

namespace app::rpc {
namespace {

namespace crypto_rpc = crypto::crypto_rpc;
using base::Error;

constexpr std::string_view preparedTitle = "Prepared trade \xc2\xb7 user confirmation";
constexpr std::string_view preparedNote =
    "Unsigned proposal focused in front. User reviews leverage and then the order in the app. No wallet "
    "authorization, leverage update, signing or submission occurred. Fees/funding are extra; margin is not a "
    "loss cap.";

json::Value previewValue(const crypto::crypto::Controller& c) {
    const auto preview = crypto::crypto::executionPreview(c);
    return preview ? crypto_rpc::previewJson(*preview) : json::Value{};
}

} // namespace

base::Result<const char*> rpcCrypto(App& app, const json::Value& arguments) {
    crypto::crypto::Controller& c = app.crypto;
    TRY(crypto_rpc::rpc(app, arguments));
    const crypto_rpc::MarketPage page = TRY(crypto_rpc::marketPage(arguments));
    const std::string_view dataNetwork = live::networkName(app.view.liveNetwork());
    const json::Value snapshot = TRY(crypto_rpc::snapshot(app, c, page.offset, page.limit, dataNetwork));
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
    crypto::crypto::Controller& c = app.crypto;
    const trading::trade_proposal::Plan plan = TRY(crypto_rpc::preparePlan(c, arguments));
    TRY(pane_actions::openPanel(app, pane_actions::BoundPanel::portfolio));
    workspace::Pane* pane = pane_actions::focusedPane(app);
    if (pane == nullptr) return base::fail(Error::NoFocusedPane);
    // The proposal in front: the Trade section, not the options list, scrolled to the top.
    app.commands.cryptoView = commands::CryptoView::summary;
    app.cryptoUi.optionsOnly = false;
    TRY(pane->setTitle(preparedTitle));
    app.panes.bound.listOffset = 0;
    const std::uint64_t paneId = pane->id;
    TRY(crypto::crypto::stageProposal(c, plan));
    pane_actions::syncFocused(app);
    kesto_redraw();
    const auto* active = crypto::crypto::activeProposal(c);
    const json::Value proposal =
        active != nullptr ? crypto_rpc::proposalJson(*active, crypto::crypto::proposalLeverageMatches(c))
                          : json::Value{};
    const json::Value preview = previewValue(c);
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

namespace {

constexpr std::string_view shownNote =
    "Visible public evidence pane. Read terminal_bars, terminal_order_flow or terminal_live_view using this "
    "pane_id. Stream values change; compare source timestamps. Historical API windows may exceed the chart's "
    "visible range.";
constexpr std::size_t maxTitleBytes = 128;
constexpr std::uint64_t lastRangePreset = rangePresetCount - 1;
constexpr std::array researchPanes = {workspace::PaneKind::chart, workspace::PaneKind::book,
                                      workspace::PaneKind::tape, workspace::PaneKind::funding};

// What the agent asked to see: a pane kind on a security, and for a chart its interval and range.
struct ShownMarket {
    workspace::PaneKind kind = workspace::PaneKind::chart;
    std::string_view symbol;
    market::market_types::Timeframe interval = market::market_types::Timeframe::h1;
    std::uint8_t range = defaultRange;
};

std::string_view kindName(workspace::PaneKind kind) { return paneKindNames[static_cast<std::size_t>(kind)]; }

base::Result<ShownMarket> shownMarket(const App& app, const json::Value& arguments) {
    TRY(crypto::research::only(arguments, {"contract", "network", "pane", "interval", "range_index"}));
    const std::string_view network = TRY(crypto::research::text(arguments, "network"));
    if (network != live::networkName(app.view.liveNetwork())) return base::fail(Error::PublicNetworkChanged);
    const std::string_view contract = TRY(crypto::research::text(arguments, "contract"));
    const std::optional<std::size_t> security = app.registry.findContract(contract);
    if (!security) return base::fail(Error::UnknownVenueContract);
    ShownMarket shown{.symbol = app.registry.record(*security).key};
    const std::string_view pane = TRY(crypto::research::text(arguments, "pane"));
    const auto kind = std::ranges::find(researchPanes, pane, kindName);
    if (kind == researchPanes.end()) return base::fail(Error::InvalidResearchPane);
    shown.kind = *kind;
    const json::Value* interval = arguments.find("interval");
    if (interval != nullptr) {
        const std::string_view label = TRY(crypto::research::text(arguments, "interval"));
        shown.interval = TRY(market::market_types::parseTimeframe(label));
    }
    const json::Value* range = arguments.find("range_index");
    const bool ranged = range != nullptr && !range->isNull();
    if (ranged) {
        const std::uint64_t index = TRY(crypto::research::integer(arguments, "range_index"));
        if (index > lastRangePreset) return base::fail(Error::InvalidResearchPaneArguments);
        shown.range = static_cast<std::uint8_t>(index);
    }
    if (shown.kind != workspace::PaneKind::chart && (interval != nullptr || range != nullptr))
        return base::fail(Error::InvalidResearchPaneArguments);
    return shown;
}

bool showsMarket(const workspace::Pane& pane, const ShownMarket& shown) {
    if (pane.kind != shown.kind || pane.symbol != shown.symbol) return false;
    return pane.kind != workspace::PaneKind::chart ||
           (pane.interval == shown.interval && pane.range == shown.range);
}

base::Result<ui::PaneId> addMarketPane(App& app, const ShownMarket& shown, std::string_view contract) {
    TRY(security_lookup::ensureSlots(app));
    const ui::PaneId id =
        TRY(pane_actions::addDockedPane(app, shown.kind, shown.symbol, workspace::DockZone::right));
    preferences_window::applyPanelDefaults(app, id);
    workspace::Pane* pane = pane_actions::paneForId(app, id);
    if (pane == nullptr) return base::fail(Error::UnknownPane);
    if (shown.kind == workspace::PaneKind::chart) {
        // The new pane is the bound one, whose view state is written back into it on the next bind.
        pane->interval = app.view.interval = shown.interval;
        pane->range = app.view.range = shown.range;
    }
    std::string title =
        "Agent \u00B7 " + std::string{contract} + " \u00B7 " +
        std::string{shown.kind == workspace::PaneKind::chart ? market::market_types::label(shown.interval)
                                                             : kindName(shown.kind)};
    if (title.size() > maxTitleBytes) return base::fail(Error::NoSpaceLeft);
    TRY(pane->setTitle(title));
    return id;
}

} // namespace

base::Result<const char*> rpcShowMarket(App& app, const json::Value& arguments) {
    const ShownMarket shown = TRY(shownMarket(app, arguments));
    workspace::Workspace* ws = pane_actions::current(app);
    if (!app.panes.workspaceLoaded || ws == nullptr) return base::fail(Error::WorkspaceUnavailable);
    pane_actions::syncFocused(app);
    const std::string contract{*arguments.find("contract")->asString()};
    const auto found =
        std::ranges::find_if(ws->panes(), [&](const auto& pane) { return showsMarket(pane, shown); });
    const ui::PaneId id = found != ws->panes().end() ? found->id : TRY(addMarketPane(app, shown, contract));
    pane_actions::current(app)->focus(id);
    pane_actions::activateFocused(app);
    history_requests::pumpHistory(app);
    popouts::raiseFocusedPane(app);
    kesto_redraw();
    return buildReply(app.rpc, [&](ReplyWriter& writer) {
        writer.key("pane_id");
        writer.unsignedInteger(id);
        writer.key("contract");
        writer.text(contract);
        writer.key("network");
        writer.text(live::networkName(app.view.liveNetwork()));
        writer.key("pane");
        writer.text(kindName(shown.kind));
        writer.key("interval");
        writer.text(shown.kind == workspace::PaneKind::chart ? market::market_types::label(shown.interval)
                                                             : "");
        writer.key("note");
        writer.text(shownNote);
    });
}

base::Result<const char*> rpcExecutionPreview(App& app, const json::Value& arguments) {
    TRY(crypto::research::only(arguments, {}));
    const json::Value preview = previewValue(app.crypto);
    return buildReply(app.rpc, [&](ReplyWriter& writer) {
        writer.key("preview");
        writer.value(preview);
    });
}

} // namespace app::rpc
