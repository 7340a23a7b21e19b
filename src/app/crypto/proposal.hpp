// Agent trade proposals: an unsigned plan staged in front of the user. It is active only while
// the venue, network, owner, selected market and ticket still match what the agent prepared, and
// its order may be reviewed only once the venue has confirmed the plan's leverage recently.
#pragma once

#include "app/crypto/crypto.hpp"

#include <string_view>

namespace app::crypto::crypto {

inline constexpr std::string_view proposalStaged =
    "Prepared trade \xc2\xb7 unsigned \xc2\xb7 user reviews leverage and order before submitting";
// A proposal's leverage must have been read from the venue this recently (media seconds), and
// the tick reads it again at most this often.
inline constexpr double proposalLeverageSeconds = 5.0;
inline constexpr double proposalRereadSeconds = 3.0;

// Stages the plan on the current scope: its ticket replaces the order ticket.
// `ReconcilePendingOrderBeforeRetry`, `DismissExistingReviewFirst`, `SelectVenueMarket`,
// `WrongProposalScope`, `InvalidText`.
base::Result<void> stageProposal(Controller& c, trading::trade_proposal::Plan plan);
// The staged plan while it still matches the scope, the market and the ticket.
const trading::trade_proposal::Plan* activeProposal(const Controller& c);
// The venue confirmed the plan's leverage and margin mode within the last 5 s.
bool proposalLeverageMatches(const Controller& c);
// The user dismisses the staged plan. `ReconcilePendingOrderBeforeRetry`.
base::Result<void> dismissProposal(Controller& c);
// The tick's leverage re-read of an active proposal's market; `now` in media seconds.
void proposalTick(Controller& c, double now);
// Kind 16: the venue's leverage of the proposal's market. `InvalidLeverage`.
base::Result<void> receiveProposalLeverage(Controller& c, const json::Value& reply);

} // namespace app::crypto::crypto
