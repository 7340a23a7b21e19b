#include "trading/crypto_model/market.hpp"

#include "trading/venue_json.hpp"

#include <algorithm>
#include <string_view>

namespace trading::crypto_model {
namespace {

constexpr std::uint64_t dexAssetBase = 100000;
constexpr std::uint64_t dexAssetStride = 10000;
constexpr std::uint64_t maxLeverageCap = 255;

std::optional<std::uint64_t> nonNegativeInteger(const json::Value* value) {
    if (!value) return std::nullopt;
    const std::int64_t* integer = value->asInteger();
    if (!integer || *integer < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*integer);
}

std::string_view stringOr(const json::Value& object, std::string_view key) {
    return venue_json::stringMember(object, key).value_or(std::string_view{});
}

bool isTrue(const json::Value& object, std::string_view key) {
    const json::Value* member = object.find(key);
    return member && member->asBool() && *member->asBool();
}

} // namespace

Result<Market> hyperliquidMarket(const json::Value& entry, std::uint64_t position, std::uint64_t dex) {
    if (position > UINT32_MAX || dex > UINT32_MAX / dexAssetStride) return base::fail(Error::Overflow);
    const std::uint64_t assetIndex = dex == 0 ? position : dexAssetBase + dexAssetStride * dex + position;
    if (assetIndex > UINT32_MAX) return base::fail(Error::Overflow);

    Market market;
    TRY(market.name.set(stringOr(entry, "name")));
    market.assetIndex = static_cast<std::uint32_t>(assetIndex);
    market.sizeDecimals = static_cast<std::uint8_t>(
        std::min<std::uint64_t>(nonNegativeInteger(entry.find("szDecimals")).value_or(0), maxSizeDecimals));
    market.maxLeverage = static_cast<std::uint8_t>(
        std::min<std::uint64_t>(nonNegativeInteger(entry.find("maxLeverage")).value_or(1), maxLeverageCap));
    market.active = !isTrue(entry, "isDelisted");
    return market;
}

Result<std::optional<Market>> deriveMarket(const json::Value& instrument) {
    const std::string_view type = stringOr(instrument, "instrument_type");
    if ((type != "option" && type != "perp") || !isTrue(instrument, "is_active"))
        return std::optional<Market>{};

    Market market;
    TRY(market.name.set(stringOr(instrument, "instrument_name")));
    TRY(market.tickSize.set(stringOr(instrument, "tick_size")));
    TRY(market.amountStep.set(stringOr(instrument, "amount_step")));
    TRY(market.minimumAmount.set(stringOr(instrument, "minimum_amount")));
    TRY(market.baseAssetAddress.set(stringOr(instrument, "base_asset_address")));
    TRY(market.baseAssetSubId.set(stringOr(instrument, "base_asset_sub_id")));
    market.riskUniverseId = nonNegativeInteger(instrument.find("risk_universe_id")).value_or(0);
    market.option = type == "option";
    market.active = true;
    return std::optional<Market>{market};
}

std::string_view dexOf(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view{} : name.substr(0, colon);
}

} // namespace trading::crypto_model
