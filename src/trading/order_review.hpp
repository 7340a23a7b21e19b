// What a review of an order, a leverage change or a cancellation decides: the checks that refuse
// it, in their order, and the request body and journal entry it builds. The caller reads its own
// state into a `Snapshot` for each step and does what lies between the steps: drawing the ids and
// the signing nonce, selecting a cancelled order's market, storing and persisting the entry.
#pragma once

#include "base/result.hpp"
#include "trading/crypto_model/book.hpp"
#include "trading/crypto_model/market.hpp"
#include "trading/crypto_model/order.hpp"
#include "trading/order_journal.hpp"
#include "trading/trade_proposal.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace trading::order_review {

using order_journal::IntentOperation;
using order_journal::IntentPhase;
using order_journal::Venue;
using order_journal::VenueNetwork;

// A review lives this long, in wall-clock milliseconds.
inline constexpr std::uint64_t reviewLifeMs = 30000;
// The account must have been refreshed this recently (media seconds) to trade.
inline constexpr double accountFreshSeconds = 30.0;
// A book counts as fresh for this long after it arrived (media seconds) and this far behind the
// wall clock (venue milliseconds).
inline constexpr double bookFreshSeconds = 3.0;
inline constexpr std::uint64_t bookLagMs = 3000;
// Derive nonces are the signing nonce times this.
inline constexpr std::uint64_t deriveNonceScale = 1000000;
// A Derive order's size times its maximum fee per unit may not pass this.
inline constexpr std::string_view deriveFeeCap = "100";

inline constexpr std::string_view reviewReady = "Review this exact request \xc2\xb7 expires in 30 seconds";

// The two clocks a review reads: the media clock in seconds, which books and account refreshes
// are stamped with, and the wall clock in Unix milliseconds, which venue times are.
struct Clock {
    double media = 0;
    std::uint64_t wall_ms = 0;
};

// What a review reads of the trading state at one step. The views, spans and references point
// into that state and are read only within the call they are filled for.
struct Snapshot {
    const crypto_model::Book& book;
    const crypto_model::OrderDraft& ticket;
    VenueNetwork network = VenueNetwork::testnet;
    Venue venue = Venue::hyperliquid;
    // The order journal could not be read, so it may hold orders still to reconcile.
    bool journal_held = false;
    // The live network's consent holds for this scope.
    bool live_unlocked = false;
    std::string_view owner;
    // The address of the scope's agent key, and whether the venue approved it.
    std::string_view agent;
    bool agent_verified = false;
    // Media seconds of the last account refresh; 0 when never.
    double account_refreshed = 0;
    // The phase of the scope's journal entry.
    IntentPhase phase = IntentPhase::empty;
    // The selected market's name, and where the loaded venue markets hold it.
    std::optional<std::string_view> selected;
    std::span<const crypto_model::Market> markets;
    std::optional<std::size_t> selected_index;
    // The agent's staged plan while it is the ticket's, and whether its leverage was read back.
    const trade_proposal::Plan* proposal = nullptr;
    bool proposal_leverage_verified = false;
    // The account's open orders as the venue listed them; null until read.
    const json::Value* open_orders = nullptr;
    // The scope's Derive subaccount, in decimal.
    std::string_view subaccount;
};

// What one review operation hands to the shared last step: the body and identity of the request.
struct Draft {
    std::string action;
    IntentOperation operation = IntentOperation::order;
    std::string cloid;
    std::uint64_t order_id = 0;
    std::string venue_order_id;
    std::uint64_t subaccount = 0;
    // Derive orders: the stored nonce is the signing nonce times deriveNonceScale.
    bool derive_nonce = false;
};

// The ids drawn for one review.
struct Stamp {
    std::string_view id;
    std::uint64_t nonce = 0;
};

// A Derive order that passed its checks: the price it is sent at and the subaccount it is of.
struct DeriveOrder {
    std::string instrument;
    std::string price;
    std::uint64_t subaccount = 0;
};

// The open order a cancellation found: its market and client order id (empty when it has none).
struct CancelTarget {
    std::string market;
    std::string cloid;
};

// The selected market among the loaded ones; none when no market is selected or the list has
// no such entry.
const crypto_model::Market* selectedMarket(const Snapshot& s);

// The book rule every Hyperliquid order and every Derive market order needs: arrived within
// bookFreshSeconds and not in the future, both sides present, and a venue time at most bookLagMs
// behind the wall clock.
bool freshBook(const crypto_model::Book& book, Clock now);

// Whether a contract name belongs to what the selected market trades with: on Hyperliquid, a
// perpetual of the selected market's dex; on Derive, any instrument.
bool executionContract(Venue venue, std::optional<std::string_view> selected, std::string_view name);

// A Derive subaccount id in decimal, other than 0. `ExplicitSubaccountRequired`.
base::Result<std::uint64_t> subaccountId(std::string_view digits);

// The first readiness checks, who may trade and on what account: an unreadable journal
// (`OrderJournalUnreadable`), then `LiveTradingLocked`, `WalletApprovalRequired`,
// `RefreshAccountBeforeTrading`.
base::Result<void> tradingAllowed(const Snapshot& s, Clock now);

// The five checks that open both review and submission, first failure wins: an unreadable
// journal (`OrderJournalUnreadable`), then `LiveTradingLocked`, `WalletApprovalRequired`,
// `RefreshAccountBeforeTrading`, `ReconcilePendingOrderBeforeRetry`, `SelectVenueMarket`.
base::Result<void> readiness(const Snapshot& s, Clock now);

// The checks again, then the complete entry: the draft stamped with the ids, created now and
// expiring reviewLifeMs later, reviewed. `InvalidText` for a text that does not fit, `Overflow`
// for a Derive nonce, `InvalidBracketOrder` for a grouped action of other than 2 or 3 orders.
base::Result<order_journal::OrderIntent> intent(const Snapshot& s, const Draft& draft, Stamp stamp,
                                                Clock now);

// A Hyperliquid order, before its client order id is drawn: `OrderJournalUnreadable`,
// `FreshVenueBookRequired`, `SelectVenueMarket`.
base::Result<void> hyperliquidOrderReady(const Snapshot& s, Clock now);
// The Hyperliquid order of the staged plan, or else of the ticket, under `cloid`, with the plan's
// leverage, budget and minimum checked and the network's value cap.
base::Result<Draft> hyperliquidOrder(const Snapshot& s, std::string_view cloid, Clock now);

// A Derive order, before its label is drawn: the ticket's kind, fee and subaccount, the market
// order's price from a fresh book, the venue's trade rules, the value cap and the fee cap.
base::Result<DeriveOrder> deriveOrder(const Snapshot& s, Clock now);
// The Derive order parameters of a checked order under its label.
Draft deriveOrderDraft(const crypto_model::OrderDraft& ticket, const DeriveOrder& order,
                       std::string_view label);

// A Hyperliquid leverage change of the selected market: `OrderJournalUnreadable`,
// `SelectVenueMarket`, `DeriveLeverageSetByVenueMargin`, `InvalidLeverage`.
base::Result<Draft> leverage(const Snapshot& s, std::uint8_t leverage, bool cross);

// The open Hyperliquid order a cancellation is of, on the selected market's dex, after the
// journal, pending and first three readiness checks. `OpenOrderNotFoundForSelectedMarket`,
// `InvalidText`.
base::Result<CancelTarget> hyperliquidCancelTarget(const Snapshot& s, std::uint64_t orderId, Clock now);
// The cancel body once the order's market is the selected one. `SelectVenueMarket`.
base::Result<Draft> hyperliquidCancel(const Snapshot& s, std::uint64_t orderId, const CancelTarget& target);

// The open Derive order of the scope's subaccount a cancellation is of. `OrderJournalUnreadable`,
// `ReconcilePendingOrderBeforeRetry`, `InvalidOrderId`, `OpenOrderNotFoundForSelectedMarket`,
// `ExplicitSubaccountRequired`, `InvalidText`.
base::Result<CancelTarget> deriveCancelTarget(const Snapshot& s, std::string_view orderId);
// The cancel body once the order's instrument is the selected market. `SelectVenueMarket`,
// `ExplicitSubaccountRequired`.
base::Result<Draft> deriveCancel(const Snapshot& s, std::string_view orderId, const CancelTarget& target);

// Which loaded market a cancelled order's is, by exact name; none when it is already selected.
// `ReconcilePendingOrderBeforeRetry`, `UnknownVenueMarket`.
base::Result<std::optional<std::size_t>> cancelMarket(const Snapshot& s, std::string_view name);

} // namespace trading::order_review
