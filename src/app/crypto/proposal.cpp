#include "app/crypto/proposal.hpp"

#include "app/crypto/markets.hpp"
#include "base/ascii.hpp"

#include <algorithm>

namespace app::crypto::crypto {
namespace {

using base::Error;
using base::fail;
using json::object;

constexpr std::uint64_t maxLeverage = 255;

trading::crypto_protocol::Network protocolNetwork(VenueNetwork network) {
    return network == VenueNetwork::live ? trading::crypto_protocol::Network::live
                                         : trading::crypto_protocol::Network::testnet;
}

} // namespace

base::Result<void> stageProposal(Controller& c, trading::trade_proposal::Plan plan) {
    const IntentPhase phase = currentScope(c).intent.phase;
    if (phase == IntentPhase::submitting || phase == IntentPhase::unknown)
        return fail(Error::ReconcilePendingOrderBeforeRetry);
    if (phase == IntentPhase::reviewed) return fail(Error::DismissExistingReviewFirst);
    const auto* market = markets::selectedMarket(c);
    if (market == nullptr) return fail(Error::SelectVenueMarket);
    if (c.venue != Venue::hyperliquid || plan.network != protocolNetwork(c.network) ||
        plan.market.view() != market->name.view())
        return fail(Error::WrongProposalScope);
    TRY(plan.owner.set(currentScope(c).owner.view()));
    plan.createdMs = wallNow(c);
    c.ticket = plan.entry;
    c.proposal = plan;
    ++c.revision;
    status(c, proposalStaged, false);
    return {};
}

const trading::trade_proposal::Plan* activeProposal(const Controller& c) {
    if (!c.proposal) return nullptr;
    const auto* market = markets::selectedMarket(c);
    const auto& plan = *c.proposal;
    if (market == nullptr || c.venue != Venue::hyperliquid || plan.network != protocolNetwork(c.network))
        return nullptr;
    if (plan.owner.view() != currentScope(c).owner.view() || plan.market.view() != market->name.view())
        return nullptr;
    if (!(plan.entry == c.ticket)) return nullptr;
    return &plan;
}

bool proposalLeverageMatches(const Controller& c) {
    const auto* plan = activeProposal(c);
    const auto& read = c.proposal_leverage;
    if (plan == nullptr || read.read_at <= 0 || !read.valid) return false;
    const double age = mediaNow(c) - read.read_at;
    if (age < 0 || age > proposalLeverageSeconds) return false;
    const bool cross = plan->marginMode == trading::trade_proposal::MarginMode::cross;
    return read.leverage == plan->leverage && read.cross == cross;
}

base::Result<void> dismissProposal(Controller& c) {
    const IntentPhase phase = currentScope(c).intent.phase;
    if (phase == IntentPhase::submitting || phase == IntentPhase::unknown)
        return fail(Error::ReconcilePendingOrderBeforeRetry);
    c.proposal.reset();
    ++c.revision;
    return {};
}

void proposalTick(Controller& c, double now) {
    if (c.offline || activeProposal(c) == nullptr || currentScope(c).owner.empty()) return;
    if (now - c.proposal_leverage.last_check < proposalRereadSeconds) return;
    c.proposal_leverage.last_check = now;
    const bool pending = std::any_of(c.pending.begin(), c.pending.end(), [&](const Request& request) {
        return request.kind == RequestKind::proposalLeverage && request.generation == c.generation;
    });
    if (pending) return;
    const json::Value body = object({{"type", "activeAssetData"},
                                     {"user", currentScope(c).owner.view()},
                                     {"coin", c.selected_market->view()}});
    if (auto sent = send(c, {.kind = RequestKind::proposalLeverage, .path = "/info", .body = &body}); !sent)
        showError(c, sent.error());
}

base::Result<void> receiveProposalLeverage(Controller& c, const json::Value& reply) {
    if (activeProposal(c) == nullptr) return {};
    auto& read = c.proposal_leverage;
    // A reply that does not hold leaves no earlier reading standing.
    read.read_at = 0;
    if (!base::ascii::equalsIgnoringCase(json::memberText(reply, "user"), currentScope(c).owner.view()) ||
        !c.selected_market || json::memberText(reply, "coin") != c.selected_market->view())
        return fail(Error::WrongProposalScope);
    const json::Value& leverage = json::memberOrNull(reply, "leverage");
    const auto* value = json::memberOrNull(leverage, "value").asInteger();
    const std::string_view type = json::memberText(leverage, "type");
    if (value == nullptr || *value < 1 || static_cast<std::uint64_t>(*value) > maxLeverage ||
        (type != "cross" && type != "isolated"))
        return fail(Error::InvalidLeverage);
    read.leverage = static_cast<std::uint8_t>(*value);
    read.valid = true;
    read.cross = type == "cross";
    read.read_at = mediaNow(c);
    return {};
}

} // namespace app::crypto::crypto
