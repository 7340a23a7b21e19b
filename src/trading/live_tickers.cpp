#include "trading/live_tickers.hpp"

#include "base/percent.hpp"
#include "trading/venue_json.hpp"
#include "trading/venue_stream_message.hpp"

#include <algorithm>
#include <cmath>

namespace trading::live_tickers {
namespace {

constexpr std::uint64_t maxAheadMs = 1000;
constexpr std::uint64_t maxMessageLagMs = 10000;
constexpr std::uint64_t maxFreshLagMs = 5000;
constexpr double maxFreshAgeSeconds = 5.0;
using base::percent;

const json::Value& objectOrEmpty(const json::Value& parent, std::string_view key) {
    static const json::Value empty{json::Object{}};
    const json::Value* member = parent.find(key);
    return member && member->isObject() ? *member : empty;
}

Result<void> setOptionalText(Text<40>& out, const json::Value& object, std::string_view key) {
    const auto text = venue_json::stringMember(object, key);
    if (!text) {
        out.clear();
        return {};
    }
    return out.set(*text);
}

Result<void> checkName(std::string_view name) {
    if (name.empty()) return base::fail(Error::InvalidTickerName);
    return {};
}

bool positiveAmount(const std::optional<double>& amount) { return amount && *amount > 0; }

} // namespace

std::optional<double> number(const json::Value* value) {
    if (!value) return std::nullopt;
    return json::number(*value);
}

std::optional<double> nonnegative(const json::Value* value) {
    const auto result = number(value);
    return result && *result >= 0 ? result : std::nullopt;
}

std::optional<double> positive(const json::Value* value) {
    const auto result = number(value);
    return result && *result > 0 ? result : std::nullopt;
}

bool Quote::fresh(std::uint64_t wallMs, double mediaNow) const {
    if (venueTime == 0 || venueTime > wallMs + maxAheadMs) return false;
    if (venueTime < wallMs && wallMs - venueTime > maxFreshLagMs) return false;
    return receivedAt > 0 && receivedAt <= mediaNow && mediaNow - receivedAt <= maxFreshAgeSeconds;
}

bool Quote::sameContent(const Quote& other) const {
    return bid == other.bid && ask == other.ask && mark == other.mark && index == other.index &&
           impliedVolatility == other.impliedVolatility &&
           bidImpliedVolatility == other.bidImpliedVolatility &&
           askImpliedVolatility == other.askImpliedVolatility && bidAmount == other.bidAmount &&
           askAmount == other.askAmount && minimumPrice == other.minimumPrice &&
           maximumPrice == other.maximumPrice && delta == other.delta && gamma == other.gamma &&
           theta == other.theta && vega == other.vega && funding == other.funding && volume == other.volume &&
           openInterest == other.openInterest && changePercent == other.changePercent;
}

TickerSlot* State::slot(std::string_view name) {
    const auto found =
        std::find_if(slots.begin(), slots.end(), [&](const TickerSlot& s) { return s.name == name; });
    return found == slots.end() ? nullptr : &*found;
}

Result<void> State::want(std::string_view name) {
    TRY(checkName(name));
    if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) return {};
    if (wanted.size() >= maxTickers) return base::fail(Error::TooManyVisibleTickers);
    wanted.push_back(TRY(Text<96>::from(name)));
    return {};
}

Result<void> State::openSlot(std::string_view name) {
    TRY(checkName(name));
    if (slot(name)) return {};
    if (slots.size() >= maxTickers) return base::fail(Error::TooManyVisibleTickers);
    slots.push_back(TickerSlot{TRY(Text<96>::from(name)), Quote{}});
    return {};
}

Result<bool> State::receive(Network messageNetwork, std::uint64_t messageStream, std::string_view channel,
                            const json::Value& data, std::uint64_t wallMs, double mediaNow) {
    if (messageStream == 0 || messageStream != streamId || messageNetwork != network) return false;
    const auto instrument = venue_stream_message::tickerInstrument(channel);
    if (!instrument) return false;
    TickerSlot* target = slot(*instrument);
    if (!target) return false;

    const json::Value* tickerMember = data.find("instrument_ticker");
    if (!tickerMember || !tickerMember->isObject()) return base::fail(Error::InvalidTickerClock);
    const json::Value& ticker = *tickerMember;
    const auto t = venue_json::unsignedInteger(ticker.find("t"));
    const auto timestamp = venue_json::unsignedInteger(data.find("timestamp"));
    if (!t || !timestamp) return base::fail(Error::InvalidTickerClock);

    const Quote& old = target->quote;
    if (*t == 0 || *t <= old.venueTime || *t > wallMs + maxAheadMs) return false;
    if (*t < wallMs && wallMs - *t > maxMessageLagMs) return false;
    if (*timestamp < *t || *timestamp > wallMs + maxAheadMs) return false;

    const json::Value& pricing = objectOrEmpty(ticker, "option_pricing");
    const json::Value& stats = objectOrEmpty(ticker, "stats");
    Quote quote;
    quote.bid = positive(ticker.find("b"));
    quote.ask = positive(ticker.find("a"));
    quote.mark = nonnegative(ticker.find("M"));
    quote.index = positive(ticker.find("I"));
    quote.bidAmount = nonnegative(ticker.find("B"));
    quote.askAmount = nonnegative(ticker.find("A"));
    quote.impliedVolatility = nonnegative(pricing.find("i"));
    // A side's implied volatility means something only while that side has a quote.
    if (quote.bid && positiveAmount(quote.bidAmount))
        quote.bidImpliedVolatility = positive(pricing.find("bi"));
    if (quote.ask && positiveAmount(quote.askAmount))
        quote.askImpliedVolatility = positive(pricing.find("ai"));
    TRY(setOptionalText(quote.minimumPrice, ticker, "minp"));
    TRY(setOptionalText(quote.maximumPrice, ticker, "maxp"));
    quote.delta = number(pricing.find("d"));
    quote.gamma = number(pricing.find("g"));
    quote.theta = number(pricing.find("t"));
    quote.vega = number(pricing.find("v"));
    quote.funding = number(ticker.find("f"));
    quote.volume = nonnegative(stats.find("v"));
    quote.openInterest = nonnegative(stats.find("oi"));
    if (const auto change = number(stats.find("p"))) quote.changePercent = *change * percent;
    if (quote.bid && quote.ask && *quote.bid > *quote.ask) return base::fail(Error::CrossedTicker);

    quote.venueTime = *t;
    quote.receivedAt = mediaNow;
    quote.changedAt = old.venueTime != 0 && !quote.sameContent(old) ? mediaNow : old.changedAt;
    if (quote.mark && old.mark) {
        quote.direction = *quote.mark > *old.mark   ? std::int8_t{1}
                          : *quote.mark < *old.mark ? std::int8_t{-1}
                                                    : old.direction;
    }
    target->quote = quote;
    ++version;
    return true;
}

bool State::receiveContext(Network messageNetwork, std::uint64_t messageStream, std::string_view coin,
                           const json::Value& context, std::uint64_t wallMs, double mediaNow) {
    if (messageStream == 0 || messageStream != streamId || messageNetwork != network) return false;
    TickerSlot* target = slot(coin);
    if (!target) return false;
    const auto mark = positive(context.find("markPx"));
    if (!mark) return false;

    Quote quote;
    quote.mark = mark;
    quote.index = positive(context.find("oraclePx"));
    quote.funding = number(context.find("funding"));
    quote.volume = nonnegative(context.find("dayNtlVlm"));
    quote.openInterest = nonnegative(context.find("openInterest"));
    if (const auto previous = positive(context.find("prevDayPx")))
        quote.changePercent = (*mark / *previous - 1) * percent;
    quote.venueTime = wallMs;
    quote.receivedAt = mediaNow;
    target->quote = quote;
    ++version;
    return true;
}

} // namespace trading::live_tickers
