#include "market/securities.hpp"

#include "base/ascii.hpp"
#include "base/hash.hpp"
#include "base/utf8.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace market::securities {
namespace {

constexpr bool isLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool allOf(std::string_view text, std::string_view punctuation) {
    for (const char c : text)
        if (!isLetterOrDigit(c) && punctuation.find(c) == std::string_view::npos) return false;
    return true;
}

bool validKeyCharacters(std::string_view key) {
    // A leading ^ marks an index symbol, and needs something after it.
    if (key.size() > 1 && key.front() == '^') key.remove_prefix(1);
    return allOf(key, "-.:=@_");
}

// A text that is the venue's own form of the record's name: it never enters the name map, so
// it cannot shadow another security's key or alias.
bool isContractIdentity(const Symbol& record, std::string_view text) {
    if (!record.contract) return false;
    return text == *record.contract || (record.key.starts_with(venueKeyPrefix) && text == record.key);
}

bool inRange(std::string_view text) { return !text.empty() && text.size() <= maxKeyBytes; }

// Room the first insertion makes in each map: two entries for every built-in and the new record.
constexpr std::size_t builtinMapEntries = builtinCount * 2 + 2;
constexpr float maxMapLoad = 0.8f;

} // namespace

bool safeText(std::string_view text, std::size_t max, AllowEmpty allowEmpty) {
    if (text.size() > max) return false;
    if (text.empty()) return allowEmpty == AllowEmpty::yes;
    return text.find('\0') == std::string_view::npos && base::utf8::valid(text);
}

Result<void> validateSymbol(const Symbol& symbol) {
    const bool valid =
        safeText(symbol.key, maxKeyBytes, AllowEmpty::no) &&
        safeText(symbol.alias, maxAliasBytes, AllowEmpty::yes) &&
        safeText(symbol.name, maxNameBytes, AllowEmpty::no) &&
        safeText(symbol.shortName, maxShortNameBytes, AllowEmpty::no) && std::isfinite(symbol.sampleLevel) &&
        symbol.sampleLevel > 0 && validKeyCharacters(symbol.key) && allOf(symbol.alias, "-.:=@^_") &&
        (!symbol.contract ||
         (safeText(*symbol.contract, maxContractBytes, AllowEmpty::no) && allOf(*symbol.contract, "-.:@_")));
    if (!valid) return base::fail(Error::InvalidSymbol);
    return {};
}

std::size_t AliasContext::operator()(std::string_view text) const {
    std::uint64_t hash = base::fnvOffset;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(base::ascii::lower(c))) * base::fnvPrime;
    return static_cast<std::size_t>(hash);
}

bool AliasContext::operator()(std::string_view a, std::string_view b) const {
    return base::ascii::equalsIgnoringCase(a, b);
}

std::optional<std::size_t> Registry::find(std::string_view text) const {
    if (!inRange(text)) return std::nullopt;
    if (mapsEmpty()) {
        for (std::size_t i = 0; i < builtinCount; ++i) {
            const Symbol& row = BuiltinSecurities[i];
            const bool byKey =
                base::ascii::equalsIgnoringCase(row.key, text) && !isContractIdentity(row, row.key);
            const bool byAlias = !row.alias.empty() && !isContractIdentity(row, row.alias) &&
                                 base::ascii::equalsIgnoringCase(row.alias, text);
            if (byKey || byAlias) return i;
        }
        return findContract(text);
    }
    if (const auto hit = names_.find(text); hit != names_.end()) return hit->second;
    if (const auto hit = contracts_.find(text); hit != contracts_.end()) return hit->second;
    return std::nullopt;
}

std::optional<std::size_t> Registry::findContract(std::string_view text) const {
    if (!inRange(text)) return std::nullopt;
    if (mapsEmpty()) {
        for (std::size_t i = 0; i < builtinCount; ++i)
            if (BuiltinSecurities[i].contract == text) return i;
        return std::nullopt;
    }
    const auto hit = contracts_.find(text);
    // The map also holds venue-prefixed keys, which are no contracts.
    if (hit == contracts_.end() || record(hit->second).contract != text) return std::nullopt;
    return hit->second;
}

Result<std::size_t> Registry::add(const Symbol& symbol) {
    TRY(validateSymbol(symbol));

    const std::optional<std::size_t> byKey = find(symbol.key);
    const std::optional<std::size_t> byAlias =
        isContractIdentity(symbol, symbol.alias) ? std::nullopt : find(symbol.alias);
    if (byKey && byAlias && *byKey != *byAlias) return base::fail(Error::SymbolAliasConflict);
    std::optional<std::size_t> byContract;
    if (symbol.contract) {
        byContract = findContract(*symbol.contract);
        const auto elsewhere = [&](std::optional<std::size_t> found) { return found && found != byContract; };
        if (byContract && (elsewhere(byKey) || elsewhere(byAlias)))
            return base::fail(Error::SymbolAliasConflict);
    }

    const std::optional<std::size_t> existing = byContract ? byContract : byAlias ? byAlias : byKey;
    if (!existing) {
        if (count_ == std::numeric_limits<std::size_t>::max()) return base::fail(Error::Overflow);
        return store(symbol, std::nullopt);
    }

    const Symbol& known = record(*existing);
    if (symbol.contract && !known.contract) return base::fail(Error::SymbolAliasConflict);
    if (symbol.contract && known.contract && *symbol.contract != *known.contract)
        return base::fail(Error::SymbolContractConflict);
    if (*existing < builtinCount) {
        // A built-in is never replaced; the new record may only name it.
        if (symbol.securityClass != known.securityClass) return base::fail(Error::SymbolClassConflict);
        return *existing;
    }
    // A placeholder, whose name is its key, takes a proper name when one comes.
    const bool namesPlaceholder = known.name == known.key && symbol.name != symbol.key;
    if (symbol.securityClass == known.securityClass && !namesPlaceholder) return *existing;
    Symbol replacement = symbol;
    if (!replacement.contract) replacement.contract = known.contract;
    return store(replacement, existing);
}

// By value: the caller's record may be an element of records_, which the reservation can move.
Result<std::size_t> Registry::store(Symbol symbol, std::optional<std::size_t> replacing) try {
    // Reservations and the copy come first, so that running out of memory there changes nothing.
    records_.reserve(count_ + 1);
    arenas_.reserve(arenas_.size() + 1);
    const bool first = mapsEmpty();
    if (first) {
        names_.max_load_factor(maxMapLoad);
        contracts_.max_load_factor(maxMapLoad);
    }
    const std::size_t entries = first ? builtinMapEntries : 2;
    names_.reserve(names_.size() + entries);
    contracts_.reserve(contracts_.size() + entries);

    const std::string_view contract = symbol.contract.value_or(std::string_view{});
    const std::size_t bytes = symbol.key.size() + 1 + symbol.alias.size() + symbol.name.size() +
                              symbol.shortName.size() + contract.size();
    auto arena = std::make_unique_for_overwrite<char[]>(bytes);
    char* cursor = arena.get();
    const auto copy = [&cursor](std::string_view text) {
        if (!text.empty()) std::memcpy(cursor, text.data(), text.size());
        const std::string_view stored{cursor, text.size()};
        cursor += text.size();
        return stored;
    };
    Symbol stored = symbol;
    stored.key = copy(symbol.key);
    *cursor++ = '\0';
    stored.alias = copy(symbol.alias);
    stored.name = copy(symbol.name);
    stored.shortName = copy(symbol.shortName);
    if (symbol.contract) stored.contract = copy(contract);

    if (first)
        for (std::size_t i = 0; i < builtinCount; ++i) putAliases(BuiltinSecurities[i], i);
    arenas_.push_back(std::move(arena));
    if (records_.empty()) records_.assign(BuiltinSecurities.begin(), BuiltinSecurities.end());

    std::size_t index = count_;
    if (replacing) {
        index = *replacing;
        dropAliases(records_[index], index);
        records_[index] = stored;
    } else {
        records_.push_back(stored);
        ++count_;
    }
    putAliases(stored, index);
    return index;
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

void Registry::putAliases(const Symbol& symbol, std::size_t index) {
    if (!isContractIdentity(symbol, symbol.key)) names_.insert_or_assign(symbol.key, index);
    if (!symbol.alias.empty() && !isContractIdentity(symbol, symbol.alias))
        names_.insert_or_assign(symbol.alias, index);
    if (!symbol.contract) return;
    if (symbol.key.starts_with(venueKeyPrefix)) contracts_.insert_or_assign(symbol.key, index);
    contracts_.insert_or_assign(*symbol.contract, index);
}

void Registry::dropAliases(const Symbol& symbol, std::size_t index) {
    // Only entries that still name this record: a later record may have taken an equal text.
    const auto drop = [index](auto& map, std::string_view text) {
        if (const auto hit = map.find(text); hit != map.end() && hit->second == index) map.erase(hit);
    };
    if (!isContractIdentity(symbol, symbol.key)) drop(names_, symbol.key);
    if (!symbol.alias.empty() && !isContractIdentity(symbol, symbol.alias)) drop(names_, symbol.alias);
    if (!symbol.contract) return;
    if (symbol.key.starts_with(venueKeyPrefix)) drop(contracts_, symbol.key);
    drop(contracts_, *symbol.contract);
}

} // namespace market::securities
