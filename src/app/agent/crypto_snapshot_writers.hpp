// The JSON forms agents read of the ticket draft, the execution preview and a proposal: written
// in the crypto snapshot and in the trade-preparation replies, optional values as null.
#pragma once

#include "trading/crypto_model/order.hpp"
#include "trading/execution_preview.hpp"
#include "trading/trade_proposal.hpp"
#include "json/value.hpp"

namespace app::crypto::crypto_rpc {

inline constexpr std::string_view proposalSubmission =
    "User reviews leverage if needed, then reviews and confirms the order. Leverage is not a "
    "maximum-loss guarantee.";

json::Value draftJson(const trading::crypto_model::OrderDraft& ticket);
json::Value previewJson(const trading::execution_preview::ExecutionPreview& preview);
json::Value proposalJson(const trading::trade_proposal::Plan& plan, bool leverageVerified);

} // namespace app::crypto::crypto_rpc
