#include "app/crypto/bracket.hpp"

namespace app::crypto::bracket {
namespace {

using base::Error;
using base::fail;

std::string_view stringMember(const json::Value& value, std::string_view key) {
    const auto* member = value.find(key);
    const auto* text = member != nullptr ? member->asString() : nullptr;
    return text != nullptr ? std::string_view{*text} : std::string_view{};
}

constexpr std::size_t maxLegStatus = 63;

} // namespace

base::Result<void> receiveBracketStatus(crypto::Controller& c, std::uint8_t leg, const json::Value& reply) {
    auto& intent = crypto::currentScope(c).intent;
    if (intent.leg_count < 2 || leg >= intent.leg_count) return fail(Error::InvalidBracketOrder);
    if (stringMember(reply, "status") != "order") {
        crypto::status(c, legUnidentified, true);
        return {};
    }
    const json::Value action = TRY(json::parse(intent.action.view()));
    const auto* orders = action.find("orders");
    const auto* legs = orders != nullptr ? orders->asArray() : nullptr;
    if (legs == nullptr || legs->size() != intent.leg_count) return fail(Error::InvalidBracketOrder);
    const json::Value& sent = (*legs)[leg];

    static const json::Value none;
    const auto* statusObject = reply.find("order");
    const json::Value& statusValue = statusObject != nullptr ? *statusObject : none;
    const auto* venueOrder = statusValue.find("order");
    const json::Value& order = venueOrder != nullptr ? *venueOrder : none;
    if (stringMember(order, "cloid") != stringMember(sent, "c") ||
        stringMember(order, "coin") != intent.market.view())
        return fail(Error::ReconciliationIdentityMismatch);

    const auto* legStatus = statusValue.find("status");
    const auto* text = legStatus != nullptr ? legStatus->asString() : nullptr;
    if (text == nullptr || text->empty() || text->size() > maxLegStatus)
        return fail(Error::InvalidVenueOrderStatus);
    TRY(intent.leg_status[leg].set(*text));
    intent.leg_states[leg] = trading::order_journal::LegState::resolved;
    intent.reconcile_mask = static_cast<std::uint8_t>(intent.reconcile_mask | (1u << leg));

    const auto all = static_cast<std::uint8_t>((1u << intent.leg_count) - 1);
    if ((intent.reconcile_mask & all) == all) {
        intent.phase = trading::order_journal::IntentPhase::resolved;
        if (c.discard_proposal) c.discard_proposal();
        crypto::status(c, everyLegIdentified, true);
    }
    return {};
}

base::Result<void> handleBracketReply(crypto::Controller& c, const crypto::Request& request,
                                      const json::Value& reply) {
    TRY(receiveBracketStatus(c, request.leg, reply));
    TRY(crypto::persist(c));
    if (c.refresh_account) TRY(c.refresh_account());
    return {};
}

} // namespace app::crypto::bracket
