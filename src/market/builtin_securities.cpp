// The built-in securities. The order is part of the stored files (watch lists and panes keep
// indices), so rows are only ever appended after a format change, never moved.
#include "market/securities.hpp"

namespace market::securities {
namespace {

using C = SecurityClass;
using G = SecurityGroup;
constexpr std::optional<std::string_view> none = std::nullopt;

// A row whose short name is its name.
constexpr Symbol row(std::string_view key, std::string_view alias, std::optional<std::string_view> contract,
                     std::string_view name, double level, C securityClass, G group) {
    return Symbol{key, alias, contract, name, name, level, securityClass, group};
}

} // namespace

constexpr std::array<Symbol, builtinCount> BuiltinSecurities = {{
    // The default watchlist.
    {"AAPL", "AAPL", "xyz:AAPL", "Apple Inc", "Apple", 230, C::equity, G::stocks},
    {"MSFT", "MSFT", "xyz:MSFT", "Microsoft Corp", "Microsoft", 420, C::equity, G::stocks},
    {"NVDA", "NVDA", "xyz:NVDA", "NVIDIA Corp", "NVIDIA", 130, C::equity, G::stocks},
    {"SPY", "SPY", none, "SPDR S&P 500 ETF Trust", "S&P 500", 600, C::etf, G::etfs},
    {"BTCUSD", "BTC-USD", "BTC", "Bitcoin / US Dollar", "Bitcoin", 65000, C::crypto, G::crypto},
    {"ETHUSD", "ETH-USD", "ETH", "Ethereum / US Dollar", "Ethereum", 3000, C::crypto, G::crypto},
    {"TSLA", "TSLA", "xyz:TSLA", "Tesla Inc", "Tesla", 250, C::equity, G::stocks},

    // World equity indices.
    row("SPX", "^GSPC", none, "S&P 500 Index", 6000, C::index, G::americas),
    row("INDU", "^DJI", none, "Dow Jones Industrial Average", 44000, C::index, G::americas),
    row("CCMP", "^IXIC", none, "Nasdaq Composite Index", 19500, C::index, G::americas),
    row("NDX", "^NDX", none, "Nasdaq-100 Index", 21000, C::index, G::americas),
    row("RTY", "^RUT", none, "Russell 2000 Index", 2200, C::index, G::americas),
    row("VIX", "^VIX", none, "Cboe Volatility Index", 16, C::index, G::americas),
    row("SPTSX", "^GSPTSE", none, "S&P/TSX Composite Index", 25000, C::index, G::americas),
    row("IBOV", "^BVSP", none, "Ibovespa Brasil Sao Paulo Stock Exchange Index", 128000, C::index, G::americas),
    row("MEXBOL", "^MXX", none, "S&P/BMV IPC Index", 53000, C::index, G::americas),
    row("UKX", "^FTSE", none, "FTSE 100 Index", 8300, C::index, G::emea),
    row("DAX", "^GDAXI", none, "DAX Index", 20000, C::index, G::emea),
    row("CAC", "^FCHI", none, "CAC 40 Index", 7500, C::index, G::emea),
    row("SX5E", "^STOXX50E", none, "Euro Stoxx 50 Index", 5000, C::index, G::emea),
    row("SMI", "^SSMI", none, "Swiss Market Index", 12000, C::index, G::emea),
    row("IBEX", "^IBEX", none, "IBEX 35 Index", 12000, C::index, G::emea),
    row("FTSEMIB", "FTSEMIB.MI", none, "FTSE MIB Index", 35000, C::index, G::emea),
    row("NKY", "^N225", none, "Nikkei 225 Index", 39000, C::index, G::asiapac),
    row("HSI", "^HSI", none, "Hang Seng Index", 20000, C::index, G::asiapac),
    row("SHCOMP", "000001.SS", none, "Shanghai Stock Exchange Composite Index", 3300, C::index, G::asiapac),
    row("KOSPI", "^KS11", none, "Korea Stock Exchange KOSPI Index", 2500, C::index, G::asiapac),
    row("AS51", "^AXJO", none, "S&P/ASX 200 Index", 8200, C::index, G::asiapac),
    row("SENSEX", "^BSESN", none, "S&P BSE Sensex Index", 80000, C::index, G::asiapac),
    row("TWSE", "^TWII", none, "Taiwan Stock Exchange Weighted Index", 22000, C::index, G::asiapac),

    row("DXY", "DX-Y.NYB", none, "US Dollar Index", 104, C::index, G::fx),

    // Index and rate futures.
    row("ES1", "ES=F", none, "E-mini S&P 500 Future", 6000, C::cmdty, G::futures),
    row("NQ1", "NQ=F", none, "E-mini Nasdaq-100 Future", 21000, C::cmdty, G::futures),
    row("DM1", "YM=F", none, "E-mini Dow Jones Future", 44000, C::cmdty, G::futures),
    row("RTY1", "RTY=F", none, "E-mini Russell 2000 Future", 2200, C::cmdty, G::futures),
    row("TY1", "ZN=F", none, "US 10 Year Treasury Note Future", 110, C::cmdty, G::futures),
    row("US1", "ZB=F", none, "US Treasury Bond Future", 117, C::cmdty, G::futures),

    // Commodity futures.
    row("CL1", "CL=F", none, "WTI Crude Oil Future", 72, C::cmdty, G::commodities),
    row("CO1", "BZ=F", none, "Brent Crude Oil Future", 76, C::cmdty, G::commodities),
    row("NG1", "NG=F", none, "Henry Hub Natural Gas Future", 3, C::cmdty, G::commodities),
    row("XB1", "RB=F", none, "RBOB Gasoline Future", 2.1, C::cmdty, G::commodities),
    row("HO1", "HO=F", none, "NY Harbor ULSD Heating Oil Future", 2.3, C::cmdty, G::commodities),
    row("GC1", "GC=F", none, "Gold Future", 2600, C::cmdty, G::commodities),
    row("SI1", "SI=F", none, "Silver Future", 30, C::cmdty, G::commodities),
    row("HG1", "HG=F", none, "Copper Future", 4.2, C::cmdty, G::commodities),
    row("PL1", "PL=F", none, "Platinum Future", 950, C::cmdty, G::commodities),
    row("C1", "ZC=F", none, "Corn Future", 430, C::cmdty, G::commodities),
    row("W1", "ZW=F", none, "Wheat Future", 550, C::cmdty, G::commodities),
    row("S1", "ZS=F", none, "Soybean Future", 1000, C::cmdty, G::commodities),
    row("KC1", "KC=F", none, "Coffee Future", 300, C::cmdty, G::commodities),
    row("CT1", "CT=F", none, "Cotton Future", 70, C::cmdty, G::commodities),

    // US Treasury yields, in percent.
    row("US1M", "", none, "US Treasury 1 Month", 4.2, C::govt, G::rates),
    row("US3M", "^IRX", none, "US Treasury 3 Month", 4.3, C::govt, G::rates),
    row("US6M", "", none, "US Treasury 6 Month", 4.3, C::govt, G::rates),
    row("US1Y", "", none, "US Treasury 1 Year", 4.2, C::govt, G::rates),
    row("US2Y", "", none, "US Treasury 2 Year", 4.1, C::govt, G::rates),
    row("US3Y", "", none, "US Treasury 3 Year", 4, C::govt, G::rates),
    row("US5Y", "^FVX", none, "US Treasury 5 Year", 4, C::govt, G::rates),
    row("US7Y", "", none, "US Treasury 7 Year", 4.1, C::govt, G::rates),
    row("US10Y", "^TNX", none, "US Treasury 10 Year", 4.2, C::govt, G::rates),
    row("US20Y", "", none, "US Treasury 20 Year", 4.5, C::govt, G::rates),
    row("US30Y", "^TYX", none, "US Treasury 30 Year", 4.4, C::govt, G::rates),

    // Currency pairs.
    row("EURUSD", "EURUSD=X", none, "Euro / US Dollar", 1.09, C::fx, G::fx),
    row("USDJPY", "USDJPY=X", none, "US Dollar / Japanese Yen", 150, C::fx, G::fx),
    row("GBPUSD", "GBPUSD=X", none, "British Pound / US Dollar", 1.27, C::fx, G::fx),
    row("USDCHF", "USDCHF=X", none, "US Dollar / Swiss Franc", 0.88, C::fx, G::fx),
    row("AUDUSD", "AUDUSD=X", none, "Australian Dollar / US Dollar", 0.66, C::fx, G::fx),
    row("USDCAD", "USDCAD=X", none, "US Dollar / Canadian Dollar", 1.36, C::fx, G::fx),
    row("NZDUSD", "NZDUSD=X", none, "New Zealand Dollar / US Dollar", 0.6, C::fx, G::fx),
    row("USDCNH", "USDCNH=X", none, "US Dollar / Offshore Chinese Yuan", 7.2, C::fx, G::fx),
    row("USDMXN", "USDMXN=X", none, "US Dollar / Mexican Peso", 18, C::fx, G::fx),
    row("EURGBP", "EURGBP=X", none, "Euro / British Pound", 0.85, C::fx, G::fx),
    row("EURJPY", "EURJPY=X", none, "Euro / Japanese Yen", 162, C::fx, G::fx),
    row("USDINR", "USDINR=X", none, "US Dollar / Indian Rupee", 83, C::fx, G::fx),

    // Crypto pairs with venue contracts.
    row("SOLUSD", "SOL-USD", "SOL", "Solana / US Dollar", 150, C::crypto, G::crypto),
    row("XRPUSD", "XRP-USD", "XRP", "XRP / US Dollar", 0.6, C::crypto, G::crypto),
    row("BNBUSD", "BNB-USD", "BNB", "BNB / US Dollar", 580, C::crypto, G::crypto),
    row("DOGEUSD", "DOGE-USD", "DOGE", "Dogecoin / US Dollar", 0.12, C::crypto, G::crypto),
    row("ADAUSD", "ADA-USD", "ADA", "Cardano / US Dollar", 0.45, C::crypto, G::crypto),
    row("AVAXUSD", "AVAX-USD", "AVAX", "Avalanche / US Dollar", 30, C::crypto, G::crypto),
    row("LINKUSD", "LINK-USD", "LINK", "Chainlink / US Dollar", 14, C::crypto, G::crypto),
    row("LTCUSD", "LTC-USD", "LTC", "Litecoin / US Dollar", 80, C::crypto, G::crypto),
    row("DOTUSD", "DOT-USD", "DOT", "Polkadot / US Dollar", 6, C::crypto, G::crypto),

    // Exchange-traded funds.
    row("QQQ", "QQQ", none, "Invesco QQQ Trust", 500, C::etf, G::etfs),
    row("IWM", "IWM", none, "iShares Russell 2000 ETF", 220, C::etf, G::etfs),
    row("DIA", "DIA", none, "SPDR Dow Jones Industrial Average ETF Trust", 440, C::etf, G::etfs),
    row("VTI", "VTI", none, "Vanguard Total Stock Market ETF", 290, C::etf, G::etfs),
    row("EFA", "EFA", none, "iShares MSCI EAFE ETF", 80, C::etf, G::etfs),
    row("EEM", "EEM", none, "iShares MSCI Emerging Markets ETF", 44, C::etf, G::etfs),
    row("TLT", "TLT", none, "iShares 20+ Year Treasury Bond ETF", 92, C::etf, G::etfs),
    row("IEF", "IEF", none, "iShares 7-10 Year Treasury Bond ETF", 95, C::etf, G::etfs),
    row("HYG", "HYG", none, "iShares iBoxx $ High Yield Corporate Bond ETF", 79, C::etf, G::etfs),
    row("LQD", "LQD", none, "iShares iBoxx $ Investment Grade Corporate Bond ETF", 108, C::etf, G::etfs),
    row("GLD", "GLD", none, "SPDR Gold Shares", 240, C::etf, G::etfs),
    row("SLV", "SLV", none, "iShares Silver Trust", 28, C::etf, G::etfs),
    row("USO", "USO", none, "United States Oil Fund", 75, C::etf, G::etfs),
    row("XLF", "XLF", none, "Financial Select Sector SPDR Fund", 48, C::etf, G::etfs),
    row("XLE", "XLE", none, "Energy Select Sector SPDR Fund", 90, C::etf, G::etfs),
    row("XLK", "XLK", none, "Technology Select Sector SPDR Fund", 230, C::etf, G::etfs),
    row("SMH", "SMH", none, "VanEck Semiconductor ETF", 250, C::etf, G::etfs),
    row("ARKK", "ARKK", none, "ARK Innovation ETF", 55, C::etf, G::etfs),
    row("IBIT", "IBIT", none, "iShares Bitcoin Trust ETF", 37, C::etf, G::etfs),

    // US stocks without a venue contract.
    row("AMZN", "AMZN", none, "Amazon.com Inc", 200, C::equity, G::stocks),
    row("GOOGL", "GOOGL", none, "Alphabet Inc Class A", 170, C::equity, G::stocks),
    row("META", "META", none, "Meta Platforms Inc Class A", 560, C::equity, G::stocks),
    row("BRK.B", "BRK-B", none, "Berkshire Hathaway Inc Class B", 450, C::equity, G::stocks),
    row("JPM", "JPM", none, "JPMorgan Chase & Co", 220, C::equity, G::stocks),
    row("V", "V", none, "Visa Inc Class A", 290, C::equity, G::stocks),
    row("UNH", "UNH", none, "UnitedHealth Group Inc", 560, C::equity, G::stocks),
    row("XOM", "XOM", none, "Exxon Mobil Corp", 115, C::equity, G::stocks),
    row("LLY", "LLY", none, "Eli Lilly and Co", 850, C::equity, G::stocks),
    row("AVGO", "AVGO", none, "Broadcom Inc", 170, C::equity, G::stocks),
    row("AMD", "AMD", none, "Advanced Micro Devices Inc", 150, C::equity, G::stocks),
    row("NFLX", "NFLX", none, "Netflix Inc", 700, C::equity, G::stocks),
    row("COIN", "COIN", none, "Coinbase Global Inc Class A", 230, C::equity, G::stocks),
    row("MSTR", "MSTR", none, "MicroStrategy Inc Class A", 300, C::equity, G::stocks),
}};

} // namespace market::securities
