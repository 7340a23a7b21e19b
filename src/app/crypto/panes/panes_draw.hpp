// The crypto pane: its frame (header, mode switch, control band, scrolling), the trade column
// with the ticket, proposal, leverage and review cards, the account lists, the market list, the
// market details and candle chart, and the volatility pane. Painters show what the controller
// holds frame by frame; the few things that outlive a frame are in State.
#pragma once

#include "app/crypto/crypto.hpp"
#include "trading/crypto_model/book.hpp"
#include "trading/live_tickers.hpp"
#include "trading/trade_proposal.hpp"
#include "ui/types.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {
struct App;
}
namespace workspace {
struct Pane;
}

namespace app::crypto::crypto_ui {

using crypto::Bar;
using crypto::Controller;
using crypto::currentScope;
using crypto::Request;
using crypto::RequestKind;
using trading::order_journal::Address;
using trading::order_journal::IntentId;
using trading::order_journal::Text;
using trading::order_journal::Venue;

// Where the pane's sections start and how tall the ticket's content is at least, points.
inline constexpr double bandTop = 135;
inline constexpr double tradeTop = 146;
inline constexpr double minTradeContent = 910;
inline constexpr double buttonHeight = 27;
inline constexpr double wideTrade = 800;
inline constexpr double marketPitch = 48;
// The market list's page: what it scrolls by starts this far down the pane.
inline constexpr double marketListTop = 178;
inline constexpr std::size_t visibleRowCapacity = 100;
inline constexpr std::size_t pulseSlots = 160;
inline constexpr std::size_t maxOpenOrderRows = 100;
inline constexpr std::size_t interestCapacity = 80;
inline constexpr double pulseSeconds = 0.35;
// Row pitches of the account lists; a pane lower than `shortPane` scrolls its header of
// `shortHeader` with the list, and a taller one starts the list at `tallListTop`.
inline constexpr double positionPitch = 86;
inline constexpr double orderPitch = 80;
inline constexpr double fillPitch = 29;
inline constexpr double shortPane = 400;
inline constexpr double shortHeader = 154;
inline constexpr double tallListTop = 289;

// While active, a control is declared only when it lies wholly inside [top, bottom].
struct ControlBand {
    double top = 0;
    double bottom = 0;
    bool active = false;

    bool holds(double y, double h) const { return !active || (y >= top && y + h <= bottom); }
};

// What a market row shows, once per market and frame.
struct MarketDataView {
    enum class Source : std::uint8_t { snapshot, venue_stream, public_context };
    // Venue time of the quote, Unix milliseconds; 0 when none.
    std::uint64_t source_timestamp_ms = 0;
    std::optional<double> age_ms;
    std::optional<double> bid, ask, mark, change_percent, iv, delta, gamma, theta, vega, day_volume_usd,
        open_interest, funding_rate;
    // 1 live, 0 testnet.
    std::uint8_t network = 0;
    Source source = Source::snapshot;
    bool fresh = false;

    friend bool operator==(const MarketDataView&, const MarketDataView&) = default;
};

// The change flash of one market row, keyed by venue, network and name.
struct MarketPulse {
    Text<96> name;
    MarketDataView view;
    // Media-clock seconds; a pulse start of 0 is none.
    double last_seen = 0;
    double pulse_start = 0;
    trading::order_journal::Venue venue = trading::order_journal::Venue::hyperliquid;
    std::int8_t direction = 0;
    bool used = false;
};

// An open-order row's cancel button: the controller keeps the order id behind each one.
using crypto::CancelKey;

// The spot balance backing a unified or portfolio-margin Hyperliquid account, its amounts as the
// venue wrote them.
struct CollateralBalance {
    std::string coin;
    std::string total;
    std::string hold;
};

// Hyperliquid's account abstraction modes whose collateral is shared with spot.
inline constexpr std::uint8_t unifiedAccount = 3;
inline constexpr std::uint8_t portfolioMargin = 4;

// What outlives a frame of the crypto panes; the App holds it.
// One review as a pane's confirm button has shown it.
struct ReviewSight {
    IntentId id;
    double since = 0;
    std::uint32_t frames = 0;
};

struct State {
    ControlBand band;
    // Set by the trade column every frame it draws; the scroll limit of Trade mode.
    double tradeContentHeight = minTradeContent;
    bool optionsOnly = false;
    bool leveragePanel = false;
    bool crossMargin = false;
    // The market indices of the rows the market list drew last.
    std::vector<std::uint64_t> visibleRows;
    std::array<MarketPulse, pulseSlots> pulses{};
    // The review id each pane's confirm button showed last; a confirm carries it.
    std::map<ui::PaneId, IntentId> shownReview;
    // Since when, and in how many frames, each pane's confirm button has shown that review.
    std::map<ui::PaneId, ReviewSight> reviewSight;
    // The review a person pressed Confirm on before it had settled; its card asks for a look.
    std::map<ui::PaneId, IntentId> reviewRefused;
};

// A person's Confirm counts only for a review its card has shown unchanged this long, in at least
// this many frames: what was swapped in just before a click was never seen.
inline constexpr double reviewSettleSeconds = 1.0;
inline constexpr std::uint32_t reviewSettleFrames = 2;
inline constexpr std::string_view reviewChangedText = "Review changed; check it again";

// `ReviewChanged` unless the pane's card has shown review `id` for the settle time and frames.
base::Result<void> reviewSettled(const State& s, ui::PaneId pane, std::string_view id, double now);

// ---- Frame (pane body of markets, portfolio and options panes) ---------------------------------

void draw(App& app, double width, double height);
// The pane button, 27 points high; hidden while the control band does not hold it.
void button(App& app, ui::ActionId id, std::string_view label, bool active, double x, double y, double w);
void dexChoice(App& app, double x, double y, double w);
// Binding a markets, options or portfolio pane sets the pane mode and the options-only flag from
// it; writing a portfolio pane back stores the view that matches the mode.
void bindPane(App& app, const workspace::Pane& pane);
void syncPane(App& app, workspace::Pane& pane);
// Clamps and moves the bound pane's scroll offset by the mode's limit; non-finite deltas do nothing.
void scrollPortfolio(App& app, double height, double delta);
// A wheel over the bound crypto or volatility pane of body height `height`; false for other panes.
bool wheel(App& app, const workspace::Pane& pane, double height, double delta);

// ---- Trade column ------------------------------------------------------------------------------

void ticket(App& app, double x, double y, double w);
void review(App& app, double x, double y, double w);

// ---- Account lists ----------------------------------------------------------------------------

void positions(App& app, bool orders, bool fills, double w, double h);
std::uint64_t accountRowCount(const App& app);

// What the sidebar shows of the account: whether a wallet is missing, the equity and how many
// positions the account holds.
struct AccountFigures {
    bool walletMissing = true;
    std::optional<double> equity;
    std::uint64_t positions = 0;
};
AccountFigures accountFigures(const Controller& c);
// The header's environment pill follows the trading network.
void syncIndicators(App& app);

// ---- Market list ---------------------------------------------------------------------------------

void marketList(App& app, double width, double height);
// Passing markets from `start` on, at most out.size(); their count.
std::size_t filteredInto(const App& app, std::uint64_t start, bool optionsOnly, std::span<std::uint64_t> out);
std::size_t filteredFrom(App& app, std::uint64_t start);
std::uint64_t filteredCount(const App& app);
// Market indices of one pane that want tickers, at most 80.
std::size_t collectMarketInterest(App& app, const workspace::Pane& pane, std::span<std::uint64_t> out,
                                  double height);

// ---- Details, chart and the volatility pane ------------------------------------------------------

void deriveDetails(App& app);
void chart(App& app, double width, double height);
// "YYYY-MM-DD" of year x 10000 + month x 100 + day.
std::string expiryLabel(std::uint32_t expiry);
void volatilityPane(App& app, const workspace::Pane& pane, double width, double height);

} // namespace app::crypto::crypto_ui
