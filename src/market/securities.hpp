// The security registry: the 116 built-in securities at fixed indices, then the ones the user or
// the crypto venue added. Everything else names a security by its index or its key text; an index
// never moves, and the built-in order is part of the stored files.
//
// Also here: turning typed text into a security (resolve, registerText), registering the
// venue's own markets, the text that types a security back (marketKey), and the ranked search.
#pragma once

#include "base/result.hpp"

#include <boost/describe/enum.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace market::securities {

using base::Error;
using base::Result;

enum class SecurityClass : std::uint8_t { equity, etf, index, fx, crypto, govt, cmdty };
BOOST_DESCRIBE_ENUM(SecurityClass, equity, etf, index, fx, crypto, govt, cmdty)

enum class SecurityGroup : std::uint8_t {
    americas,
    emea,
    asiapac,
    futures,
    rates,
    fx,
    crypto,
    commodities,
    etfs,
    stocks
};
BOOST_DESCRIBE_ENUM(SecurityGroup, americas, emea, asiapac, futures, rates, fx, crypto, commodities, etfs,
                    stocks)

inline constexpr std::size_t builtinCount = 116;
inline constexpr std::size_t maxKeyBytes = 95;
inline constexpr std::size_t maxAliasBytes = 95;
inline constexpr std::size_t maxContractBytes = 95;
inline constexpr std::size_t maxNameBytes = 256;
inline constexpr std::size_t maxShortNameBytes = 128;

// Keys of venue markets whose plain name is taken begin with this; such keys are never names.
inline constexpr std::string_view venueKeyPrefix = "@HL:";

// One security. The texts are views: into the constant table, into the registry's storage or
// into an OwnedSymbol. In stored records the key is followed by a zero byte.
struct Symbol {
    std::string_view key;                     // identity and display code: AAPL, SPX, EURUSD
    std::string_view alias;                   // data-source symbol (^GSPC, EURUSD=X), or empty
    std::optional<std::string_view> contract; // the venue contract (xyz:AAPL, BTC)
    std::string_view name;
    std::string_view shortName;
    double sampleLevel = 100; // reference price for offline sample data
    SecurityClass securityClass = SecurityClass::equity;
    SecurityGroup group = SecurityGroup::stocks;
};

// Indices 0..115, in their fixed order.
extern const std::array<Symbol, builtinCount> BuiltinSecurities;

// `InvalidSymbol` unless every text is within its bounds and character set and the sample level
// is finite and positive.
Result<void> validateSymbol(const Symbol& symbol);

enum class AllowEmpty : bool { no, yes };
// At most `max` bytes of valid UTF-8 without zero bytes, and non-empty unless allowed.
bool safeText(std::string_view text, std::size_t max, AllowEmpty allowEmpty);

// Hashes and compares texts ignoring ASCII case: the name map's keying.
struct AliasContext {
    std::size_t operator()(std::string_view text) const;
    bool operator()(std::string_view a, std::string_view b) const;
};

class Registry {
public:
    // The empty registry: the built-ins count, nothing is stored and both maps are empty.
    Registry() = default;
    Registry(Registry&&) noexcept = default;
    Registry& operator=(Registry&&) noexcept = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    std::size_t count() const { return count_; }
    // The record at an index below count().
    const Symbol& record(std::size_t index) const {
        return records_.empty() ? BuiltinSecurities[index] : records_[index];
    }
    // The same, or null for an index at or beyond count().
    const Symbol* at(std::size_t index) const { return index < count_ ? &record(index) : nullptr; }

    // By key or alias ignoring ASCII case, then by contract (exact bytes).
    std::optional<std::size_t> find(std::string_view text) const;
    // By venue contract only, exact bytes.
    std::optional<std::size_t> findContract(std::string_view text) const;

    // Stores a copy of the record's texts, merges it into the record it names, or returns the
    // built-in it names. Errors: `InvalidSymbol`, `SymbolAliasConflict`, `SymbolContractConflict`,
    // `SymbolClassConflict`, `Overflow`, `OutOfMemory`; a failed add changes nothing but the
    // room it reserved.
    Result<std::size_t> add(const Symbol& symbol);

    // Reads registry file text into a new registry (the format is in registry_file.hpp).
    static Result<Registry> restore(std::string_view text);

private:
    using NameMap = std::unordered_map<std::string_view, std::size_t, AliasContext, AliasContext>;
    using ContractMap = std::unordered_map<std::string_view, std::size_t>;

    bool mapsEmpty() const { return names_.empty() && contracts_.empty(); }
    Result<std::size_t> store(Symbol symbol, std::optional<std::size_t> replacing);
    void putAliases(const Symbol& symbol, std::size_t index);
    void dropAliases(const Symbol& symbol, std::size_t index);

    std::vector<Symbol> records_; // empty until the first record is stored
    // One block per stored record holding all its texts; kept until the registry goes, so views
    // of a replaced record's texts stay valid.
    std::vector<std::unique_ptr<char[]>> arenas_;
    NameMap names_;         // keys and aliases
    ContractMap contracts_; // contracts, and the venue-prefixed keys of records with contracts
    std::size_t count_ = builtinCount;
};

// A resolved security: either a view of a registry record, or a new record whose texts it owns.
class OwnedSymbol {
public:
    explicit OwnedSymbol(const Symbol& borrowed) : symbol_(borrowed) {}
    // A new record keyed by `key`, its names equal to the key, with no alias and no contract.
    static OwnedSymbol placeholder(std::string_view key, SecurityClass securityClass, SecurityGroup group);

    const Symbol& symbol() const { return symbol_; }
    bool ownsTexts() const { return arena_ != nullptr; }

private:
    Symbol symbol_;
    std::unique_ptr<char[]> arena_;
};

// ---- Resolution and search -----------------------------------------------------------------

// The class a sector word names (equity, index, curncy, govt, cmdty and their variants), with
// surrounding < and > ignored.
std::optional<SecurityClass> sectorClass(std::string_view word);
// Whether a sector word's class takes a record's class: its own, etf for equity, crypto for fx.
bool accepts(SecurityClass word, SecurityClass record);
// One of the 26 fiat currency codes, ignoring case.
bool isFiat(std::string_view text);
bool isFiatPair(std::string_view text);
SecurityGroup groupOf(SecurityClass securityClass);

// The two texts that name a class: the one a market key carries after the key ("SPX Index",
// "AAPL US Equity") and the short word a watchlist row shows beside the key ("Equity").
struct ClassTexts {
    std::string_view marketKey;
    std::string_view word;
};
ClassTexts classTexts(SecurityClass securityClass);

// Free text ("aapl", "SPX Index", "eur/usd curncy") to a registry record, or a new record made
// from the name. Changes nothing. Errors: `InvalidSymbol`, `OutOfMemory`.
Result<OwnedSymbol> resolve(const Registry& registry, std::string_view text);
// Resolves and adds; the errors of resolve and of Registry::add.
Result<std::size_t> registerText(Registry& registry, std::string_view text);
// Registers one of the venue's markets (the record must have a contract); a market whose plain
// key is taken is stored under "@HL:" + contract.
Result<std::size_t> registerNativeSymbol(Registry& registry, const Symbol& symbol);

// What the command language resolves back to the same security: the contract (BTC, xyz:AAPL),
// or the key and class text (SPX Index, US10Y Govt). At most 105 bytes.
std::string marketKey(const Registry& registry, const Symbol& record);

// A record's score for a query, or none when it does not match; only records with a contract
// match.
std::optional<std::int32_t> searchScore(const Symbol& record, std::string_view query);
// Registry indices of matching records, best first, at most `limit`. `OutOfMemory`.
Result<std::vector<std::size_t>> search(const Registry& registry, std::string_view query, std::size_t limit);

} // namespace market::securities
