// The review card: what the reviewed intent will sign, read from its stored action text (the
// bytes that submission signs), with the countdown to its expiry and the confirm and back buttons.
#include "app/crypto/panes/panes_draw.hpp"

#include "app/crypto/panes/painter.hpp"
#include "app/crypto/proposal.hpp"
#include "base/clock_units.hpp"
#include "boundary/action_offsets.hpp"
#include "boundary/kesto.h"

#include <algorithm>

namespace app::crypto::crypto_ui {
namespace {

using namespace paint::measures;

using action_range::CryptoPane;
using trading::order_journal::IntentOperation;
using ui::Font;
using ui::Weight;

// Below this much of its life a review can no longer be confirmed.
constexpr std::uint64_t confirmMinimumMs = 1000;

// Text sizes: the card's headlines and the price bound.
constexpr double headlineSize = 12;
constexpr double priceSize = 13;
constexpr double paragraphGap = 10;

// The card's head: the title, the market, and the owner wallet and trading agent each under its
// caption, clipped to one line; the body starts under them.
constexpr double marketTop = 30;
constexpr double ownerCaptionTop = 57;
constexpr double ownerTop = 74;
constexpr double agentCaptionTop = 103;
constexpr double agentTop = 120;
constexpr double addressClipHeight = 20;
constexpr double bodyTop = 158;

// A Hyperliquid order: the side and contract, the price bound under its caption, then the trigger
// and the exposure rows.
constexpr double priceCaptionTop = 28;
constexpr double priceTop = 46;
constexpr double entryHeight = 76;
constexpr double triggerHeight = 28;
constexpr double exposureHeight = 30;
// A cancel is one line; a leverage change names its margin mode under it.
constexpr double cancelHeight = 35;
constexpr double marginModeTop = 28;
constexpr double leverageHeight = 58;
// A Derive order: its headline, then rows at a fixed pitch.
constexpr double deriveFirstRow = 30;
constexpr double deriveRowPitch = 26;
constexpr double deriveHeight = 164;

// Under the body: the countdown, the refusal of a changed review, the confirm button and the room
// the content keeps below the back button.
constexpr double countdownHeight = 30;
constexpr double refusedHeight = 24;
constexpr double confirmHeight = 35;
constexpr double contentBottomPad = 60;

// The top of a Derive order's row `k`, counted from the first under the headline.
constexpr double deriveRowTop(int k) { return deriveFirstRow + deriveRowPitch * k; }

// A key's text, or the empty text when missing or not a string.
std::string_view textOf(const json::Value& object, std::string_view key) {
    return json::memberText(object, key);
}

bool boolOf(const json::Value& object, std::string_view key) {
    const bool* value = json::memberOrNull(object, key).asBool();
    return value && *value;
}

// Two pieces joined by a space; the dash when the headline is too long.
std::string headline(std::string_view a, std::string_view b) {
    std::string line = std::string{a} + " " + std::string{b};
    return line.size() <= paint::headlineCapacity ? line : std::string{paint::dash};
}

// The leverage as a non-negative integer or a text that reads as one; 0 otherwise.
std::uint64_t leverageOf(const json::Value& action) {
    const json::Value& value = json::memberOrNull(action, "leverage");
    if (value.asInteger() || value.isString()) return json::integer(value).value_or(0);
    return 0;
}

// Whether the order can only shrink a position, as both venues' cards say it.
std::string_view exposure(bool reduceOnly) { return reduceOnly ? "Reduce only" : "May increase exposure"; }

double hyperliquidBody(const paint::Ink& ink, const json::Value& action, double x, double w, double r) {
    const auto& p = ink.palette();
    const json::Array* orders = json::memberOrNull(action, "orders").asArray();
    if (!action.isObject() || !orders || orders->empty()) return r;
    const json::Value& entry = orders->front();
    const bool buy = boolOf(entry, "b");
    ink.text(Font::mono, Weight::medium, buy ? p.positive : p.negative,
             headline(buy ? "BUY / LONG" : "SELL / SHORT", textOf(entry, "s")), x, r, headlineSize);
    ink.text(Font::sans, Weight::regular, p.secondaryText, "Execution price bound", x, r + priceCaptionTop,
             captionSize);
    ink.text(Font::mono, Weight::medium, p.text, textOf(entry, "p"), x, r + priceTop, priceSize);
    r += entryHeight;
    const json::Value& type = json::memberOrNull(entry, "t");
    const json::Value& trigger = json::memberOrNull(type, "trigger");
    if (trigger.isObject()) {
        ink.text(Font::mono, Weight::regular, p.text,
                 paint::fitted("Trigger " + std::string{textOf(trigger, "triggerPx")} + " \u00B7 " +
                               std::string{textOf(trigger, "tpsl")}),
                 x, r, lineSize);
        r += triggerHeight;
    }
    const std::string_view tif = textOf(json::memberOrNull(type, "limit"), "tif");
    ink.text(Font::mono, Weight::regular, p.text,
             paint::fitted(std::string{exposure(boolOf(entry, "r"))} + "  " + std::string{tif}), x, r,
             lineSize);
    r += exposureHeight;
    const std::string_view opposite = buy ? "SELL" : "BUY";
    for (std::size_t i = 1; i < orders->size(); ++i) {
        const json::Value& exit = (*orders)[i];
        const json::Value& exitTrigger = json::memberOrNull(json::memberOrNull(exit, "t"), "trigger");
        const bool stop = textOf(exitTrigger, "tpsl") == "sl";
        r += ink.paragraph(std::string{stop ? "STOP LOSS" : "TAKE PROFIT"} + " \u00B7 " +
                               std::string{opposite} + " " + std::string{textOf(exit, "s")} +
                               " \u00B7 reduce only",
                           p.accent, x, w, r) +
             paragraphGap;
        r += ink.paragraph("Mark trigger " + std::string{textOf(exitTrigger, "triggerPx")} +
                               " \u00B7 execution bound " + std::string{textOf(exit, "p")},
                           p.text, x, w, r) +
             paragraphGap;
    }
    if (orders->size() > 1)
        r += ink.paragraph(
                 "One grouped entry + exits request. Children activate under venue parent-fill rules. "
                 "Partial entry cancellation can cancel both exits. Triggering does not guarantee a fill.",
                 p.secondaryText, x, w, r) +
             paragraphGap;
    return r;
}

double body(const paint::Ink& ink, const trading::order_journal::OrderIntent& intent, Venue venue,
            const json::Value& action, double x, double w, double r) {
    const auto& p = ink.palette();
    if (intent.operation == IntentOperation::cancel) {
        const std::string line = venue == Venue::derive
                                     ? "CANCEL " + std::string{intent.venue_order_id.view()}
                                     : "CANCEL ORDER " + std::to_string(intent.order_id);
        ink.text(Font::mono, Weight::medium, p.text, paint::fitted(line), x, r, headlineSize);
        return r + cancelHeight;
    }
    if (intent.operation == IntentOperation::leverage) {
        ink.text(Font::mono, Weight::medium, p.text,
                 "SET LEVERAGE " + std::to_string(leverageOf(action)) + "x", x, r, headlineSize);
        ink.text(Font::sans, Weight::regular, p.text,
                 boolOf(action, "isCross") ? "Cross margin" : "Isolated margin", x, r + marginModeTop,
                 lineSize);
        return r + leverageHeight;
    }
    if (venue == Venue::hyperliquid) return hyperliquidBody(ink, action, x, w, r);
    ink.text(Font::mono, Weight::medium, p.text,
             headline(textOf(action, "direction"), textOf(action, "amount")), x, r, headlineSize);
    int row = 0;
    const auto line = [&](std::string_view text) {
        ink.text(Font::mono, Weight::regular, p.text, text, x, r + deriveRowTop(row++), lineSize);
    };
    line(paint::fitted("Limit " + std::string{textOf(action, "limit_price")}));
    line(paint::fitted("Fee/unit \u2264 " + std::string{textOf(action, "max_fee")}));
    line("Subaccount " + std::to_string(intent.subaccount));
    std::string kind =
        std::string{textOf(action, "order_type")} + " \u00B7 " + std::string{textOf(action, "time_in_force")};
    if (kind.size() > paint::headlineCapacity) kind = paint::dash;
    line(kind);
    line(exposure(boolOf(action, "reduce_only")));
    return r + deriveHeight;
}

} // namespace

base::Result<void> reviewSettled(const State& s, ui::PaneId pane, std::string_view id, double now) {
    const auto sight = s.reviewSight.find(pane);
    if (sight == s.reviewSight.end() || sight->second.id.view() != id)
        return base::fail(base::Error::ReviewChanged);
    if (sight->second.frames < reviewSettleFrames || now - sight->second.since < reviewSettleSeconds)
        return base::fail(base::Error::ReviewChanged);
    return {};
}

void review(App& app, double x, double y, double w) {
    const Controller& c = app.crypto;
    State& s = app.cryptoUi;
    const trading::order_journal::OrderIntent& intent = currentScope(c).intent;
    const paint::Ink ink{app};
    const auto& p = ink.palette();
    const ui::PaneId pane = app.ui.scope.active ? app.ui.scope.pane : 0;
    s.shownReview.erase(pane);

    const bool live = c.network == trading::order_journal::VenueNetwork::live;
    ink.text(Font::mono, Weight::medium, p.accent,
             live ? "REVIEW \u00B7 LIVE MONEY" : "REVIEW \u00B7 TESTNET", x, y, headlineSize);
    ink.text(Font::mono, Weight::medium, p.text, intent.market.view(), x, y + marketTop, headlineSize);
    const auto address = [&](std::string_view caption, std::string_view value, double captionTop,
                             double top) {
        ink.text(Font::sans, Weight::regular, p.secondaryText, caption, x, y + captionTop, captionSize);
        ink.clip({x, y + top, w, addressClipHeight});
        ink.fitted(Weight::regular, p.text, value, x, y + top, w, captionSize);
        ink.unclip();
    };
    address("Owner wallet", intent.owner.view(), ownerCaptionTop, ownerTop);
    address("Trading agent", intent.agent.view(), agentCaptionTop, agentTop);

    const base::Result<json::Value> action = json::parse(intent.action.view());
    if (!action) return;
    double r = body(ink, intent, c.venue, *action, x, w, y + bodyTop);

    const std::uint64_t now = crypto::millis();
    const std::uint64_t remaining = intent.expires_ms > now ? intent.expires_ms - now : 0;
    ink.text(Font::mono, Weight::regular, p.secondaryText,
             "Review expires in " + std::to_string(remaining / base::clock_units::msPerSecond) + "s", x, r,
             captionSize);
    r += countdownHeight;
    const std::uint64_t later = crypto::millis();
    bool confirmShown = false;
    if (intent.expires_ms > later && intent.expires_ms - later >= confirmMinimumMs) {
        if (const auto refused = s.reviewRefused.find(pane);
            refused != s.reviewRefused.end() && refused->second.view() == intent.id.view()) {
            ink.text(Font::sans, Weight::medium, p.negative, reviewChangedText, x, r, lineSize);
            r += refusedHeight;
        }
        const bool grouped = intent.leg_count > 1;
        const std::string_view label = grouped ? (live ? "Confirm LIVE setup" : "Confirm testnet setup")
                                               : (live ? "Confirm LIVE request" : "Confirm testnet request");
        if (s.band.holds(r, buttonHeight)) {
            button(app, action_range::id(CryptoPane::confirm), label, false, x, r, w);
            const ui::draw::ControlTarget target =
                app.ui.scope.active
                    ? ui::draw::controlTarget(app.ui, app.ui.surface, action_range::id(CryptoPane::confirm))
                    : ui::draw::ControlTarget{ui::surface::workspace, action_range::id(CryptoPane::confirm)};
            const std::string tip{intent.id.view()};
            kesto_control_tip(target.surface, target.action, tip.c_str());
            // A confirm carries the id this card showed, so a review replaced meanwhile is not sent.
            s.shownReview[pane] = intent.id;
            ReviewSight& sight = s.reviewSight[pane];
            if (sight.id.view() != intent.id.view())
                sight = {.id = intent.id, .since = app.clock.mediaSeconds()};
            ++sight.frames;
            confirmShown = true;
        }
        r += confirmHeight;
    }
    if (!confirmShown) s.reviewSight.erase(pane);
    const bool staged = crypto::activeProposal(c) != nullptr;
    button(app, action_range::id(CryptoPane::back), staged ? "Back to prepared setup" : "Back to editing",
           false, x, r, w);
    s.tradeContentHeight = std::max(r - y + tradeTop + contentBottomPad, minTradeContent);
}

} // namespace app::crypto::crypto_ui
