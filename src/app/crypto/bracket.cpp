#include "app/crypto/bracket.hpp"

#include "app/crypto/account.hpp"

#include "trading/order_reconciliation.hpp"

namespace app::crypto::bracket {

base::Result<void> receiveBracketStatus(crypto::Controller& c, std::uint8_t leg, const json::Value& reply) {
    const auto reading =
        TRY(trading::order_reconciliation::bracketStatus(crypto::currentScope(c).intent, leg, reply));
    if (reading.spent) c.proposal.reset();
    if (reading.shown) crypto::status(c, *reading.shown, reading.alarm);
    return {};
}

base::Result<void> handleBracketReply(crypto::Controller& c, const crypto::Request& request,
                                      const json::Value& reply) {
    TRY(receiveBracketStatus(c, request.leg, reply));
    TRY(crypto::persist(c));
    TRY(account::refreshAccount(c, crypto::mediaNow(c)));
    return {};
}

} // namespace app::crypto::bracket
