// The options venue's encodings: the ABI words of the session-key registration and of an order's
// trade data (signed through the Derive action digest), a slippage-bounded price on the tick grid,
// and the expiry date read from an option instrument name.
#pragma once

#include "base/result.hpp"
#include "trading/crypto_model/market.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trading::derive_protocol {

using base::Error;
using base::Result;

// (address signer, uint256 expiry, uint256[] scopes, uint256[] subaccounts): 9 words.
using SessionData = std::array<std::uint8_t, std::size_t{9} * 32>;
// asset, sub id, limit price, desired amount, worst fee, recipient subaccount, is bid: 7 words.
using TradeData = std::array<std::uint8_t, std::size_t{7} * 32>;

enum class TradeSide : std::uint8_t { buy, sell };

// The session-key registration's ABI words for any scope and subaccount lists: the head of four
// words, then each list as its length and its elements. `InvalidWalletAddress`.
Result<std::vector<std::uint8_t>> sessionKeyData(std::string_view sessionKey, std::uint64_t expiry,
                                                 std::span<const std::uint64_t> scopes,
                                                 std::span<const std::uint64_t> subaccounts);

// The registration qiv asks for: both trading scopes on one explicit subaccount.
// `ExplicitSubaccountRequired` for subaccount 0, `InvalidWalletAddress` for a bad session key.
Result<SessionData> sessionData(std::string_view sessionKey, std::uint64_t expiry,
                                std::uint64_t subaccountId);

// Decimals become value x 10^18. Checks in order: `InvalidDeriveMarketOrSubaccount`,
// `InvalidDecimal`, `AmountMustBePositive`, `InvalidPrecision` (past 12 decimals), `InvalidSizeStep`,
// `InvalidPriceStep`, `BelowMinimumSize`, `AmountOutOfRange`, `InvalidAssetSubId`,
// `InvalidWalletAddress`. A zero max fee is allowed.
Result<TradeData> tradeData(const crypto_model::Market& market, std::string_view amount,
                            std::string_view price, std::string_view maxFee, std::uint64_t subaccountId,
                            TradeSide side);

// The reference moved by the slippage and put on the tick grid toward the reference (a buy down,
// a sell up), as canonical text. `InvalidSlippage`, `AmountMustBePositive`, `InvalidPrecision`,
// `InvalidPrice` when it lands on 0 or passes 128 bits.
Result<std::string> marketPrice(std::string_view reference, std::string_view tickSize,
                                std::uint16_t slippageBps, TradeSide side);

// "ETH-YYYYMMDD-..." to YYYYMMDD; no calendar check. `InvalidOptionName` otherwise.
Result<std::uint32_t> optionExpiry(std::string_view instrumentName);

} // namespace trading::derive_protocol
