// The trade column's cards other than the review: the staged proposal, the leverage and margin
// panel, and the order ticket with the button that leads to review.
#include "app/crypto/panes/panes_draw.hpp"

#include "app/crypto/markets.hpp"
#include "app/crypto/panes/painter.hpp"
#include "app/crypto/proposal.hpp"
#include "app/crypto/review.hpp"
#include "boundary/action_offsets.hpp"

#include <algorithm>

namespace app::crypto::crypto_ui {
namespace {

using namespace paint::measures;

using action_range::CryptoPane;
using trading::crypto_model::OrderDraft;
using trading::crypto_model::OrderKind;
using trading::crypto_model::OrderSide;
using trading::execution_preview::ExecutionPreview;
using trading::order_journal::IntentPhase;
using trading::trade_proposal::Plan;
using ui::Font;
using ui::Weight;

constexpr double paragraphGap = 10;
constexpr double buttonGap = 38;
// The cards' titles' text size.
constexpr double titleSize = 12;
// The content keeps this much room below a card's last button.
constexpr double proposalBottomPad = 50;
constexpr int percentDigits = 2;

// The leverage panel: the venue's maximum, the field, then three buttons.
constexpr double maximumTop = 34;
constexpr double leverageFieldTop = 62;
constexpr double marginButtonTop = 102;
constexpr double reviewButtonTop = 145;
constexpr double backButtonTop = 188;

// The estimate: its title and scope, then the average and value, the fill, the impact and the
// note, or the status line and the spread without fills.
constexpr double scopeTop = 19;
constexpr double averageTop = 41;
constexpr double averageSize = 12;
constexpr double fillTop = 64;
constexpr double impactTop = 84;
constexpr double noteTop = 105;
constexpr double statusTop = 44;
constexpr double spreadTop = 66;
constexpr int priceDigits = 6;
constexpr int valueDigits = 2;
constexpr int basisPointDigits = 2;
constexpr double estimateHeight = 138;
constexpr double estimateGap = 40;

// The ticket: its title with the leverage button at the right, the side and kind choices, the
// size, then rows of a caption over a field.
constexpr double leverageButtonWidth = 116;
constexpr double leverageButtonRaise = 6;
constexpr double sideTop = 27;
constexpr double kindTop = 65;
constexpr double sizeCaptionTop = 105;
constexpr double sizeTop = 122;
constexpr double firstRowTop = 162;
constexpr double fieldBelowCaption = 17;
constexpr double fieldRowHeight = 58;
constexpr double tifRowHeight = 38;
constexpr double slippageRowHeight = 28;
constexpr double reconcileBelowNote = 25;
// A Derive ticket offers market and limit orders; a Hyperliquid one the triggers as well.
constexpr std::size_t deriveKinds = 2;

constexpr std::array<std::string_view, 4> kindTags = {"market", "limit", "stop_loss", "take_profit"};
constexpr std::array<std::string_view, 4> legStates = {"unknown", "accepted", "rejected", "resolved"};

bool pending(IntentPhase phase) { return phase == IntentPhase::submitting || phase == IntentPhase::unknown; }

// The wallet cannot sign: no owner, or its trading agent is not authorised.
bool walletMissing(const Controller& c) { return currentScope(c).owner.empty() || !c.agent_verified; }

// Paragraphs one under the other from a running position.
class Column {
public:
    Column(const paint::Ink& ink, double x, double w, double y) : ink_(ink), x_(x), w_(w), r(y) {}
    void paragraph(std::string_view text, ui::Color32 color) {
        r += ink_.paragraph(text, color, x_, w_, r) + paragraphGap;
    }
    const paint::Ink& ink_;
    double x_, w_;
    double r;
};

void proposal(App& app, const Plan& plan, double x, double y, double w) {
    const Controller& c = app.crypto;
    const paint::Ink ink{app};
    const auto& p = ink.palette();
    const OrderDraft& entry = plan.entry;
    const bool live = c.network == trading::order_journal::VenueNetwork::live;
    Column col{ink, x, w, y};
    col.paragraph(live ? "PREPARED \u00B7 LIVE MONEY \u00B7 UNSIGNED"
                       : "PREPARED \u00B7 TESTNET \u00B7 UNSIGNED",
                  p.accent);
    col.paragraph(
        std::string{entry.side == OrderSide::buy ? "BUY / LONG" : "SELL / SHORT"} + " " +
            std::string{plan.market.view()} + " \u00B7 " +
            std::string{kindTags[static_cast<std::size_t>(entry.kind)]} + " \u00B7 " +
            std::string{trading::crypto_model::timeInForceNames[static_cast<std::size_t>(entry.tif)]},
        p.text);
    const bool cross = plan.marginMode == trading::trade_proposal::MarginMode::cross;
    col.paragraph(
        "Requested $" + std::string{plan.amount.view()} + " " +
            (plan.amountKind == trading::trade_proposal::AmountKind::notional ? "notional" : "margin") +
            " \u00B7 " + std::to_string(plan.leverage) + "x " + (cross ? "cross" : "isolated"),
        p.text);
    col.paragraph("Size " + std::string{entry.size.view()} + " \u00B7 initial margin \u2248 $" +
                      std::string{plan.estimatedInitialMargin.view()} + " \u00B7 position \u2248 $" +
                      std::string{plan.estimatedNotional.view()},
                  p.text);
    col.paragraph("Sizing price " + std::string{plan.priceBound.view()} + " \u00B7 budget $" +
                      std::string{plan.notionalCap.view()},
                  p.secondaryText);
    if (entry.kind == OrderKind::market)
        col.paragraph("Market IOC \u00B7 slippage " + std::to_string(entry.slippageBps) + " bps",
                      p.secondaryText);
    col.paragraph(
        "Fees and funding are extra. Fills and market moves change position value. Initial margin does "
        "not cap losses. Leverage changes also affect existing positions.",
        p.secondaryText);
    const bool exits = plan.stopLoss || plan.takeProfit;
    if (!exits) col.paragraph("No attached stop or take-profit order.", p.secondaryText);
    if (plan.stopLoss)
        col.paragraph("STOP LOSS \u00B7 mark trigger " + std::string{plan.stopLoss->trigger.view()} +
                          " \u00B7 execution bound " + std::string{plan.stopLoss->price.view()},
                      p.accent);
    if (plan.takeProfit)
        col.paragraph("TAKE PROFIT \u00B7 mark trigger " + std::string{plan.takeProfit->trigger.view()} +
                          " \u00B7 execution bound " + std::string{plan.takeProfit->price.view()},
                      p.accent);
    if (exits) {
        col.paragraph("Opposite-side, reduce-only exits \u00B7 size " + std::string{entry.size.view()} +
                          " \u00B7 slippage bound " + std::to_string(plan.exitSlippageBps) + " bps",
                      p.secondaryText);
        col.paragraph(
            "Entry and exits are submitted as one grouped setup. Exits activate under parent-fill "
            "rules; canceling a partial entry can cancel exits. Slippage bounds can prevent a fill; "
            "stops do not cap losses.",
            p.secondaryText);
    }
    col.paragraph("Agent reasoning", p.accent);
    col.paragraph(plan.rationale.view(), p.text);
    col.paragraph("Evidence \u00B7 inspect the source panes", p.accent);
    col.paragraph(plan.evidence.view(), p.secondaryText);

    const trading::order_journal::OrderIntent& intent = currentScope(c).intent;
    if (pending(intent.phase)) {
        col.paragraph("Submission pending or uncertain. Reconcile before continuing; never resubmit blindly.",
                      p.negative);
        for (std::size_t leg = 0;
             leg < std::min<std::size_t>(intent.leg_count, trading::order_journal::legSlots); ++leg)
            col.paragraph("Leg " + std::to_string(leg + 1) + ": " +
                              std::string{legStates[static_cast<std::size_t>(intent.leg_states[leg])]} +
                              " \u00B7 " + std::string{intent.leg_status[leg].view()},
                          p.negative);
        ink.button(action_range::id(CryptoPane::reconcile), "Reconcile pending request", false, x, col.r, w);
    } else if (walletMissing(c)) {
        col.paragraph("Wallet approval is required before signing. Re-prepare after changing the account or "
                      "environment.",
                      p.secondaryText);
        ink.button(action_range::id(CryptoPane::connect), "Connect wallet to continue\u2026", false, x, col.r,
                   w);
    } else if (live && !c.live_consent) {
        col.paragraph("Live trading is locked. Enable it yourself in Wallets, then return here.",
                      p.secondaryText);
    } else if (crypto::proposalLeverageMatches(c)) {
        col.paragraph("Venue leverage verified. Review current prices before confirming the order.",
                      p.secondaryText);
        ink.button(action_range::id(CryptoPane::proposalOrder),
                   exits ? "Review complete setup\u2026" : "Review prepared order\u2026", false, x, col.r, w);
    } else {
        col.paragraph(
            "Verify the requested leverage first. Its confirmation changes leverage only; the order needs "
            "a separate review.",
            p.secondaryText);
        ink.button(action_range::id(CryptoPane::proposalLeverage), "Review leverage change\u2026", false, x,
                   col.r, w);
    }
    const double dismiss = col.r + buttonGap;
    ink.button(action_range::id(CryptoPane::dismissProposal),
               exits ? "Edit entry \u00B7 remove exits" : "Edit order", false, x, dismiss, w);
    app.cryptoUi.tradeContentHeight = std::max(dismiss - y + tradeTop + proposalBottomPad, minTradeContent);
}

void leveragePanel(App& app, double x, double y, double w) {
    const Controller& c = app.crypto;
    const State& s = app.cryptoUi;
    const paint::Ink ink{app};
    const auto& p = ink.palette();
    ink.text(Font::mono, Weight::medium, p.text, "LEVERAGE & MARGIN", x, y, titleSize);
    if (const trading::crypto_model::Market* market = markets::selectedMarket(c))
        ink.text(Font::mono, Weight::regular, p.secondaryText,
                 "Venue maximum " + std::to_string(market->maxLeverage) + "x", x, y + maximumTop, lineSize);
    ink.input(action_range::id(CryptoPane::leverage), c.ticket_leverage.view(), "Leverage multiplier",
              {x, y + leverageFieldTop, w, inputHeight});
    ink.button(action_range::id(CryptoPane::crossMargin), s.crossMargin ? "Cross margin" : "Isolated margin",
               s.crossMargin, x, y + marginButtonTop, w);
    ink.button(action_range::id(CryptoPane::reviewLeverage), "Review leverage change\u2026", false, x,
               y + reviewButtonTop, w);
    ink.button(action_range::id(CryptoPane::leveragePanel), "Back to order", false, x, y + backButtonTop, w);
}

// The status line of an estimate without fills.
std::string_view previewStatusLine(const ExecutionPreview& preview) {
    using trading::execution_preview::PreviewStatus;
    switch (preview.status) {
    case PreviewStatus::enterSize:
        return "Enter size for a received-depth estimate";
    case PreviewStatus::invalidDraft:
        return "Enter a valid size and execution price";
    case PreviewStatus::disconnected:
        return "Execution stream disconnected";
    case PreviewStatus::wrongScope:
        return "Waiting for this execution market's depth";
    case PreviewStatus::stale:
        return "Waiting for fresh execution depth";
    case PreviewStatus::invalidBook:
        return "Received depth is invalid";
    case PreviewStatus::oneSided:
        return "Two-sided execution depth unavailable";
    case PreviewStatus::venueLimitsUnavailable:
        return "Waiting for fresh venue matching limits";
    case PreviewStatus::venuePostOnly:
        return preview.venuePostOnlyWouldCross ? "Venue band requires post only \u00B7 would reject"
                                               : "Venue band requires post only \u00B7 no immediate fill";
    case PreviewStatus::conditional:
        return "Conditional order \u00B7 no immediate fill forecast";
    case PreviewStatus::postOnlyWouldCross:
        return "Post only would cross \u00B7 no immediate fill";
    case PreviewStatus::notMarketable:
        return "No received liquidity within this price cap";
    case PreviewStatus::complete:
    case PreviewStatus::partial:
        break;
    }
    return "No immediate fill estimate";
}

// The live execution estimate of the ticket at e; nothing without a selected market.
void estimateBlock(const paint::Ink& ink, const Controller& c, double x, double e, double w) {
    const std::optional<ExecutionPreview> preview = crypto::executionPreview(c);
    if (!preview) return;
    const auto& p = ink.palette();
    const bool live = preview->network == trading::crypto_protocol::Network::live;
    const bool derive = preview->venue == trading::execution_preview::PreviewVenue::derive;
    ink.text(Font::mono, Weight::medium, p.secondaryText, "LIVE EXECUTION ESTIMATE", x, e, captionSize);
    ink.text(Font::mono, Weight::regular, p.secondaryText,
             std::string{live ? "live" : "testnet"} + " \u00B7 " + (derive ? "derive" : "hyperliquid") +
                 " \u00B7 received depth",
             x, e + scopeTop, captionSize);
    const auto orZero = [](const std::optional<double>& value, int digits) {
        return paint::fixed(value.value_or(0), digits);
    };
    if (preview->filledQty > 0) {
        ink.fitted(Weight::medium, p.text,
                   "Avg " + orZero(preview->averagePrice, priceDigits) + " \u00B7 Value $" +
                       orZero(preview->quoteValue, valueDigits),
                   x, e + averageTop, w, averageSize);
        ink.text(Font::mono, Weight::regular, p.secondaryText,
                 "Fill " + paint::fixed(preview->filledQty, priceDigits) + " \u00B7 Unfilled " +
                     orZero(preview->unfilledQty, priceDigits),
                 x, e + fillTop, captionSize);
        ink.text(Font::mono, Weight::regular, p.secondaryText,
                 "Impact " + orZero(preview->impactBps, basisPointDigits) + " bps \u00B7 Spread " +
                     orZero(preview->spreadBps, basisPointDigits) + " bps",
                 x, e + impactTop, captionSize);
        std::string_view note = "Immediate fill estimate \u00B7 fees excluded";
        paint::Color32 color = p.secondaryText;
        if (preview->depthExhausted) {
            note = "Insufficient received depth \u00B7 fees excluded";
            color = p.negative;
        } else if (preview->priceCapped) {
            note = preview->venuePriceCapped ? "Venue matching band \u00B7 fees excluded"
                                             : "Remainder beyond price cap \u00B7 fees excluded";
        }
        ink.text(Font::sans, Weight::regular, color, note, x, e + noteTop, captionSize);
        return;
    }
    ink.fitted(Weight::regular, p.secondaryText, previewStatusLine(*preview), x, e + statusTop, w, lineSize);
    if (preview->spreadBps)
        ink.text(Font::mono, Weight::regular, p.secondaryText,
                 "Spread " + paint::fixed(*preview->spreadBps, basisPointDigits) + " bps", x, e + spreadTop,
                 captionSize);
}

void orderTicket(App& app, double x, double y, double w) {
    const Controller& c = app.crypto;
    const OrderDraft& t = c.ticket;
    const paint::Ink ink{app};
    const auto& p = ink.palette();
    const bool derive = c.venue == Venue::derive;
    const auto label = [&](std::string_view text, double at) {
        ink.text(Font::sans, Weight::regular, p.secondaryText, text, x, at, captionSize);
    };

    ink.text(Font::mono, Weight::medium, p.text, "ORDER", x, y, lineSize);
    if (!derive)
        ink.button(action_range::id(CryptoPane::leveragePanel), "Leverage\u2026", false,
                   x + w - leverageButtonWidth, y - leverageButtonRaise, leverageButtonWidth);
    constexpr std::array<std::string_view, 2> sides = {"Buy / Long", "Sell / Short"};
    ink.choice(action_range::id(CryptoPane::buy), sides, static_cast<std::int32_t>(t.side),
               {x, y + sideTop, w, inputHeight});
    constexpr std::array<std::string_view, 4> kinds = {"Market", "Limit", "Stop loss", "Take profit"};
    ink.choice(action_range::id(CryptoPane::kind),
               std::span{kinds}.first(derive ? deriveKinds : kinds.size()), static_cast<std::int32_t>(t.kind),
               {x, y + kindTop, w, inputHeight});
    const trading::crypto_model::Market* market = markets::selectedMarket(c);
    label(market && market->option ? "Size \u00B7 contracts" : "Size \u00B7 base asset", y + sizeCaptionTop);
    ink.input(action_range::id(CryptoPane::size), t.size.view(), "0.001", {x, y + sizeTop, w, inputHeight});

    double r = y + firstRowTop;
    const bool trigger = t.kind == OrderKind::stopLoss || t.kind == OrderKind::takeProfit;
    if (t.kind != OrderKind::market) {
        label(t.kind == OrderKind::limit ? "Limit price" : "Worst execution price", r);
        ink.input(action_range::id(CryptoPane::price), t.price.view(), "Price",
                  {x, r + fieldBelowCaption, w, inputHeight});
        r += fieldRowHeight;
    }
    if (trigger) {
        label("Trigger price", r);
        ink.input(action_range::id(CryptoPane::trigger), t.trigger.view(), "Trigger price",
                  {x, r + fieldBelowCaption, w, inputHeight});
        r += fieldRowHeight;
    }
    if (t.kind == OrderKind::limit) {
        constexpr std::array<std::string_view, 3> tifs = {"Good till canceled", "Immediate or cancel",
                                                          "Post only"};
        ink.choice(action_range::id(CryptoPane::tif), tifs, static_cast<std::int32_t>(t.tif),
                   {x, r, w, buttonHeight});
        r += tifRowHeight;
    }
    if (t.kind == OrderKind::market) {
        ink.text(Font::mono, Weight::regular, p.secondaryText,
                 "Slippage limit " + paint::fixed(t.slippageBps / percent, percentDigits) + "% \u00B7 IOC", x,
                 r, captionSize);
        r += slippageRowHeight;
    }
    if (derive) {
        label("Maximum fee per unit \u00B7 USD", r);
        ink.input(action_range::id(CryptoPane::fee), t.maxFee.view(), "Explicit fee cap",
                  {x, r + fieldBelowCaption, w, inputHeight});
        r += fieldRowHeight;
    }
    ink.button(action_range::id(CryptoPane::reduceOnly), t.reduceOnly ? "\u2713 Reduce only" : "Reduce only",
               t.reduceOnly, x, r, w);
    // The live execution estimate sits between e and the bottom buttons.
    const double e = r + estimateGap;
    const double b = e + estimateHeight;
    estimateBlock(ink, c, x, e, w);
    if (c.journal_hold) {
        ink.paragraph("Trading is off: the order journal could not be read. See Wallets.", p.negative, x, w,
                      b);
    } else if (walletMissing(c)) {
        ink.button(action_range::id(CryptoPane::connect), "Connect wallet to trade\u2026", false, x, b, w);
    } else if (pending(currentScope(c).intent.phase)) {
        ink.text(Font::sans, Weight::medium, p.negative, "Submission pending / uncertain", x, b, lineSize);
        ink.button(action_range::id(CryptoPane::reconcile), "Reconcile \u00B7 never resubmit", false, x,
                   b + reconcileBelowNote, w);
    } else {
        ink.button(action_range::id(CryptoPane::review), "Review order\u2026", false, x, b, w);
    }
}

} // namespace

void ticket(App& app, double x, double y, double w) {
    State& s = app.cryptoUi;
    s.tradeContentHeight = minTradeContent;
    const Controller& c = app.crypto;
    if (currentScope(c).intent.phase == IntentPhase::reviewed) return review(app, x, y, w);
    if (const Plan* plan = crypto::activeProposal(c)) return proposal(app, *plan, x, y, w);
    if (c.venue == Venue::hyperliquid && s.leveragePanel) return leveragePanel(app, x, y, w);
    orderTicket(app, x, y, w);
}

} // namespace app::crypto::crypto_ui
