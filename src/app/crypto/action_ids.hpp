// The action ids of the crypto panes, offsets from the crypto ranges of the action table: the
// volatility views, the DEX pane, then the controls of the trading and wallet panes.
#pragma once

#include "app/input/actions.hpp"

namespace app::crypto::id {

inline constexpr ui::ActionId volatilityFirst = actions::range::cryptoLow.first;
inline constexpr ui::ActionId volatilityLast = actions::range::cryptoLow.last;
inline constexpr ui::ActionId dexFirst = actions::range::cryptoHigh.first;
inline constexpr ui::ActionId dexLast = dexFirst + 499;
inline constexpr ui::ActionId first = dexFirst + 500;
inline constexpr ui::ActionId last = actions::range::cryptoHigh.last;
inline constexpr ui::ActionId calls = volatilityFirst;
inline constexpr ui::ActionId puts = volatilityFirst + 1;
inline constexpr ui::ActionId basis = volatilityFirst + 2;
inline constexpr ui::ActionId expiryOffset = volatilityFirst + 10;
inline constexpr ui::ActionId skewExpiry = volatilityFirst + 180;
inline constexpr ui::ActionId testnet = first;
inline constexpr ui::ActionId live = first + 1;
inline constexpr ui::ActionId hyperliquid = first + 2;
inline constexpr ui::ActionId derive = first + 3;
inline constexpr ui::ActionId connect = first + 4;
inline constexpr ui::ActionId watch = first + 5;
inline constexpr ui::ActionId disconnect = first + 6;
inline constexpr ui::ActionId refreshMarkets = first + 7;
inline constexpr ui::ActionId refreshAccount = first + 8;
inline constexpr ui::ActionId testWallet = first + 9;
inline constexpr ui::ActionId owner = first + 10;
inline constexpr ui::ActionId market = first + 11;
inline constexpr ui::ActionId size = first + 12;
inline constexpr ui::ActionId price = first + 13;
inline constexpr ui::ActionId trigger = first + 14;
inline constexpr ui::ActionId buy = first + 15;
inline constexpr ui::ActionId sell = first + 16;
inline constexpr ui::ActionId kind = first + 17;
inline constexpr ui::ActionId tif = first + 21;
inline constexpr ui::ActionId reduceOnly = first + 24;
inline constexpr ui::ActionId review = first + 25;
inline constexpr ui::ActionId confirm = first + 26;
inline constexpr ui::ActionId back = first + 27;
inline constexpr ui::ActionId reconcile = first + 28;
inline constexpr ui::ActionId enableLive = first + 29;
inline constexpr ui::ActionId venueSite = first + 30;
inline constexpr ui::ActionId newJournal = first + 31;
inline constexpr ui::ActionId modeSwitch = first + 40;
inline constexpr ui::ActionId subaccount = first + 50;
inline constexpr ui::ActionId fee = first + 51;
inline constexpr ui::ActionId leverage = first + 52;
inline constexpr ui::ActionId leveragePanel = first + 54;
inline constexpr ui::ActionId crossMargin = first + 55;
inline constexpr ui::ActionId dismissProposal = first + 56;
inline constexpr ui::ActionId reviewLeverage = first + 57;
inline constexpr ui::ActionId proposalLeverage = first + 58;
inline constexpr ui::ActionId proposalOrder = first + 59;
inline constexpr ui::ActionId dataTestnet = first + 60;
inline constexpr ui::ActionId dataLive = first + 61;
inline constexpr ui::ActionId allMarkets = first + 70;
inline constexpr ui::ActionId optionsOnly = first + 71;
inline constexpr ui::ActionId marketRow = first + 100;
inline constexpr ui::ActionId cancelRow = first + 200;

} // namespace app::crypto::id
