// What a venue's answers about a sent request mean for its journal entry: the result of a
// submission, and the reconciliation of an order, a cancel, a leverage change or a bracket's legs;
// also what a submission the transport refused records, and what a reconciliation asks the venue.
// Each reading checks the answer first and refuses it with the entry untouched, then moves the
// entry and says what the trader is told; saving and refreshing are the caller's.
#pragma once

#include "base/result.hpp"
#include "trading/order_journal.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trading::order_reconciliation {

inline constexpr std::string_view unknownResult = "Unknown venue result \xc2\xb7 reconcile before retrying";
inline constexpr std::string_view accepted = "Venue accepted the request \xc2\xb7 refreshing account";
inline constexpr std::string_view everyLegAccepted =
    "Venue accepted every setup leg \xc2\xb7 exits activate under parent-fill rules";
inline constexpr std::string_view everyLegRejected =
    "Venue rejected every setup leg \xc2\xb7 inspect the request before changing it";
inline constexpr std::string_view partlyAccepted =
    "Setup partly accepted or unverified \xc2\xb7 reconcile every leg; exits may be absent";
inline constexpr std::string_view orderNotFound = "Order not found yet \xc2\xb7 submission remains uncertain";
inline constexpr std::string_view orderReconciled =
    "Order reconciled with the venue \xc2\xb7 inspect open orders and fills";
inline constexpr std::string_view leverageVerified = "Leverage verified with the venue";
inline constexpr std::string_view leverageDiffers =
    "Leverage differs from the request \xc2\xb7 inspect account";
inline constexpr std::string_view deriveAccepted =
    "Derive accepted the request \xc2\xb7 inspect orders and fills";
inline constexpr std::string_view deriveReconciled = "Derive order reconciled with the venue";
inline constexpr std::string_view legUnidentified =
    "A setup leg is not identified yet \xc2\xb7 keep the request unresolved and inspect positions";
inline constexpr std::string_view everyLegIdentified =
    "Every setup leg identified \xc2\xb7 inspect leg statuses; canceled or rejected exits do not protect "
    "positions";

// What follows from one answer.
struct Reading {
    // The status line's new text, shown as an error when `alarm`; none leaves the line as it is.
    // It may point into the reply.
    std::optional<std::string_view> shown;
    bool alarm = false;
    // The entry moved: the journal is saved and the account read again.
    bool moved = false;
    // The order the ticket proposed is placed or settled, so its proposal is spent.
    bool spent = false;
};

// A submission the transport refused before it returned: no byte of it left, so the entry is
// rejected, which settles it, and every leg's status (a single order's in the first slot) gives the
// transport's reason. Answers the status line.
std::string notSent(order_journal::OrderIntent& intent, std::string_view reason);

// What the reconciliation asks the venue about an entry's own identity, and which reading takes
// the answer. It never carries the request itself again.
enum class Question : std::uint8_t { orderStatus, leverageStatus };
struct StatusQuery {
    Question question = Question::orderStatus;
    std::string_view path;
    json::Value body;
};

// Hyperliquid, for the entry of `owner`: "activeAssetData" for a leverage entry, else
// "orderStatus" by client order id or else by order id. `NoOrderIdentityToReconcile`.
base::Result<StatusQuery> hyperliquidStatusQuery(const order_journal::OrderIntent& intent,
                                                 std::string_view owner);
// "orderStatus" for one leg of a bracket entry of `owner`, by the leg's client order id.
StatusQuery legStatusQuery(std::string_view cloid, std::string_view owner);
// Derive, under the entry's subaccount: its order by venue id, else the order history from a
// minute before the entry was created, where its label finds it.
StatusQuery deriveStatusQuery(const order_journal::OrderIntent& intent);

// The "/exchange" reply to the entry's submission; one to an entry no longer submitting reads as
// nothing at all. A venue's own refusal text becomes the shown line.
base::Result<Reading> submission(order_journal::OrderIntent& intent, const json::Value& reply);

// "orderStatus" for the entry's order, by client order id or else by order id. `nowMs` is Unix
// milliseconds. `ReconciliationIdentityMismatch`, `WaitForRequestExpiryBeforeReconciling` while a
// cancel's order is still open before the cancel expires.
base::Result<Reading> orderStatus(order_journal::OrderIntent& intent, const json::Value& reply,
                                  std::uint64_t nowMs);

// "activeAssetData" for a leverage entry: resolved when it matches the signed request, rejected
// once the request has expired (`nowMs`, Unix milliseconds) and it still does not. An error
// reading the entry's action.
base::Result<Reading> leverageStatus(order_journal::OrderIntent& intent, const json::Value& reply,
                                     std::uint64_t nowMs);

// "orderStatus" for one leg of a bracket entry; the entry resolves once every leg is identified.
// `InvalidBracketOrder`, `ReconciliationIdentityMismatch`, `InvalidVenueOrderStatus`, or an error
// reading the action.
base::Result<Reading> bracketStatus(order_journal::OrderIntent& intent, std::uint8_t leg,
                                    const json::Value& reply);

// Derive's reply to the entry's submission, without an "error": accepted when it names an order
// id under the entry's subaccount, else unknown. False when it is left unknown.
bool deriveAcknowledged(order_journal::OrderIntent& intent, const json::Value& reply);

// Derive's order by its venue id, or the reviewed label in the order history.
// `SubmissionUncertainReconcileBeforeRetry` when neither names it.
base::Result<Reading> deriveOrderStatus(order_journal::OrderIntent& intent, const json::Value& reply);

} // namespace trading::order_reconciliation
