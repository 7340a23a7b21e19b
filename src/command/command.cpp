// Normalising and parsing command texts, security lists and the NEW and SPLIT arguments.
#include "command/command.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

#include <algorithm>

namespace command {
namespace {

using base::ascii::equalsIgnoringCase;
namespace securities = market::securities;

constexpr std::string_view goWord = "<GO>";

// The function word after a security, and the arguments it takes.
struct FunctionWords {
    Function function = Function::chart;
    std::string_view word; // empty for the implied chart
    std::string_view args;
};

// An interval or range word is its own argument ("5D", "1h"); RANGE and every other function
// take the words after them.
std::string_view argsOf(Function function, std::string_view word, std::string_view rest) {
    if (function == Function::interval) return word;
    if (function == Function::range && !equalsIgnoringCase(word, "RANGE")) return word;
    return rest;
}

Result<FunctionWords> functionAfterSecurity(std::string_view afterSector) {
    const auto [word, rest] = take(afterSector);
    if (word.empty() || equalsIgnoringCase(word, goWord)) return FunctionWords{Function::chart, {}, rest};
    const std::optional<Function> function = parseFunction(word);
    if (!function) return base::fail(Error::UnknownFunction);
    return FunctionWords{*function, word, argsOf(*function, word, rest)};
}

Result<void> passContractGate(Function function, const Symbol& security) {
    if (!security.contract && !passesWithoutContract(function)) return base::fail(Error::NoCryptoContract);
    return {};
}

// The words of a text as the parser splits them.
struct Shape {
    std::string_view text;        // trimmed
    std::string_view word1;       // the first word
    std::string_view rest;        // after it, trimmed
    std::string_view afterSector; // rest after a sector key; rest itself without one
    bool hasSector = false;

    // The security's words: the first word, or with a sector key everything up to its end.
    std::string_view securityText() const {
        if (!hasSector) return word1;
        return text.substr(0, static_cast<std::size_t>(afterSector.data() - text.data()));
    }
};

Shape shapeOf(std::string_view normalised) {
    Shape shape;
    shape.text = trim(normalised);
    const Taken taken = take(shape.text);
    shape.word1 = taken.first;
    shape.rest = taken.rest;
    shape.afterSector = keyed(shape.rest);
    shape.hasSector = shape.afterSector.size() != shape.rest.size();
    return shape;
}

// The first record whose short name is the whole text, ignoring ASCII case.
std::optional<std::size_t> byShortName(const Registry& registry, std::string_view text) {
    for (std::size_t i = 0; i < registry.count(); ++i)
        if (equalsIgnoringCase(registry.record(i).shortName, text)) return i;
    return std::nullopt;
}

// The parser. `registering` is the same registry when unknown securities are to be added, else
// null, and then nothing changes.
Result<ParsedCommand> parseWith(const Registry& registry, Registry* registering,
                                std::string_view normalised) {
    const Shape shape = shapeOf(normalised);
    if (shape.word1.empty()) return base::fail(Error::EmptyCommand);

    // A function word first, unless a sector key after it makes it a security ("NEWS EQUITY").
    if (!shape.hasSector) {
        if (const std::optional<Function> function = parseFunction(shape.word1)) {
            ParsedCommand command{std::nullopt, argsOf(*function, shape.word1, shape.rest), *function};
            normalizeAlias(command, shape.word1);
            return command;
        }
    }

    const std::optional<std::size_t> found = registry.find(shape.word1);
    if (!found) {
        if (const auto named = byShortName(registry, shape.text)) {
            TRY(passContractGate(Function::chart, registry.record(*named)));
            return ParsedCommand{named, {}, Function::chart};
        }
    }

    if (found) {
        const FunctionWords words = TRY(functionAfterSecurity(shape.afterSector));
        const Symbol& record = registry.record(*found);
        TRY(passContractGate(words.function, record));
        ParsedCommand command{found, words.args, words.function};
        if (shape.hasSector) {
            if (registering) {
                command.security = TRY(securities::registerText(*registering, shape.securityText()));
            } else {
                const securities::OwnedSymbol resolved =
                    TRY(securities::resolve(registry, shape.securityText()));
                if (resolved.symbol().securityClass != record.securityClass)
                    return base::fail(Error::UnknownSecurityOrCommand);
            }
        }
        normalizeAlias(command, words.word);
        return command;
    }

    if (!registering) return base::fail(Error::UnknownSecurityOrCommand);
    const FunctionWords words = TRY(functionAfterSecurity(shape.afterSector));
    auto resolved = securities::resolve(registry, shape.securityText());
    if (!resolved) {
        if (resolved.error() == Error::InvalidSymbol) return base::fail(Error::UnknownSecurityOrCommand);
        return base::fail(resolved.error());
    }
    TRY(passContractGate(words.function, resolved->symbol()));
    ParsedCommand command{TRY(registering->add(resolved->symbol())), words.args, words.function};
    normalizeAlias(command, words.word);
    return command;
}

} // namespace

Taken take(std::string_view text) {
    text = trim(text);
    const std::size_t end = std::min(text.find_first_of(separators), text.size());
    return {text.substr(0, end), trim(text.substr(end))};
}

std::string_view keyed(std::string_view text) {
    Taken taken = take(text);
    if (equalsIgnoringCase(taken.first, "US")) taken = take(taken.rest);
    if (!isSectorKey(taken.first)) return text;
    return taken.rest.empty() ? text.substr(text.size()) : taken.rest;
}

Result<std::string> normalize(std::string_view text) {
    if (text.size() > maxCommandBytes) return base::fail(Error::CommandTooLong);
    if (text.find('\0') != std::string_view::npos || !base::utf8::valid(text))
        return base::fail(Error::InvalidCommand);

    std::string out;
    out.reserve(text.size());
    base::ascii::Tokens words{text};
    for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
        if (equalsIgnoringCase(word, goWord)) continue;
        if (out.size() + (out.empty() ? 0 : 1) + word.size() > maxCommandBytes)
            return base::fail(Error::CommandTooLong);
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

Result<ParsedCommand> parse(const Registry& registry, std::string_view normalised) {
    return parseWith(registry, nullptr, normalised);
}

Result<ParsedCommand> parseAndRegister(Registry& registry, std::string_view normalised) {
    return parseWith(registry, &registry, normalised);
}

void normalizeAlias(ParsedCommand& command, std::string_view functionWord) {
    if (equalsIgnoringCase(functionWord, "SPLITH")) command.splitHorizontal = true;

    if (command.function == Function::watchlist) {
        const auto [word, rest] = take(command.args);
        const auto is = [word](std::string_view alias) { return equalsIgnoringCase(word, alias); };
        if (is("ADD")) {
            command.function = Function::watchAdd;
            command.args = rest;
        } else if (is("RM") || is("DEL") || is("REMOVE")) {
            command.function = Function::watchRemove;
            command.args = rest;
        }
    }

    if (command.function == Function::mode) {
        if (equalsIgnoringCase(command.args, "REAL")) command.args = "LIVE";
        if (equalsIgnoringCase(functionWord, "PAPER") && command.args.empty()) command.args = "PAPER";
    }
}

Result<Unregistered> parseUnregistered(const Registry& registry, std::string_view normalised) {
    const Shape shape = shapeOf(normalised);
    securities::OwnedSymbol security = TRY(securities::resolve(registry, shape.securityText()));
    const FunctionWords words = TRY(functionAfterSecurity(shape.afterSector));
    TRY(passContractGate(words.function, security.symbol()));
    ParsedCommand command{std::nullopt, words.args, words.function};
    normalizeAlias(command, words.word);
    return Unregistered{std::move(security), command};
}

Result<Function> resolveFunction(const Registry& registry, std::string_view text) {
    const std::string normalised = TRY(normalize(text));
    const auto parsed = parse(registry, normalised);
    if (parsed) return parsed->function;
    if (parsed.error() != Error::UnknownSecurityOrCommand) return base::fail(parsed.error());
    const Unregistered unregistered = TRY(parseUnregistered(registry, normalised));
    return unregistered.command.function;
}

bool opensTicket(const Registry& registry, std::string_view text) {
    const auto function = resolveFunction(registry, text);
    return function &&
           (*function == Function::buy || *function == Function::sell || *function == Function::trade);
}

Result<std::vector<std::size_t>> parseSecurityList(Registry& registry, std::string_view text,
                                                   std::size_t capacity) {
    text = trim(text);
    if (text.empty()) return base::fail(Error::EmptySecurityList);

    std::vector<std::string_view> elements;
    for (std::size_t start = 0;;) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view element = trim(text.substr(start, comma - start));
        if (element.empty()) return base::fail(Error::InvalidSecurityList);
        elements.push_back(element);
        if (comma == text.size()) break;
        start = comma + 1;
    }

    std::vector<std::size_t> indices;
    for (std::string_view element : elements) {
        while (!element.empty()) {
            const auto [word1, rest] = take(element);
            if (equalsIgnoringCase(word1, "US") || isSectorKey(word1))
                return base::fail(Error::InvalidSecurityList);
            // A sector key after the word (perhaps after US) belongs to this security.
            const std::string_view next = keyed(rest);
            const bool hasSector = next.size() != rest.size();
            const std::string_view securityText =
                hasSector ? trim(element.substr(0, static_cast<std::size_t>(next.data() - element.data())))
                          : word1;
            element = hasSector ? next : rest;

            auto parsed = parse(registry, securityText);
            if (!parsed && parsed.error() == Error::UnknownSecurityOrCommand) {
                if (indices.size() >= capacity) return base::fail(Error::SecurityListFull);
                parsed = parseAndRegister(registry, securityText);
            }
            if (!parsed) return base::fail(parsed.error());
            if (!parsed->security || parsed->function != Function::chart || !parsed->args.empty())
                return base::fail(Error::InvalidSecurityList);
            if (std::ranges::find(indices, *parsed->security) != indices.end()) continue;
            if (indices.size() >= capacity) return base::fail(Error::SecurityListFull);
            indices.push_back(*parsed->security);
        }
    }
    return indices;
}

std::string securityCommand(const Registry& registry, std::size_t index) {
    const Symbol& record = registry.record(index);
    std::string text = securities::marketKey(registry, record);
    // A record without a contract has its class in its market key already ("SPX Index").
    if (record.contract) {
        text += ' ';
        text += securities::classTexts(record.securityClass).marketKey;
    }
    return text;
}

PanelRequest panelRequest(const ParsedCommand& command) {
    PanelRequest request;
    request.zone = command.splitHorizontal ? DockZone::bottom : DockZone::right;
    Taken words = take(command.args);
    const auto is = [&words](std::string_view placement) {
        return equalsIgnoringCase(words.first, placement);
    };
    const bool split = command.function == Function::split;
    if (command.function == Function::newPanel && is("TAB")) {
        request.zone = DockZone::center;
        words = take(words.rest);
    } else if (split && (is("DOWN") || is("BELOW") || is("H"))) {
        request.zone = DockZone::bottom;
        words = take(words.rest);
    } else if (split && (is("RIGHT") || is("V"))) {
        words = take(words.rest);
    }
    request.kindWord = words.first.empty() ? std::string_view{"CHART"} : words.first;
    request.subject = words.rest;
    return request;
}

} // namespace command
