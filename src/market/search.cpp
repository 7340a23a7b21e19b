// The ranked security search behind the command line, the palette and the search pane.
#include "market/securities.hpp"

#include "base/ascii.hpp"

#include <algorithm>
#include <array>
#include <new>

namespace market::securities {
namespace {

constexpr std::size_t maxTermBytes = 128;
constexpr std::int32_t exactPoints = 1000;
constexpr std::int32_t prefixPoints = 600;
constexpr std::int32_t prefixPenaltyPerByte = 10;
constexpr std::int32_t namePoints = 200;

// Points for one term against a record that has a contract, or none when nothing matches.
std::optional<std::int32_t> termPoints(const Symbol& record, std::string_view term) {
    const std::string_view contract = *record.contract;
    const auto prefix = [&](std::string_view text) {
        return prefixPoints - prefixPenaltyPerByte * static_cast<std::int32_t>(text.size() - term.size());
    };
    if (base::ascii::equalsIgnoringCase(record.key, term) || base::ascii::equalsIgnoringCase(contract, term))
        return exactPoints;
    if (base::ascii::startsWithIgnoringCase(record.key, term)) return prefix(record.key);
    if (base::ascii::startsWithIgnoringCase(contract, term)) return prefix(contract);
    if (base::ascii::containsIgnoringCase(record.name, term)) return namePoints;
    if (base::ascii::containsIgnoringCase(record.shortName, term)) return namePoints;
    return std::nullopt;
}

} // namespace

std::optional<std::int32_t> searchScore(const Symbol& record, std::string_view query) {
    // Search offers only what the venue trades.
    if (!record.contract) return std::nullopt;

    std::int32_t score = 0;
    int terms = 0;
    base::ascii::Tokens tokens{query};
    for (std::string_view token = tokens.next(); !token.empty(); token = tokens.next()) {
        if (const auto word = sectorClass(token)) {
            if (!accepts(*word, record.securityClass)) return std::nullopt;
            continue;
        }
        if (token.size() > maxTermBytes) return std::nullopt;
        // Slashes are dropped so that eth/usd reads as ethusd.
        std::array<char, maxTermBytes> buffer;
        const auto end = std::ranges::remove_copy(token, buffer.begin(), '/').out;
        const std::string_view term{buffer.data(), static_cast<std::size_t>(end - buffer.begin())};

        const auto points = termPoints(record, term);
        if (!points) return std::nullopt;
        // The first term counts in full, every later one half.
        score += terms == 0 ? *points : *points / 2;
        ++terms;
    }
    if (terms > 0) return score;
    // Only sector words: everything of the class matches equally. A blank query matches nothing.
    const std::size_t first = query.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    return 0;
}

Result<std::vector<std::size_t>> search(const Registry& registry, std::string_view query,
                                        std::size_t limit) try {
    struct Scored {
        std::int32_t score;
        std::size_t index;
    };
    std::vector<Scored> scored;
    for (std::size_t i = 0; i < registry.count(); ++i)
        if (const auto score = searchScore(registry.record(i), query)) scored.push_back({*score, i});

    std::ranges::stable_sort(scored, [&](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return registry.record(a.index).key < registry.record(b.index).key;
    });
    std::vector<std::size_t> indices;
    indices.reserve(std::min(limit, scored.size()));
    for (const Scored& entry : scored) {
        if (indices.size() == limit) break;
        indices.push_back(entry.index);
    }
    return indices;
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

} // namespace market::securities
