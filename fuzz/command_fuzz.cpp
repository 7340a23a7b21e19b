// Command text: normalising is idempotent and bounded, every failure is named, a hint stays within
// its bound, suggestions are at most eight and written as JSON, and a registered security's own
// command text parses back to that security's chart.
#include "check.hpp"
#include "command/command.hpp"
#include "json/value.hpp"

namespace {

base::Result<std::string> label(std::string_view tag, std::string_view args) {
    return std::string{tag} + " " + std::string{args};
}

void checkRoundTrip(market::securities::Registry& registry, std::size_t security) {
    const std::string text = command::securityCommand(registry, security);
    const base::Result<std::string> normalised = command::normalize(text);
    fuzz::require(normalised.has_value(), "a security's command text does not normalise");
    const base::Result<command::ParsedCommand> parsed = command::parse(registry, *normalised);
    // Only a security with a venue contract has a chart; the others are refused as such.
    if (!registry.record(security).contract) {
        fuzz::require(!parsed && parsed.error() == base::Error::NoCryptoContract,
                      "a security without a contract is not refused its chart");
        return;
    }
    fuzz::require(parsed.has_value(), "a security's command text does not parse");
    fuzz::require(parsed->security == security, "a security's command text names another security");
    fuzz::require(parsed->function == command::Function::chart, "a security's command text runs no chart");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    market::securities::Registry registry;

    const command::HintContext context{registry, label};
    fuzz::require(command::hint(context, input).size() <= command::maxCommandBytes, "hint over its bound");
    const std::vector<command::SuggestionRow> rows = command::suggestions(registry, input);
    fuzz::require(rows.size() <= command::maxSuggestions, "more than eight suggestions");
    fuzz::require(json::parse(command::suggestionsJson(rows)).has_value(), "suggestions are not JSON");
    for (const command::SuggestionRow& row : rows) checkRoundTrip(registry, row.security);

    const base::Result<std::string> normalised = command::normalize(input);
    fuzz::namedIfFailed(normalised);
    if (!normalised) return 0;
    fuzz::require(normalised->size() <= command::maxCommandBytes, "normalised text over its bound");
    const base::Result<std::string> twice = command::normalize(*normalised);
    fuzz::require(twice && *twice == *normalised, "normalising twice changes the text");

    fuzz::namedIfFailed(command::parse(registry, *normalised));
    fuzz::namedIfFailed(command::resolveFunction(registry, input));
    const base::Result<command::ParsedCommand> registered = command::parseAndRegister(registry, *normalised);
    fuzz::namedIfFailed(registered);
    if (registered && registered->security) {
        fuzz::require(*registered->security < registry.count(), "a parsed security outside the registry");
        checkRoundTrip(registry, *registered->security);
    }
    const auto list = command::parseSecurityList(registry, *normalised, 16);
    fuzz::namedIfFailed(list);
    if (list) fuzz::require(list->size() <= 16, "a security list over its capacity");
    return 0;
}
