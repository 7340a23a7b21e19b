#include "mcp/arguments.hpp"

#include "mcp/text.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace mcp::arguments {

namespace {

using contract::Contract;
using contract::Property;
using contract::Type;

constexpr std::string_view toolPrefix = "terminal_";
constexpr std::string_view largestUint64 = "18446744073709551615";
constexpr std::size_t explanationBytes = 1024;
constexpr std::size_t nativeTextBytes = 4096;
constexpr double sidebarSurface = 1;

using Verdict = std::expected<void, std::string>;

std::unexpected<std::string> refuse(std::string message) { return std::unexpected(std::move(message)); }

bool oneOf(std::string_view value, std::initializer_list<std::string_view> choices) {
    return std::ranges::find(choices, value) != choices.end();
}

// Read access to the arguments of one call, after the gate has checked their types.
class Call {
public:
    explicit Call(const json::Object& arguments) : arguments_(arguments) {}

    bool has(std::string_view key) const { return arguments_.contains(key); }
    std::string_view text(std::string_view key) const {
        const json::Value* value = arguments_.find(key);
        return value && value->isString() ? std::string_view(value->string()) : std::string_view();
    }
    double number(std::string_view key) const {
        const json::Value* value = arguments_.find(key);
        return value && value->isNumber() ? value->number() : 0;
    }
    const json::Object& all() const { return arguments_; }

private:
    const json::Object& arguments_;
};

const std::vector<std::string>* keysOf(const std::vector<contract::OperationKeys>& table,
                                       std::string_view operation) {
    const auto found = std::ranges::find(table, operation, &contract::OperationKeys::operation);
    return found == table.end() ? nullptr : &found->keys;
}

bool listed(const std::vector<std::string>* keys, std::string_view key) {
    return keys && std::ranges::find(*keys, key) != keys->end();
}

Verdict checkProperty(const Property& property, const std::string& key, const json::Value& value) {
    const bool typed = property.type == Type::string ? value.isString()
                                                     : value.isNumber() && std::isfinite(value.number()) &&
                                                           (property.type == Type::number ||
                                                            std::trunc(value.number()) == value.number());
    if (!typed) return refuse("Invalid " + key + " type");
    if (!property.choices.empty() && std::ranges::none_of(property.choices, [&](const json::Value& choice) {
            return choice.sameScalar(value);
        }))
        return refuse("Invalid " + key);
    if (value.isString()) {
        const std::size_t length = text::codePoints(value.string());
        if (length < property.minLength || length > property.maxLength)
            return refuse("Invalid " + key + " length");
    } else {
        if ((property.minimum && value.number() < *property.minimum) ||
            (property.maximum && value.number() > *property.maximum))
            return refuse(key + " out of range");
    }
    return {};
}

Verdict dataRules(const Call& call, const Contract& contract) {
    const std::string_view operation = call.text("operation");
    const auto* accepted = keysOf(contract.dataArguments, operation);
    for (const json::Member& member : call.all().members()) {
        if (member.key != "operation" && !listed(accepted, member.key))
            return refuse("Unexpected data argument");
    }
    if (operation == "result" &&
        !(call.has("request_id") && isUint64(call.text("request_id"), Zero::refused)))
        return refuse("Invalid request_id");
    if (operation != "fetch") return {};

    if (!call.has("resource") || !call.has("network")) return refuse("resource and network are required");
    const std::string_view resource = call.text("resource");
    const bool scoped = oneOf(resource, {"candles", "funding_history", "book", "trades"});
    const bool ranged = oneOf(resource, {"candles", "funding_history"});
    if (call.has("contract") != scoped || call.has("interval") != (resource == "candles") ||
        call.has("from_ms") != ranged || call.has("to_ms") != ranged)
        return refuse("Invalid resource arguments");
    if (ranged && !(call.number("from_ms") < call.number("to_ms"))) return refuse("Invalid time window");
    if (scoped && !text::isVisibleAscii(call.text("contract"))) return refuse("Invalid public contract");
    if (call.has("dex") && !oneOf(resource, {"context", "metadata", "mids"})) return refuse("Unexpected dex");
    return {};
}

Verdict showMarketRules(const Call& call, const Contract&) {
    if (call.text("pane") != "chart" && (call.has("interval") || call.has("range_index")))
        return refuse("Only charts accept interval/range_index");
    return {};
}

Verdict prepareTradeRules(const Call& call, const Contract&) {
    static constexpr std::string_view explanations[] = {"rationale", "evidence"};
    if (call.has("exit_slippage_bps") != (call.has("stop_loss") || call.has("take_profit")))
        return refuse("exit_slippage_bps is required only when attaching exits");
    const std::string_view kind = call.text("kind");
    if (call.has("price") != (kind == "limit"))
        return refuse("Limit entries require price; market entries use the fresh execution book");
    if (kind == "market" && call.has("tif") && call.text("tif") != "ioc")
        return refuse("Market entries require IOC");
    if (kind == "limit" && call.has("slippage_bps")) return refuse("Slippage is for market entries");
    for (const std::string_view key : explanations) {
        if (!text::isEncodable(call.text(key))) return refuse("Invalid UTF-8 explanation");
    }
    for (const std::string_view key : explanations) {
        const std::string_view explanation = call.text(key);
        if (explanation.size() > explanationBytes || !text::isSingleLine(explanation))
            return refuse("Explanations must be single-line UTF-8 text up to 1024 bytes");
    }
    return {};
}

Verdict cryptoRules(const Call& call, const Contract& contract) {
    // The key without which an operation has nothing to act on.
    static constexpr std::pair<std::string_view, std::string_view> ownKeys[] = {
        {"network", "network"},
        {"venue", "venue"},
        {"watch", "address"},
        {"dex", "dex"},
        {"subaccount", "subaccount_id"},
        {"select", "market"},
        {"submit", "review_id"},
        {"cancel", "order_id"},
        {"leverage", "leverage"}};
    const std::string_view operation = call.text("operation");
    const auto* accepted = keysOf(contract.cryptoArguments, operation);
    const bool scoped = !oneOf(operation, {"state", "markets"});
    const auto isScope = [](std::string_view key) {
        return key == "expected_network" || key == "expected_venue";
    };
    for (const json::Member& member : call.all().members()) {
        if (member.key == "operation" || listed(accepted, member.key) || (scoped && isScope(member.key)))
            continue;
        return refuse("Unexpected argument or missing explicit crypto scope");
    }
    if (scoped && !(call.has("expected_network") && call.has("expected_venue")))
        return refuse("Unexpected argument or missing explicit crypto scope");
    for (const auto& [owner, key] : ownKeys) {
        if (operation == owner && !call.has(key)) return refuse("Missing " + std::string(key));
    }
    if (call.has("subaccount_id") && !isUint64(call.text("subaccount_id"), Zero::refused))
        return refuse("Invalid subaccount_id");
    if (call.has("order_id") && call.text("expected_venue") == "hyperliquid" &&
        !isUint64(call.text("order_id"), Zero::allowed))
        return refuse("Invalid order_id");
    return {};
}

Verdict revisionRules(const Call& call, const Contract&) {
    if (call.has("expected_revision") && !isUint64(call.text("expected_revision"), Zero::allowed))
        return refuse("Invalid expected_revision");
    return {};
}

Verdict flowCursorRules(const Call& call, const Contract&) {
    if (call.text("operation") != "select") {
        for (const std::string_view key :
             {"network", "contract", "from_ms", "to_ms", "selected_ms", "price_low", "price_high"}) {
            if (call.has(key)) return refuse("Selection arguments are only accepted by select");
        }
        return {};
    }
    for (const std::string_view key : {"network", "contract", "from_ms", "to_ms", "selected_ms"}) {
        if (!call.has(key)) return refuse("Cursor selection requires exact public scope and time window");
    }
    const double selected = call.number("selected_ms");
    if (!(call.number("from_ms") <= selected && selected < call.number("to_ms")))
        return refuse("Cursor time must be inside its window");
    if (call.has("price_low") != call.has("price_high")) return refuse("Cursor price bounds must be paired");
    if (call.has("price_low") &&
        !(0 <= call.number("price_low") && call.number("price_low") < call.number("price_high")))
        return refuse("Invalid cursor price bounds");
    if (!text::isVisibleAscii(call.text("contract"))) return refuse("Invalid public contract");
    return {};
}

Verdict pointerRules(const Call& call, const Contract&) {
    if (call.has("surface") && call.has("pane_id"))
        return refuse("surface and pane_id are mutually exclusive");
    if (!call.has("surface") || call.number("surface") != sidebarSurface) return {};
    const std::string_view kind = call.text("kind");
    if (!oneOf(kind, {"scroll", "move", "leave", "down", "click", "drag", "release"}))
        return refuse("Sidebar supports wheel, hover and scrollbar gestures only");
    if (!oneOf(kind, {"drag", "release"}) && (call.number("x") < 0 || call.number("y") < 0))
        return refuse("Sidebar coordinates must be inside its bounds");
    return {};
}

Verdict uiRules(const Call& call, const Contract& contract) {
    const std::string_view operation = call.text("operation");
    const bool frame = operation == "window.set_frame";
    for (const std::string_view key : {"x", "y", "width", "height"}) {
        if (call.has(key) != frame) return refuse("x/y/width/height are required only for window.set_frame");
    }
    const bool takesText = oneOf(operation, {"command.set", "palette.query"});
    const bool takesIndex = oneOf(operation, {"command.select", "palette.select"});
    if (call.has("text") != takesText || call.has("index") != takesIndex)
        return refuse("text/index do not match this native UI operation");
    if (takesText) {
        const std::string_view text = call.text("text");
        if (!text::isEncodable(text)) return refuse("Invalid UTF-8 native UI text");
        if (text.size() > nativeTextBytes || !text::isSingleLine(text))
            return refuse("Native UI text must be at most 4096 UTF-8 bytes without control characters");
    }
    const bool consumes = std::ranges::find(contract.uiConsumes, operation) != contract.uiConsumes.end();
    if (consumes && !call.has("expected_revision"))
        return refuse("This operation requires expected_revision");
    if (!consumes && call.has("expected_revision"))
        return refuse("expected_revision is not used by this operation");
    if (call.has("expected_revision") && !isUint64(call.text("expected_revision"), Zero::refused))
        return refuse("Invalid expected_revision");
    if (call.has("pane_id") &&
        (operation == "state" || operation.starts_with("app.") || operation.starts_with("editor.")))
        return refuse("pane_id is not used by this operation");
    return {};
}

Verdict actionRules(const Call& call, const Contract&) {
    if (!call.has("expected_control_token"))
        return refuse("expected_control_token is required; read terminal_state.controls first");
    if (!isUint64(call.text("expected_control_token"), Zero::refused))
        return refuse("Invalid expected_control_token");
    return {};
}

using Rules = Verdict (*)(const Call&, const Contract&);

// Tools without an entry have no rule beyond the gate.
constexpr std::pair<std::string_view, Rules> toolRules[] = {
    {"terminal_data", dataRules},
    {"terminal_show_market", showMarketRules},
    {"terminal_prepare_trade", prepareTradeRules},
    {"terminal_crypto", cryptoRules},
    {"terminal_watchlist", revisionRules},
    {"terminal_quotes", revisionRules},
    {"terminal_order_flow", revisionRules},
    {"terminal_flow_cursor", flowCursorRules},
    {"terminal_pointer", pointerRules},
    {"terminal_ui", uiRules},
    {"terminal_action", actionRules},
};

} // namespace

bool isUint64(std::string_view text, Zero zero) {
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return false;
    const std::size_t first = text.find_first_not_of('0');
    const std::string_view digits =
        first == std::string_view::npos ? std::string_view("0") : text.substr(first);
    if (digits.size() > largestUint64.size()) return false;
    if (digits.size() == largestUint64.size() && digits > largestUint64) return false;
    return zero == Zero::allowed || digits != "0";
}

std::expected<json::Object, std::string> validate(const Contract& contract, const json::Value& name,
                                                  const json::Value& arguments) {
    const contract::Tool* tool = name.isString() ? contract.tool(name.string()) : nullptr;
    if (!tool) return refuse("Unknown tool");
    if (!arguments.isObject()) return refuse("arguments must be an object");
    const json::Object& given = arguments.object();

    const bool keysKnown =
        std::ranges::all_of(given.members(), [&](const json::Member& m) { return tool->property(m.key); });
    const bool requiredPresent =
        std::ranges::all_of(tool->required, [&](const std::string& key) { return given.contains(key); });
    if (!keysKnown || !requiredPresent) return refuse("Missing or unknown argument");
    for (const json::Member& member : given.members()) {
        if (auto verdict = checkProperty(*tool->property(member.key), member.key, member.value); !verdict)
            return std::unexpected(std::move(verdict.error()));
    }

    const auto rules = std::ranges::find(toolRules, std::string_view(tool->name),
                                         &std::pair<std::string_view, Rules>::first);
    if (rules != std::end(toolRules)) {
        if (auto verdict = rules->second(Call(given), contract); !verdict)
            return std::unexpected(std::move(verdict.error()));
    }

    json::Object::Members request;
    request.reserve(given.size() + 1);
    request.push_back({"method", json::Value(std::string_view(tool->name).substr(toolPrefix.size()))});
    for (const json::Member& member : given.members()) request.push_back(member);
    return json::Object(std::move(request));
}

} // namespace mcp::arguments
