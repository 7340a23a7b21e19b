#include "trading/crypto_session.hpp"

#include "trading/venue_json.hpp"

namespace trading::crypto_session {
namespace {

bool hasOrderId(const json::Value& status, std::string_view member) {
    const json::Value* placed = status.find(member);
    if (!placed || !placed->isObject()) return false;
    const auto id = venue_json::unsignedInteger(placed->find("oid"));
    return id && *id != 0;
}

LegState legState(const json::Value& status) {
    if (status.isObject()) {
        const json::Value* error = status.find("error");
        if (error && error->isString()) return LegState::rejected;
        if (hasOrderId(status, "resting") || hasOrderId(status, "filled")) return LegState::accepted;
        return LegState::unknown;
    }
    const std::string* text = status.asString();
    if (text && (*text == "waitingForFill" || *text == "waitingForTrigger")) return LegState::accepted;
    return LegState::unknown;
}

const json::Array* statusesOf(const json::Value& reply) {
    const json::Value* response = reply.find("response");
    const json::Value* data = response && response->isObject() ? response->find("data") : nullptr;
    const json::Value* statuses = data && data->isObject() ? data->find("statuses") : nullptr;
    return statuses ? statuses->asArray() : nullptr;
}

} // namespace

OrderOutcome orderOutcome(const json::Value& reply, std::size_t legCount) {
    OrderOutcome outcome;
    if (legCount < 2 || legCount > maxLegs) return outcome;

    const json::Value* statusMember = reply.find("status");
    const std::string* status = statusMember ? statusMember->asString() : nullptr;
    if (status && *status == "err") {
        outcome.phase = Phase::rejected;
        for (std::size_t i = 0; i < legCount; ++i) outcome.legs[i] = LegState::rejected;
        return outcome;
    }
    if (!status || *status != "ok") return outcome;

    const json::Array* statuses = statusesOf(reply);
    if (!statuses || statuses->size() != legCount) return outcome;

    std::size_t accepted = 0;
    std::size_t rejected = 0;
    for (std::size_t i = 0; i < legCount; ++i) {
        outcome.legs[i] = legState((*statuses)[i]);
        accepted += outcome.legs[i] == LegState::accepted;
        rejected += outcome.legs[i] == LegState::rejected;
    }
    if (accepted == legCount) outcome.phase = Phase::accepted;
    else if (rejected == legCount) outcome.phase = Phase::rejected;
    return outcome;
}

} // namespace trading::crypto_session
