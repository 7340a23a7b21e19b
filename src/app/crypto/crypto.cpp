#include "app/crypto/crypto.hpp"

#include "app/crypto/account.hpp"
#include "app/crypto/bracket.hpp"
#include "app/crypto/derive.hpp"
#include "app/crypto/journal.hpp"
#include "app/crypto/markets.hpp"
#include "app/crypto/proposal.hpp"
#include "app/crypto/review.hpp"
#include "app/crypto/venue_stream.hpp"
#include "app/crypto/wallet.hpp"
#include "app/shell/app.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "market/request_token.hpp"
#include "trading/crypto_protocol/digest.hpp"
#include "trading/order_reconciliation.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

namespace app::crypto::crypto {
namespace {

using base::Error;
using base::fail;
using market::request_token::TokenTag;

constexpr std::int32_t agentRole = 0;
constexpr std::int32_t localWalletRole = 1;
constexpr std::size_t addressLength = 42;

void redraw() { kesto_redraw_after(redrawDelayMs); }

// The status line's form of a text: cut to its capacity at a character boundary, every control
// byte a space, so that a venue's text is always shown rather than the previous status.
std::optional<std::string> statusText(std::string_view text) {
    std::string line{base::utf8::cut(text, statusCapacity)};
    for (char& c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = ' ';
    }
    if (!base::utf8::valid(line)) return std::nullopt;
    return line;
}

void setLine(Controller& c, std::string_view text) {
    if (auto line = statusText(text)) c.status = std::move(*line);
    redraw();
}

bool successStatus(std::int32_t status) { return status >= 200 && status <= 299; }

// The event counter a kind's snapshot depends on: clearinghouse, open orders, fills, spot.
std::optional<std::size_t> eventCounterOf(RequestKind k) {
    switch (k) {
    case RequestKind::account:
        return 0;
    case RequestKind::openOrders:
        return 1;
    case RequestKind::fills:
        return 2;
    case RequestKind::spotAccount:
        return 3;
    default:
        return std::nullopt;
    }
}

bool accountKind(RequestKind k) { return k >= RequestKind::account && k <= RequestKind::agents; }

// An account kind's slot in the newest-applied marks.
std::size_t accountSlot(RequestKind k) { return index(k) - index(RequestKind::account); }

bool marketKind(RequestKind k) {
    return k == RequestKind::book || k == RequestKind::candles || k == RequestKind::proposalLeverage;
}

bool stale(const Controller& c, const Request& request) {
    if (request.generation != c.generation) return true;
    if (!request.intent.empty() && request.intent.view() != currentScope(c).intent.id.view()) return true;
    if (const auto counter = eventCounterOf(request.kind))
        if (c.event_counters[*counter] != request.event_counters[*counter]) return true;
    if (accountKind(request.kind) && request.token < c.newest_applied[accountSlot(request.kind)]) return true;
    if (marketKind(request.kind) && (!c.selected_market || *c.selected_market != request.market)) return true;
    return false;
}

// A submission whose outcome is not known: the journal says so before anything else happens.
base::Result<void> submissionUncertain(Controller& c, Error error) {
    currentScope(c).intent.phase = IntentPhase::unknown;
    TRY(persist(c));
    return fail(error);
}

// A submission the transport refused before it returned is settled as not sent, and the status
// gives the transport's reason.
base::Result<void> submissionNotSent(Controller& c, std::string_view reason) {
    const std::string line = trading::order_reconciliation::notSent(currentScope(c).intent, reason);
    ++c.revision;
    TRY(persist(c));
    status(c, line, true);
    return {};
}

void receiveResearch(Controller& c, std::uint64_t token, std::int32_t status, std::string_view body) {
    const auto entry = std::find_if(c.research.begin(), c.research.end(), [&](const ResearchEntry& e) {
        return e.used && e.token == token && e.state == ResearchEntry::State::pending;
    });
    if (entry == c.research.end()) return;
    entry->completed_ms = wallNow(c) / 1000 * 1000;
    entry->state = ResearchEntry::State::failed;
    entry->error = status == 429 ? "RateLimited" : "PublicDataRequestFailed";
    if (!successStatus(status)) return;
    if (body.size() > maxResearchBytes) {
        entry->error = "PublicDataResponseTooLarge";
        return;
    }
    auto document = json::parse(body);
    if (!document || (!document->isObject() && !document->isArray())) {
        entry->error = "InvalidPublicDataResponse";
        return;
    }
    if (const auto* error = document->find("error");
        document->isObject() && error != nullptr && !error->isNull()) {
        entry->error = "PublicDataVenueError";
        return;
    }
    entry->document = std::move(*document);
    entry->error.clear();
    entry->state = ResearchEntry::State::done;
}

// The reader of a reply's kind; every kind has one.
base::Result<void> receive(Controller& c, const Request& request, const json::Value& reply) {
    switch (request.kind) {
    case RequestKind::markets:
        return markets::receiveHyperliquidMarkets(c, reply);
    case RequestKind::perpDexs:
        return markets::receivePerpDexs(c, reply);
    case RequestKind::optionInstruments:
        return markets::receiveDeriveMarkets(c, reply, true);
    case RequestKind::perpInstruments:
        return markets::receiveDeriveMarkets(c, reply, false);
    case RequestKind::optionTickers:
        return markets::receiveOptionTickers(c, reply);
    case RequestKind::book:
        return markets::receiveBook(c, reply);
    case RequestKind::candles:
        if (const auto* candles = reply.asArray()) markets::parseCandles(c, *candles);
        return {};
    case RequestKind::account:
        return account::receiveAccount(c, reply, mediaNow(c));
    case RequestKind::spotAccount:
        return account::receiveSpotAccount(c, reply, mediaNow(c));
    case RequestKind::openOrders:
        return account::receiveOrdersSnapshot(c, reply);
    case RequestKind::fills:
        return account::receiveFillsSnapshot(c, reply);
    case RequestKind::agents:
        return wallet::receiveAgents(c, reply);
    case RequestKind::approval:
        return wallet::receiveApproval(c, reply);
    case RequestKind::submission:
        return journal::receiveSubmission(c, reply);
    case RequestKind::orderStatus:
        return journal::receiveOrderStatus(c, reply);
    case RequestKind::leverageStatus:
        return journal::receiveLeverageStatus(c, reply);
    case RequestKind::proposalLeverage:
        return receiveProposalLeverage(c, reply);
    case RequestKind::bracketStatus:
        return bracket::handleBracketReply(c, request, reply);
    }
    // A request is only ever sent with one of the kinds above.
    return {};
}

} // namespace

std::size_t scopeIndex(const Controller& c) { return trading::order_journal::scopeIndex(c.venue, c.network); }
trading::order_journal::VenueScope& currentScope(Controller& c) { return c.saved.scopes[scopeIndex(c)]; }
const trading::order_journal::VenueScope& currentScope(const Controller& c) {
    return c.saved.scopes[scopeIndex(c)];
}
std::string_view owner(const Controller& c) { return c.owner.view(); }

std::uint64_t millis() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

double mediaNow(const Controller& c) {
    if (c.held_clock) return c.held_clock->media;
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::uint64_t wallNow(const Controller& c) { return c.held_clock ? c.held_clock->wall_ms : millis(); }

void status(Controller& c, std::string_view text, bool isError) {
    // While the journal is held, news (markets loaded, a wallet watched) does not hide why
    // trading is off; failures still show.
    if (c.journal_hold && !isError) return;
    setLine(c, text);
    if (c.notice != nullptr) c.notice->set(base::utf8::cut(c.status, noticeCapacity), isError);
}

void notice(Controller& c, std::string_view text) {
    if (!c.journal_hold) setLine(c, text);
}

void showError(Controller& c, Error error) { status(c, base::errorName(error), true); }

Error keychainFailure(Controller& c, Error error) {
    const char* reason = kesto_crypto_keychain_reason();
    if (reason != nullptr && *reason != '\0')
        status(c, reason, true);
    else
        showError(c, error);
    return error;
}

namespace {

// Reads the state file. A file that is there but cannot be loaded is held: the scopes stay
// empty and the file stays in place, so neither this run nor the next can trade over the orders
// it may hold.
base::Result<void> load(Controller& c) {
    auto buffer = std::make_unique<char[]>(trading::order_journal::readCapacity);
    const std::uint64_t n = kesto_crypto_state_read(buffer.get(), trading::order_journal::readCapacity);
    c.first_run = n == 0;
    base::Result<trading::order_journal::Saved> parsed = fail(Error::InvalidCryptoState);
    if (n == 0) return {};
    if (n < trading::order_journal::readCapacity)
        parsed = trading::order_journal::read({buffer.get(), static_cast<std::size_t>(n)});
    if (!parsed) {
        const char* path = kesto_crypto_state_path();
        c.journal_hold = JournalHold{.error = parsed.error(), .path = path != nullptr ? path : ""};
        return fail(parsed.error());
    }
    c.saved = *parsed;
    // Only a file that passed every check may be replaced in place.
    kesto_crypto_state_loaded();
    return {};
}

} // namespace

void installCallbacks(const NativeCallbacks& callbacks) {
    kesto_crypto_init(callbacks.received, callbacks.wallet, addressFromPublicKey);
}

base::Result<void> init(Controller& c, StatusNotice& notice, bool offline, const NativeCallbacks& callbacks) {
    c.notice = &notice;
    c.offline = offline;
    installCallbacks(callbacks);
    const base::Result<void> loaded = load(c);
    c.owner = currentScope(c).owner;
    loadAgent(c);
    // Market data loads whether or not the journal did.
    if (!c.offline) TRY(markets::refreshMarkets(c));
    if (c.journal_hold) status(c, journalHoldText(*c.journal_hold), true);
    return loaded;
}

bool liveUnlocked(const Controller& c) {
    const trading::order_journal::VenueScope& scope = currentScope(c);
    return c.live_consent && scope.owner.view() == c.live_owner.view() &&
           scope.subaccount.view() == c.live_subaccount.view();
}

void relockLive(Controller& c) {
    if (c.live_consent && !liveUnlocked(c)) c.live_consent = false;
}

base::Result<void> journalUsable(const Controller& c) {
    if (c.journal_hold) return fail(Error::OrderJournalUnreadable);
    return {};
}

std::string journalHoldText(const JournalHold& hold) {
    std::string text = "Trading is off: the order journal could not be read (";
    text += base::errorName(hold.error);
    text += "). It may hold orders still to reconcile, and it stays at ";
    text +=
        hold.path.empty() ? std::string_view{"its place in the data directory"} : std::string_view{hold.path};
    text += ". Start a new journal in Wallets once you have dealt with it.";
    return text;
}

base::Result<void> persist(const Controller& c) {
    TRY(journalUsable(c));
    const std::string document = trading::order_journal::write(c.saved);
    if (kesto_crypto_state_write(document.c_str()) == 0) return fail(Error::CannotPersistOrderJournal);
    return {};
}

base::Result<void> setVenue(Controller& c, Venue venue) {
    if (venue == c.venue) return {};
    const IntentPhase phase = currentScope(c).intent.phase;
    if (phase == IntentPhase::submitting || phase == IntentPhase::unknown)
        return fail(Error::ReconcilePendingOrderBeforeChangingVenue);
    c.venue = venue;
    c.live_consent = false;
    return changedScope(c);
}

base::Result<void> setNetwork(Controller& c, VenueNetwork network) {
    if (network == c.network) return {};
    const IntentPhase phase = currentScope(c).intent.phase;
    if (phase == IntentPhase::submitting || phase == IntentPhase::unknown)
        return fail(Error::ReconcilePendingOrderBeforeChangingNetwork);
    c.network = network;
    c.live_consent = false;
    TRY(changedScope(c));
    status(c, network == VenueNetwork::live ? liveLocked : testnetCollateral, false);
    return {};
}

base::Result<void> changedScope(Controller& c) {
    c.proposal.reset();
    c.approval = {};
    c.awaiting_verification = false;
    ++c.generation;
    ++c.owner_epoch;
    kesto_crypto_disconnect();
    c.selected_market.reset();
    c.market_data = {};
    account::resetAccount(c);
    c.portfolio.spot.reset();
    c.event_counters = {};
    clearNewestApplied(c);
    venue_stream::closeStream(c);
    resetTicket(c);
    loadAgent(c);
    c.owner = currentScope(c).owner;
    relockLive(c);
    c.market_filter = {};
    // A held journal is left as it is; the scope change itself is only in memory.
    if (!c.journal_hold) TRY(persist(c));
    if (c.journal_hold)
        setLine(c, journalHoldText(*c.journal_hold));
    else
        c.status.clear();
    redraw();
    if (c.offline) return {};
    return markets::refreshMarkets(c);
}

void resetTicket(Controller& c) {
    c.ticket = defaultTicket;
    c.proposal.reset();
    c.ticket_leverage = {};
    ticketChanged(c);
}

void leaveScope(Controller& c) {
    kesto_crypto_disconnect();
    resetTicket(c);
    c.market_filter = {};
}

void clearNewestApplied(Controller& c) { c.newest_applied = {}; }

void deinit(Controller& c) { c = Controller{}; }

base::Result<Address> key(const Controller& c, std::int32_t role, bool create) {
    std::array<char, 44> buffer{};
    if (kesto_crypto_key(static_cast<std::int32_t>(scopeIndex(c)), role, create ? 1 : 0, buffer.data(),
                         buffer.size()) == 0)
        return fail(Error::KeychainUnavailable);
    std::string text{buffer.data(), strnlen(buffer.data(), buffer.size())};
    if (text.size() != addressLength || !trading::order_journal::walletAddress(text))
        return fail(Error::InvalidWalletAddress);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char ch) { return ch >= 'A' && ch <= 'F' ? static_cast<char>(ch - 'A' + 'a') : ch; });
    return Address::from(text);
}

void loadAgent(Controller& c) {
    const trading::order_journal::VenueScope& scope = currentScope(c);
    auto agent = key(c, scope.local ? localWalletRole : agentRole, false);
    c.agent = agent ? *agent : Address{};
    c.agent_verified = scope.local && c.network == VenueNetwork::testnet && !c.agent.empty() &&
                       scope.owner.view() == c.agent.view();
}

base::Result<void> acceptOwner(Controller& c, std::string_view address) {
    if (!trading::order_journal::walletAddress(address)) return fail(Error::InvalidWalletAddress);
    std::string lower{address};
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char ch) { return ch >= 'A' && ch <= 'F' ? static_cast<char>(ch - 'A' + 'a') : ch; });
    trading::order_journal::VenueScope& scope = currentScope(c);
    TRY(scope.owner.set(lower));
    scope.local = false;
    c.owner = scope.owner;
    ++c.owner_epoch;
    ++c.revision;
    relockLive(c);
    return persist(c);
}

void addressFromPublicKey(const std::uint8_t* publicKey, std::uint8_t* address) {
    constexpr std::size_t publicKeyBytes = 65;
    constexpr std::size_t addressBytes = 20;
    if (!publicKey || !address) return;
    const auto digest =
        trading::crypto_protocol::hash(std::span<const std::uint8_t>{publicKey + 1, publicKeyBytes - 1});
    std::memcpy(address, digest.data() + digest.size() - addressBytes, addressBytes);
}

base::Result<void> sendable(const Controller& c) {
    if (c.offline) return fail(Error::Offline);
    if (c.pending.size() >= maxPending) return fail(Error::VenueRequestsBusy);
    return {};
}

base::Result<void> send(Controller& c, const Submission& submission) {
    TRY(sendable(c));
    const std::string body = submission.body != nullptr      ? json::write(*submission.body)
                             : !submission.body_text.empty() ? std::string{submission.body_text}
                                                             : std::string{"{}"};
    const std::uint64_t token = ++c.token_counter;
    Request request;
    request.token = token;
    request.generation = c.generation;
    if (c.selected_market) request.market = *c.selected_market;
    request.event_counters = c.event_counters;
    if (submission.serves_intent) TRY(request.intent.set(currentScope(c).intent.id.view()));
    request.kind = submission.kind;
    request.leg = submission.kind == RequestKind::bracketStatus ? submission.leg : 0;
    c.pending.push_back(request);
    const std::string path{submission.path};
    const std::string headers{submission.headers};
    c.handing_over = token;
    kesto_crypto_request(static_cast<std::int32_t>(c.venue), static_cast<std::int32_t>(c.network),
                         path.c_str(), body.c_str(), headers.c_str(), token);
    c.handing_over = 0;
    return {};
}

void received(Controller& c, std::uint64_t token, std::int32_t status, std::string_view body) {
    if (market::request_token::tagOf(token) == TokenTag::research)
        return receiveResearch(c, token, status, body);
    if (auto result = handleReceived(c, token, status, body); !result) showError(c, result.error());
}

base::Result<void> handleReceived(Controller& c, std::uint64_t token, std::int32_t status,
                                  std::string_view body) {
    const auto found = std::find_if(c.pending.begin(), c.pending.end(),
                                    [&](const Request& request) { return request.token == token; });
    if (found == c.pending.end()) return {};
    const Request request = *found;
    *found = c.pending.back();
    c.pending.pop_back();
    if (stale(c, request)) return {};
    if (!successStatus(status)) {
        if (request.kind == RequestKind::submission && status == 0 && request.token == c.handing_over)
            return submissionNotSent(c, body);
        if (request.kind == RequestKind::submission)
            return submissionUncertain(c, Error::SubmissionUncertainReconcileBeforeRetry);
        if (request.kind == RequestKind::approval) c.awaiting_verification = false;
        return fail(Error::VenueRequestFailed);
    }
    auto document = json::parse(body);
    if (!document) {
        if (request.kind == RequestKind::submission)
            return submissionUncertain(c, Error::InvalidVenueResponse);
        return fail(Error::InvalidVenueResponse);
    }
    if (accountKind(request.kind)) c.newest_applied[accountSlot(request.kind)] = request.token;
    if (c.venue == Venue::derive) {
        if (TRY(derive::response(c, request, *document))) {
            redraw();
            return {};
        }
        // The other readers take Hyperliquid replies: a Derive account or order reply the session
        // did not take is never read as one.
        if (request.kind < RequestKind::optionInstruments || request.kind > RequestKind::book) return {};
    }
    return receive(c, request, *document);
}

} // namespace app::crypto::crypto
