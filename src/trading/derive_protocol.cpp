#include "trading/derive_protocol.hpp"

#include "trading/crypto_protocol/decimal.hpp"
#include "trading/crypto_protocol/digest.hpp"

#include <algorithm>

namespace trading::derive_protocol {
namespace {

using crypto_protocol::Decimal;
using crypto_protocol::U256;
using crypto_protocol::Word;

constexpr std::uint8_t gridScale = 12;
constexpr std::uint8_t wordScale = 18;
constexpr std::uint64_t bpsPerUnit = 10000;
// signer, expiry and the offsets of the two lists.
constexpr std::size_t headWords = 4;
// The session key's permission scopes the venue grants for trading.
constexpr std::array<std::uint64_t, 2> sessionScopes{5, 6};

template <std::size_t Size>
void putWord(std::array<std::uint8_t, Size>& out, std::size_t index, const Word& word) {
    std::copy(word.begin(), word.end(), out.begin() + index * 32);
}

Result<U256> atGridScale(const Decimal& value) {
    if (value.scale > gridScale) return base::fail(Error::InvalidPrecision);
    return value.atScale(gridScale);
}

bool onGrid(const U256& value, const U256& step) {
    return crypto_protocol::divide(value, step).remainder.isZero();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

Result<std::vector<std::uint8_t>> sessionKeyData(std::string_view sessionKey, std::uint64_t expiry,
                                                 std::span<const std::uint64_t> scopes,
                                                 std::span<const std::uint64_t> subaccounts) {
    const Word signer = TRY(crypto_protocol::addressWord(sessionKey));
    std::vector<std::uint8_t> data;
    data.reserve((headWords + 2 + scopes.size() + subaccounts.size()) * 32);
    const auto append = [&](const Word& word) { data.insert(data.end(), word.begin(), word.end()); };
    const auto number = [&](std::uint64_t value) { append(crypto_protocol::word(U256{value})); };
    append(signer);
    number(expiry);
    // Each list's offset counts bytes from the start of the data.
    number(headWords * 32);
    number((headWords + 1 + scopes.size()) * 32);
    for (const auto list : {scopes, subaccounts}) {
        number(list.size());
        for (const std::uint64_t value : list) number(value);
    }
    return data;
}

Result<SessionData> sessionData(std::string_view sessionKey, std::uint64_t expiry,
                                std::uint64_t subaccountId) {
    if (subaccountId == 0) return base::fail(Error::ExplicitSubaccountRequired);
    const std::array<std::uint64_t, 1> subaccounts{subaccountId};
    const std::vector<std::uint8_t> words =
        TRY(sessionKeyData(sessionKey, expiry, sessionScopes, subaccounts));
    SessionData data{};
    std::copy(words.begin(), words.end(), data.begin());
    return data;
}

Result<TradeData> tradeData(const crypto_model::Market& market, std::string_view amount,
                            std::string_view price, std::string_view maxFee, std::uint64_t subaccountId,
                            TradeSide side) {
    if (!market.active || subaccountId == 0) return base::fail(Error::InvalidDeriveMarketOrSubaccount);

    const Decimal amountValue = TRY(Decimal::parse(amount));
    const Decimal priceValue = TRY(Decimal::parse(price));
    const Decimal feeValue = TRY(Decimal::parse(maxFee));
    if (amountValue.isZero() || priceValue.isZero()) return base::fail(Error::AmountMustBePositive);
    const U256 amountAtGrid = TRY(atGridScale(amountValue));
    const U256 priceAtGrid = TRY(atGridScale(priceValue));
    TRY(atGridScale(feeValue));

    const Decimal step = TRY(Decimal::parsePositive(market.amountStep.view()));
    const Decimal tick = TRY(Decimal::parsePositive(market.tickSize.view()));
    if (!onGrid(amountAtGrid, TRY(atGridScale(step)))) return base::fail(Error::InvalidSizeStep);
    if (!onGrid(priceAtGrid, TRY(atGridScale(tick)))) return base::fail(Error::InvalidPriceStep);
    const Decimal minimum = TRY(Decimal::parse(market.minimumAmount.view()));
    if (amountAtGrid < TRY(atGridScale(minimum))) return base::fail(Error::BelowMinimumSize);

    // Price and amount are signed 256-bit integers on the venue's side; the fee is unsigned.
    const U256 limit127 = U256::fromLimbs({0, 0x8000000000000000ull, 0, 0});
    const U256 limit128 = U256::fromLimbs({0, 0, 1, 0});
    const U256 amountWord = TRY(amountValue.atScale(wordScale));
    const U256 priceWord = TRY(priceValue.atScale(wordScale));
    const U256 feeWord = TRY(feeValue.atScale(wordScale));
    if (amountWord >= limit127 || priceWord >= limit127 || feeWord >= limit128)
        return base::fail(Error::AmountOutOfRange);

    const auto subId = U256::parseDecimal(market.baseAssetSubId.view());
    if (!subId) return base::fail(Error::InvalidAssetSubId);
    const Word asset = TRY(crypto_protocol::addressWord(market.baseAssetAddress.view()));

    TradeData data{};
    putWord(data, 0, asset);
    putWord(data, 1, crypto_protocol::word(*subId));
    putWord(data, 2, crypto_protocol::word(priceWord));
    putWord(data, 3, crypto_protocol::word(amountWord));
    putWord(data, 4, crypto_protocol::word(feeWord));
    putWord(data, 5, crypto_protocol::word(U256{subaccountId}));
    putWord(data, 6, crypto_protocol::word(U256{side == TradeSide::buy ? 1u : 0u}));
    return data;
}

Result<std::string> marketPrice(std::string_view reference, std::string_view tickSize,
                                std::uint16_t slippageBps, TradeSide side) {
    if (slippageBps < 1 || slippageBps > 1000) return base::fail(Error::InvalidSlippage);
    const Decimal referenceValue = TRY(Decimal::parsePositive(reference));
    const Decimal tickValue = TRY(Decimal::parsePositive(tickSize));
    const U256 r = TRY(atGridScale(referenceValue));
    const U256 t = TRY(atGridScale(tickValue));

    const bool buy = side == TradeSide::buy;
    const std::uint64_t factor = buy ? bpsPerUnit + slippageBps : bpsPerUnit - slippageBps;
    const U256 moved =
        crypto_protocol::divide(*crypto_protocol::multiply(r, U256{factor}), U256{bpsPerUnit}).quotient;
    const crypto_protocol::DivMod ticks = crypto_protocol::divide(moved, t);
    // A buy takes the grid point at or below, a sell the one at or above: never past the allowance.
    U256 count = ticks.quotient;
    if (!buy && !ticks.remainder.isZero()) count = *crypto_protocol::add(count, U256{1});
    const auto gridded = crypto_protocol::multiply(count, t);
    if (!gridded || gridded->isZero() || !gridded->fitsU128()) return base::fail(Error::InvalidPrice);

    return crypto_protocol::stripped(Decimal{gridded->low128(), gridScale}).canonicalText();
}

Result<std::uint32_t> optionExpiry(std::string_view name) {
    constexpr std::size_t dateStart = 4;
    constexpr std::size_t dateEnd = 12;
    constexpr std::size_t minimumLength = 15;
    if (!name.starts_with("ETH-") || name.size() < minimumLength || name[dateEnd] != '-')
        return base::fail(Error::InvalidOptionName);
    std::uint32_t date = 0;
    for (std::size_t i = dateStart; i < dateEnd; ++i) {
        if (!isDigit(name[i])) return base::fail(Error::InvalidOptionName);
        date = date * 10 + static_cast<std::uint32_t>(name[i] - '0');
    }
    return date;
}

} // namespace trading::derive_protocol
