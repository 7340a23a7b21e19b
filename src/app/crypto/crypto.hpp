// The crypto trading controller: the current venue scope, its persisted state, the status line,
// the trading keys and the venue request pipeline. The application holds the one controller; the
// native layer's venue and wallet callbacks carry no context and reach it through the exports.
#pragma once

#include "app/crypto/venue_stream_state.hpp"
#include "base/result.hpp"
#include "boundary/kesto.h"
#include "trading/crypto_model/book.hpp"
#include "trading/crypto_model/market.hpp"
#include "trading/crypto_model/order.hpp"
#include "trading/live_account.hpp"
#include "trading/order_journal.hpp"
#include "trading/order_review.hpp"
#include "trading/trade_proposal.hpp"
#include "json/value.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {
struct StatusNotice;
}

namespace app::crypto::crypto {

using trading::order_journal::Address;
using trading::order_journal::IntentId;
using trading::order_journal::IntentPhase;
using trading::order_journal::Text;
using trading::order_journal::Venue;
using trading::order_journal::VenueNetwork;

inline constexpr std::size_t statusCapacity = 511;
inline constexpr std::size_t noticeCapacity = 256;
inline constexpr std::size_t maxPending = 48;
inline constexpr std::size_t researchSlots = 8;
// Research replies larger than this are refused.
inline constexpr std::size_t maxResearchBytes = 2097152;
inline constexpr std::int32_t redrawDelayMs = 16;
inline constexpr std::string_view liveLocked = "Live \xc2\xb7 real market data \xc2\xb7 trading locked";
inline constexpr std::string_view testnetCollateral = "Testnet \xc2\xb7 virtual collateral";

// What a venue request asks for: selects its reply's staleness rules and its reader. The order
// matters: the market lists come first (markets to perpInstruments), then optionTickers, the
// selected market's book and candles, and the account kinds account to agents.
enum class RequestKind : std::uint8_t {
    markets,
    perpDexs,
    optionInstruments,
    perpInstruments,
    optionTickers,
    book,
    candles,
    account,
    spotAccount,
    openOrders,
    fills,
    agents,
    approval,
    submission,
    orderStatus,
    leverageStatus,
    proposalLeverage,
    bracketStatus,
};

constexpr std::size_t index(RequestKind k) { return static_cast<std::size_t>(k); }

inline const trading::crypto_model::OrderDraft defaultTicket{.slippageBps = 50,
                                                             .kind = trading::crypto_model::OrderKind::limit};

// Where and when the book's last snapshot was taken.
struct BookSnapshot {
    std::uint64_t venue_time = 0; // Unix milliseconds, as the venue stamped it
    double received_at = 0;       // monotonic seconds
    Text<96> market;
    Venue venue = Venue::hyperliquid;
    VenueNetwork network = VenueNetwork::testnet;
};

// One pending venue request.
struct Request {
    std::uint64_t token = 0;
    // ScopeGeneration when sent.
    std::uint64_t generation = 0;
    // The selected market's name when sent; empty when none was selected.
    Text<96> market;
    std::array<std::uint64_t, 4> event_counters{};
    // Id of the OrderIntent the request serves; empty when none.
    IntentId intent;
    RequestKind kind = RequestKind::markets;
    // Bracket leg of a bracketStatus request.
    std::uint8_t leg = 0;
};

// What a sender says about its request beyond kind, path and body.
struct Submission {
    RequestKind kind = RequestKind::markets;
    std::string_view path;
    const json::Value* body = nullptr;
    // The body exactly as written, used when `body` is null; "{}" when both are empty.
    std::string_view body_text;
    // "{}" when the request carries no authentication.
    std::string_view headers = "{}";
    bool serves_intent = false;
    std::uint8_t leg = 0;
};

// One slot of the agent's public venue data requests (token tag 0x22).
struct ResearchEntry {
    enum class State : std::uint8_t { pending, done, failed };
    std::uint64_t token = 0;
    State state = State::pending;
    bool used = false;
    // Unix milliseconds, whole seconds.
    std::uint64_t completed_ms = 0;
    std::string error;
    std::optional<json::Value> document;
    // The request as the agent gave it, checked: its resource's index in the catalog, the
    // network, and the arguments the resource takes (empty or absent otherwise).
    std::uint8_t resource = 0;
    VenueNetwork network = VenueNetwork::testnet;
    std::string contract;
    std::string dex;
    std::string interval;
    std::optional<std::uint64_t> from_ms;
    std::optional<std::uint64_t> to_ms;
    // Unix milliseconds, whole seconds.
    std::uint64_t requested_at_ms = 0;
};

// The wallet page's pending approval, written when the page opens.
struct WalletApproval {
    // 0 = no approval pending.
    std::uint64_t nonce = 0;
    std::uint64_t generation = 0;
    // Media-clock seconds.
    double page_deadline = 0;
    std::uint64_t derive_nonce = 0;
    // Unix seconds.
    std::uint64_t derive_deadline = 0;
    std::uint64_t derive_subaccount = 0;
    std::uint64_t session_expiry = 0;
};

// One bar of the selected market's recent candles.
struct Bar {
    // Unix seconds.
    std::uint64_t time = 0;
    double open = 0, high = 0, low = 0, close = 0, volume = 0;
};

// The current venue's markets, the perp dex they belong to and the selected market's candles.
struct MarketData {
    std::vector<trading::crypto_model::Market> markets;
    std::optional<std::size_t> selected;
    // Hyperliquid perp dex names; the first, the default dex, has the empty name.
    std::vector<Text<40>> dexs;
    std::size_t dex = 0;
    // A contract to select once its dex's markets have arrived; empty when none.
    Text<96> pending_contract;
    // At most 500 bars, oldest first, strictly increasing in time.
    std::vector<Bar> candles;
};

// The current scope's venue account: stored replies (signatures removed) and streamed events.
struct Portfolio {
    std::optional<json::Value> account;
    std::optional<json::Value> spot;
    std::optional<json::Value> open_orders;
    std::optional<json::Value> fills;
    // Monotonic seconds of the last stored account and spot documents.
    double account_updated = 0;
    double spot_updated = 0;
    // Unix milliseconds ("time") of the account reply applied last.
    std::uint64_t account_time = 0;
    // Streamed order events by id, newest 256, with whether each reported a final state.
    trading::live_account::SeenEvents seen_orders;
    Venue venue = Venue::hyperliquid;
    VenueNetwork network = VenueNetwork::testnet;
    // Streamed order or fill events ask for a refresh a second after the previous one.
    bool refresh_soon = false;
    // Monotonic seconds of the last account refresh.
    double last_refresh = 0;
    // Hyperliquid's account abstraction mode, once the venue stream has told it, and the spot token
    // index its perpetual collateral is held in, from the market metadata; forgotten with the scope.
    std::optional<std::uint8_t> account_mode;
    std::optional<std::uint32_t> collateral_token;
};

// The venue's last answer about the staged proposal's market: its leverage and margin mode.
struct ProposalLeverage {
    // Media-clock seconds; 0 = never read.
    double read_at = 0;
    // Media-clock seconds of the tick's last look at it.
    double last_check = 0;
    bool valid = false;
    std::uint8_t leverage = 0;
    bool cross = false;
};

// A cancel button of an open-orders row: the pane it was drawn in (0 = none) and the row's control.
struct CancelKey {
    std::uint64_t pane = 0;
    std::uint64_t row = 0;

    friend auto operator<=>(const CancelKey&, const CancelKey&) = default;
};

// Why the journal on disk was not loaded, and where it is.
struct JournalHold {
    base::Error error = base::Error::InvalidCryptoState;
    std::string path;
};

struct Controller {
    trading::order_journal::Saved saved;
    Venue venue = Venue::hyperliquid;
    VenueNetwork network = VenueNetwork::testnet;
    bool offline = false;
    // No state file existed at start-up.
    bool first_run = false;
    // The state file could not be loaded: it stays where it is, nothing replaces it, and trading
    // is refused until a person chooses to start a new journal.
    std::optional<JournalHold> journal_hold;
    Address owner;
    Address agent;
    bool agent_verified = false;
    bool awaiting_verification = false;
    bool live_consent = false;
    // Whom live trading was unlocked for; it is locked again when either changes.
    Address live_owner;
    Text<24> live_subaccount;
    std::uint64_t generation = 0;
    std::uint64_t owner_epoch = 0;

    // At most 511 bytes of printable UTF-8.
    std::string status;
    StatusNotice* notice = nullptr;

    std::uint64_t token_counter = 0;
    std::vector<Request> pending;
    // The request being handed to the transport; one answered before the hand-over returns was
    // refused there and never left.
    std::uint64_t handing_over = 0;
    // Newest applied tokens of the account kinds, account to agents.
    std::array<std::uint64_t, 5> newest_applied{};
    // The account state's event counters (orders, open orders, fills, spot), advanced by
    // streamed account events.
    std::array<std::uint64_t, 4> event_counters{};
    // The selected market's name, when one is selected.
    std::optional<Text<96>> selected_market;
    MarketData market_data;
    Portfolio portfolio;
    WalletApproval approval;
    std::array<ResearchEntry, researchSlots> research{};
    // Research requests sent so far; the low 56 bits of the next request's token.
    std::uint64_t research_counter = 0;

    // The order ticket of the selected market, at its defaults: a limit order, 50 bps of slippage.
    trading::crypto_model::OrderDraft ticket = defaultTicket;
    // The ticket's leverage multiplier as typed, reviewed as a leverage change of its own.
    Text<8> ticket_leverage;
    // The market list's search text; a new scope lists its markets unfiltered.
    Text<96> market_filter;
    // The Wallets section's watch-address field; a new local test wallet fills it with its address.
    Address watch_address;
    // The agent's staged plan, reviewed in place of the ticket while it is active.
    std::optional<trading::trade_proposal::Plan> proposal;
    ProposalLeverage proposal_leverage;
    // The selected market's book that orders are priced and checked against.
    trading::crypto_model::Book book;
    // The last book snapshot applied to it; best bid and offer updates may have moved the book's
    // own venue time past it since. None while the book is empty.
    std::optional<BookSnapshot> book_snapshot;
    // The venue's WebSocket for the current scope and what it delivered.
    VenueStream stream;
    // Moves with every change of the journal the agent snapshot reports.
    std::uint64_t revision = 0;
    // Order id texts (at most 127 bytes) behind the cancel buttons drawn last.
    std::map<CancelKey, Text<128>> cancel_targets;

    // Registers the active venue markets that the security registry does not know yet, so that
    // each can be named like any other security.
    std::function<base::Result<void>(std::span<const trading::crypto_model::Market>)> register_markets;
    // The time the controller is held at, media seconds and Unix milliseconds; none reads the
    // steady and system clocks.
    std::optional<trading::order_review::Clock> held_clock;
};

// The native layer's venue reply and wallet page callbacks.
struct NativeCallbacks {
    KestoCryptoReceived received = nullptr;
    KestoCryptoWalletReceived wallet = nullptr;
};

// Hands the callbacks to the native layer, with the address derivation below.
void installCallbacks(const NativeCallbacks& callbacks);
// Start-up: registers the native callbacks, loads the state file, loads the agent key and, when
// online, refreshes the markets.
base::Result<void> init(Controller& c, StatusNotice& notice, bool offline, const NativeCallbacks& callbacks);
// Whether live trading is unlocked for the scope's current owner and subaccount.
bool liveUnlocked(const Controller& c);
// Locks live trading again once the owner or subaccount it was unlocked for has changed.
void relockLive(Controller& c);

// Writes the whole state file; `OrderJournalUnreadable` while the journal on disk is held,
// `CannotPersistOrderJournal` when it could not be replaced.
base::Result<void> persist(const Controller& c);
// `OrderJournalUnreadable` while the journal on disk could not be loaded: every review, submission,
// cancel, leverage change and wallet change checks this first.
base::Result<void> journalUsable(const Controller& c);
// What the strip and the crypto pane say while the journal is held.
std::string journalHoldText(const JournalHold& hold);
// Resets what belonged to the previous scope after the venue or network changed.
base::Result<void> changedScope(Controller& c);
// Returns the order ticket and its leverage entry to their defaults, without the plan staged for
// the previous market or scope.
void resetTicket(Controller& c);
// What a change of perp dex leaves behind: closes the wallet page, returns the ticket to its
// defaults and clears the market filter. A change of scope takes the same three steps, each at
// its own place in changedScope's order.
void leaveScope(Controller& c);
// Nothing for the current venue; `ReconcilePendingOrderBeforeChangingVenue` while the scope's
// order is unsettled; otherwise the other venue's scope with live trading locked.
base::Result<void> setVenue(Controller& c, Venue venue);
// Nothing for the current network; `ReconcilePendingOrderBeforeChangingNetwork` while the scope's
// order is unsettled; otherwise the other network's scope with live trading locked.
base::Result<void> setNetwork(Controller& c, VenueNetwork network);
std::string_view owner(const Controller& c);
trading::order_journal::VenueScope& currentScope(Controller& c);
const trading::order_journal::VenueScope& currentScope(const Controller& c);
std::size_t scopeIndex(const Controller& c);
// Unix milliseconds.
std::uint64_t millis();
// The controller's clocks: media seconds and Unix milliseconds, held or read now.
double mediaNow(const Controller& c);
std::uint64_t wallNow(const Controller& c);
// Sets the status line and mirrors its first 256 bytes into the StatusNotice.
void status(Controller& c, std::string_view text, bool isError);
// Sets the status line only.
void notice(Controller& c, std::string_view text);
void showError(Controller& c, base::Error error);
// A Keychain call failed: the status line says why when the Keychain was at fault (no Secret
// Service, a locked collection), else shows the error. Returns the error.
base::Error keychainFailure(Controller& c, base::Error error);
// Leaves the controller as it was before init: no owner, nothing pending, nothing to send for.
void deinit(Controller& c);

// The current scope's Keychain key of a role (0 agent or session key, 1 local test wallet), as a
// lower-case address. `KeychainUnavailable`, `InvalidWalletAddress`.
base::Result<Address> key(const Controller& c, std::int32_t role, bool create);
// Reloads the agent address and its verified flag for the current scope.
void loadAgent(Controller& c);
// Makes an outside wallet the current scope's owner and persists it.
base::Result<void> acceptOwner(Controller& c, std::string_view address);
// The native address callback: Keccak-256 of the key's 64 bytes after 0x04, last 20 bytes.
void addressFromPublicKey(const std::uint8_t* publicKey, std::uint8_t* address);

// Submits one venue request. `Offline`, `VenueRequestsBusy`, `OutOfMemory`.
base::Result<void> send(Controller& c, const Submission& submission);
// Whether a request would be handed over now: `Offline`, `VenueRequestsBusy`.
base::Result<void> sendable(const Controller& c);
// A venue reply as the native layer delivers it: research replies go to their entries and every
// other one through handleReceived. Candle history replies are the history store's, never these.
void received(Controller& c, std::uint64_t token, std::int32_t status, std::string_view body);
// The common reply path: finds the request, drops stale replies, checks status and JSON, offers
// Derive replies to the session, then runs the kind's reader.
base::Result<void> handleReceived(Controller& c, std::uint64_t token, std::int32_t status,
                                  std::string_view body);
// Clears the newest-applied marks, with the account events.
void clearNewestApplied(Controller& c);

} // namespace app::crypto::crypto
