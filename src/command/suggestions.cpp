// The securities listed under the command bar while a ticker is typed.
#include "command/command.hpp"

#include "base/ascii.hpp"
#include "json/write.hpp"

#include <algorithm>

namespace command {
namespace {

namespace securities = market::securities;

std::string_view assetClassWord(securities::SecurityClass securityClass) {
    using C = securities::SecurityClass;
    switch (securityClass) {
    case C::equity:
        return "Equity";
    case C::etf:
        return "ETF";
    case C::index:
        return "Index";
    case C::fx:
        return "FX";
    case C::crypto:
        return "Crypto";
    case C::govt:
        return "Govt";
    case C::cmdty:
        return "Comdty";
    }
    return "";
}

} // namespace

std::vector<SuggestionRow> suggestions(const Registry& registry, std::string_view draft) {
    const auto normalised = normalize(draft);
    if (!normalised || normalised->empty()) return {};
    // A draft that already runs a function is no ticker being typed.
    if (const auto parsed = parse(registry, *normalised); parsed && parsed->function != Function::chart)
        return {};

    const auto found = securities::search(registry, *normalised, suggestionCandidates);
    if (!found) return {};
    std::vector<SuggestionRow> rows;
    for (const std::size_t index : *found) {
        if (rows.size() == maxSuggestions) break;
        const Symbol& record = registry.record(index);
        std::string key = securities::marketKey(registry, record);
        const auto sameKey = [&key](const SuggestionRow& row) {
            return base::ascii::equalsIgnoringCase(row.key, key);
        };
        if (std::ranges::any_of(rows, sameKey)) continue;
        rows.push_back(SuggestionRow{
            .security = index,
            .label = key,
            .detail = std::string{record.name},
            .command = securityCommand(registry, index),
            .key = key,
            .name = std::string{record.name},
            .assetClass = assetClassWord(record.securityClass),
        });
    }
    return rows;
}

std::string suggestionsJson(std::span<const SuggestionRow> rows) {
    json::Writer writer;
    writer.beginArray();
    for (const SuggestionRow& row : rows) {
        writer.beginObject();
        writer.member("label", row.label);
        writer.member("detail", row.detail);
        writer.member("command", row.command);
        writer.member("key", row.key);
        writer.member("name", row.name);
        writer.member("asset_class", row.assetClass);
        writer.endObject();
    }
    writer.endArray();
    return writer.take();
}

} // namespace command
