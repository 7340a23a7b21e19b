// Typed text to securities, the venue's own markets, and the text that types a security back.
#include "market/securities.hpp"

#include "base/ascii.hpp"
#include "base/hash.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

namespace market::securities {
namespace {

struct SectorWord {
    std::string_view word;
    SecurityClass securityClass;
};

constexpr SectorWord sectorWords[] = {
    {"equity", SecurityClass::equity}, {"eqty", SecurityClass::equity},     {"eq", SecurityClass::equity},
    {"etf", SecurityClass::equity},    {"index", SecurityClass::index},     {"idx", SecurityClass::index},
    {"curncy", SecurityClass::fx},     {"crncy", SecurityClass::fx},        {"currency", SecurityClass::fx},
    {"fx", SecurityClass::fx},         {"crypto", SecurityClass::fx},       {"govt", SecurityClass::govt},
    {"gov", SecurityClass::govt},      {"bond", SecurityClass::govt},       {"cmdty", SecurityClass::cmdty},
    {"comdty", SecurityClass::cmdty},  {"commodity", SecurityClass::cmdty},
};

constexpr std::string_view fiatCodes[] = {"USD", "EUR", "JPY", "GBP", "CHF", "AUD", "CAD", "NZD", "SEK",
                                          "NOK", "DKK", "CNH", "CNY", "HKD", "SGD", "MXN", "BRL", "ZAR",
                                          "TRY", "INR", "KRW", "PLN", "HUF", "CZK", "ILS", "THB"};

// The record with a venue contract that a name spells in any case, by contract or by key.
// A contractless record found first (a placeholder from a mistyped command, say) must not hide
// the venue's market for good.
std::optional<std::size_t> venueMarket(const Registry& registry, std::string_view name) {
    if (const auto exact = registry.findContract(name)) return exact;
    for (std::size_t i = 0; i < registry.count(); ++i) {
        const Symbol& record = registry.record(i);
        if (record.contract && (base::ascii::equalsIgnoringCase(*record.contract, name) ||
                                base::ascii::equalsIgnoringCase(record.key, name)))
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> lookUp(const Registry& registry, std::string_view name,
                                  std::optional<SecurityClass> word) {
    const auto acceptable = [&](std::optional<std::size_t> index) {
        return index && (!word || accepts(*word, registry.record(*index).securityClass));
    };
    const std::optional<std::size_t> found = registry.find(name);
    if (acceptable(found) && registry.record(*found).contract) return found;
    if (const auto market = venueMarket(registry, name); acceptable(market)) return market;
    if (acceptable(found)) return found;
    return std::nullopt;
}

// Upper case, and a slash read as a share-class dot (BRK/B) or dropped between two codes
// (EUR/USD).
std::string normalise(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c != '/') {
            out += base::ascii::upper(c);
        } else if (i < 3 || name.size() - i - 1 <= 2) {
            out += '.';
        }
    }
    return out;
}

SecurityClass newRecordClass(std::string_view name, std::optional<SecurityClass> word) {
    if (!word) return isFiatPair(name) ? SecurityClass::fx : SecurityClass::equity;
    if (*word == SecurityClass::fx && !isFiatPair(name) && !isFiat(name)) return SecurityClass::crypto;
    return *word;
}

std::string venueKey(std::string_view contract) {
    constexpr std::size_t maxPlainContract = maxKeyBytes - venueKeyPrefix.size();
    std::string key{venueKeyPrefix};
    if (contract.size() <= maxPlainContract) return key += contract;
    char digits[16];
    const std::uint64_t hash = base::wyhash(contract, 0, base::wyhashPrimes);
    const auto end = std::to_chars(digits, digits + sizeof digits, hash, 16).ptr;
    return key.append(digits, end);
}

} // namespace

OwnedSymbol OwnedSymbol::placeholder(std::string_view key, SecurityClass securityClass, SecurityGroup group) {
    auto arena = std::make_unique_for_overwrite<char[]>(key.size() + 1);
    std::memcpy(arena.get(), key.data(), key.size());
    arena[key.size()] = '\0';
    const std::string_view stored{arena.get(), key.size()};
    OwnedSymbol owned{Symbol{stored, "", std::nullopt, stored, stored, 100, securityClass, group}};
    owned.arena_ = std::move(arena);
    return owned;
}

std::optional<SecurityClass> sectorClass(std::string_view word) {
    const std::size_t first = word.find_first_not_of("<>");
    if (first == std::string_view::npos) return std::nullopt;
    word = word.substr(first, word.find_last_not_of("<>") - first + 1);
    for (const SectorWord& entry : sectorWords)
        if (base::ascii::equalsIgnoringCase(entry.word, word)) return entry.securityClass;
    return std::nullopt;
}

bool accepts(SecurityClass word, SecurityClass record) {
    return word == record || (word == SecurityClass::equity && record == SecurityClass::etf) ||
           (word == SecurityClass::fx && record == SecurityClass::crypto);
}

bool isFiat(std::string_view text) {
    const auto spells = [text](std::string_view code) { return base::ascii::equalsIgnoringCase(code, text); };
    return text.size() == 3 && std::ranges::any_of(fiatCodes, spells);
}

bool isFiatPair(std::string_view text) {
    return text.size() == 6 && isFiat(text.substr(0, 3)) && isFiat(text.substr(3));
}

SecurityGroup groupOf(SecurityClass securityClass) {
    switch (securityClass) {
    case SecurityClass::equity:
        return SecurityGroup::stocks;
    case SecurityClass::etf:
        return SecurityGroup::etfs;
    case SecurityClass::index:
        return SecurityGroup::americas;
    case SecurityClass::fx:
        return SecurityGroup::fx;
    case SecurityClass::crypto:
        return SecurityGroup::crypto;
    case SecurityClass::govt:
        return SecurityGroup::rates;
    case SecurityClass::cmdty:
        return SecurityGroup::commodities;
    }
    return SecurityGroup::stocks;
}

ClassTexts classTexts(SecurityClass securityClass) {
    switch (securityClass) {
    case SecurityClass::equity:
    case SecurityClass::etf:
        return {"US Equity", "Equity"};
    case SecurityClass::index:
        return {"Index", "Index"};
    case SecurityClass::fx:
    case SecurityClass::crypto:
        return {"Curncy", "Curncy"};
    case SecurityClass::govt:
        return {"Govt", "Govt"};
    case SecurityClass::cmdty:
        return {"Comdty", "Comdty"};
    }
    return {};
}

Result<OwnedSymbol> resolve(const Registry& registry, std::string_view text) try {
    // The accepted shapes: a name, any number of "US", then at most one sector word.
    base::ascii::Tokens tokens{text};
    const std::string_view name = tokens.next();
    if (name.empty() || name.size() > maxKeyBytes) return base::fail(Error::InvalidSymbol);
    std::optional<SecurityClass> word;
    for (std::string_view token = tokens.next(); !token.empty(); token = tokens.next()) {
        if (word) return base::fail(Error::InvalidSymbol);
        if (base::ascii::equalsIgnoringCase(token, "US")) continue;
        word = sectorClass(token);
        if (!word) return base::fail(Error::InvalidSymbol);
    }

    if (const auto found = lookUp(registry, name, word)) return OwnedSymbol{registry.record(*found)};
    // A name with a colon is a venue contract and keeps its exact spelling.
    const std::string normal = name.find(':') == std::string_view::npos ? normalise(name) : std::string{name};
    if (const auto found = lookUp(registry, normal, word)) return OwnedSymbol{registry.record(*found)};

    const SecurityClass securityClass = newRecordClass(normal, word);
    OwnedSymbol made = OwnedSymbol::placeholder(normal, securityClass, groupOf(securityClass));
    TRY(validateSymbol(made.symbol()));
    return made;
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

Result<std::size_t> registerText(Registry& registry, std::string_view text) {
    const OwnedSymbol resolved = TRY(resolve(registry, text));
    return registry.add(resolved.symbol());
}

Result<std::size_t> registerNativeSymbol(Registry& registry, const Symbol& symbol) try {
    TRY(validateSymbol(symbol));
    if (!symbol.contract) return base::fail(Error::InvalidSymbol);
    if (const auto known = registry.findContract(*symbol.contract)) return *known;
    if (!registry.find(symbol.key)) return registry.add(symbol);

    // The plain name already means another security; the market keeps its contract as its key.
    const std::string key = venueKey(*symbol.contract);
    Symbol renamed = symbol;
    renamed.key = key;
    return registry.add(renamed);
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

std::string marketKey(const Registry& registry, const Symbol& record) {
    if (record.contract) {
        const auto found = registry.find(*record.contract);
        if (found && registry.record(*found).contract == record.contract)
            return std::string{*record.contract};
        return std::string{record.key};
    }
    std::string text{record.key};
    text += ' ';
    text += classTexts(record.securityClass).marketKey;
    return text;
}

} // namespace market::securities
