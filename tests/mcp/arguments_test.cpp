#include "mcp/arguments.hpp"
#include "mcp/contract.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace mcp::arguments {
namespace {

const contract::Contract& builtIn() {
    static const contract::Contract contract = *contract::load(contract::builtInDocument());
    return contract;
}

// The request as compact JSON, or the refusal's message.
std::string outcome(std::string_view tool, std::string_view arguments) {
    const auto parsed = json::parse(arguments);
    if (!parsed) return "bad test JSON: " + parsed.error();
    const auto request = validate(builtIn(), json::Value(tool), *parsed);
    return request ? json::write(json::Value(*request)) : "refused: " + request.error();
}

TEST(McpContract, ListsTheToolsInOrder) {
    const auto& contract = builtIn();
    std::vector<std::string> names;
    std::vector<std::string> readOnly;
    for (const json::Value& tool : contract.tools.array()) {
        const json::Object& definition = tool.object();
        names.push_back(definition.find("name")->string());
        if (definition.find("annotations")->object().find("readOnlyHint")->boolean())
            readOnly.push_back(names.back());
    }
    EXPECT_THAT(names, testing::ElementsAre(
                           "terminal_data", "terminal_show_market", "terminal_prepare_trade",
                           "terminal_crypto", "terminal_ui", "terminal_set_field", "terminal_congress",
                           "terminal_portfolio", "terminal_market_data", "terminal_live_view",
                           "terminal_execution_preview", "terminal_flow_cursor", "terminal_order_flow",
                           "terminal_workspace", "terminal_state", "terminal_watchlist", "terminal_quotes",
                           "terminal_command", "terminal_action", "terminal_pointer", "terminal_bars"));
    EXPECT_THAT(readOnly, testing::ElementsAre("terminal_data", "terminal_congress", "terminal_portfolio",
                                               "terminal_market_data", "terminal_live_view",
                                               "terminal_execution_preview", "terminal_order_flow",
                                               "terminal_workspace", "terminal_state", "terminal_watchlist",
                                               "terminal_quotes", "terminal_bars"));
    EXPECT_EQ(json::write(json::Value(contract.initialize.members()[0].value)),
              R"({"tools":{"listChanged":false}})");
    EXPECT_THAT(contract.protocols, testing::ElementsAre("2025-06-18", "2025-03-26", "2024-11-05"));
}

TEST(McpContract, KeepsSchemaShapes) {
    const auto& contract = builtIn();
    for (const char* name : {"terminal_state", "terminal_workspace", "terminal_execution_preview"})
        EXPECT_TRUE(contract.tool(name)->properties.empty()) << name;
    for (const char* name :
         {"terminal_congress", "terminal_portfolio", "terminal_market_data", "terminal_live_view",
          "terminal_order_flow", "terminal_watchlist", "terminal_quotes", "terminal_bars"})
        EXPECT_TRUE(contract.tool(name)->required.empty()) << name;
    // Only the tools that reach the settings window accept its pane id.
    for (const contract::Tool& tool : contract.toolSchemas) {
        if (const auto* pane = tool.property("pane_id")) {
            const bool settings = tool.name == "terminal_ui" || tool.name == "terminal_set_field" ||
                                  tool.name == "terminal_pointer";
            EXPECT_EQ(*pane->maximum, settings ? 130001 : 130000) << tool.name;
        }
    }
}

TEST(McpContract, RefusesMalformedDocuments) {
    const std::string_view cases[] = {
        "[]",
        R"({"protocols":[],"initialize":{},"uiConsumes":[],"cryptoArguments":{},"dataArguments":{},"tools":[]})",
        R"({"protocols":["1"],"initialize":{"capabilities":{},"serverInfo":{},"instructions":""},"uiConsumes":[],
            "cryptoArguments":{},"dataArguments":{},"tools":[{"name":"terminal_x","description":"",
            "inputSchema":{"type":"object","properties":{"a":{"type":"boolean"}},"required":[],
            "additionalProperties":false},"annotations":{"readOnlyHint":true,"openWorldHint":false}}]})",
        R"({"protocols":["1"],"initialize":{"capabilities":{},"serverInfo":{},"instructions":""},"uiConsumes":[],
            "cryptoArguments":{},"dataArguments":{},"tools":[{"name":"terminal_x","description":"",
            "inputSchema":{"type":"object","properties":{"a":{"type":"string"}},"required":["b"],
            "additionalProperties":false},"annotations":{"readOnlyHint":true,"openWorldHint":false}}]})",
    };
    for (const std::string_view document : cases) EXPECT_FALSE(contract::load(document)) << document;
}

TEST(McpArguments, RecognisesUint64) {
    const std::tuple<std::string_view, Zero, bool> cases[] = {
        {"0", Zero::allowed, true},
        {"0", Zero::refused, false},
        {"0000", Zero::refused, false},
        {"18446744073709551615", Zero::refused, true},
        {"18446744073709551616", Zero::allowed, false},
        {"00000000000000000000018446744073709551615", Zero::refused, true},
        {"0000000000000000007", Zero::refused, true},
        {"99999999999999999999", Zero::allowed, false},
        {"", Zero::allowed, false},
        {"12a", Zero::allowed, false},
        {"-1", Zero::allowed, false},
        {"+1", Zero::allowed, false},
    };
    for (const auto& [text, zero, valid] : cases) EXPECT_EQ(isUint64(text, zero), valid) << text;
}

TEST(McpArguments, GateRefusesBeforeRules) {
    const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
        {"terminal_nothing", "{}", "Unknown tool"},
        {"state", "{}", "Unknown tool"},
        {"terminal_state", "[]", "arguments must be an object"},
        {"terminal_state", "null", "arguments must be an object"},
        {"terminal_state", R"({"x":1})", "Missing or unknown argument"},
        {"terminal_workspace", R"({"pane_id":1})", "Missing or unknown argument"},
        {"terminal_execution_preview", R"({"operation":"state"})", "Missing or unknown argument"},
        {"terminal_command", "{}", "Missing or unknown argument"},
        {"terminal_command", R"({"comand":"HELP"})", "Missing or unknown argument"},
        {"terminal_command", R"({"command":7,"extra":1})", "Missing or unknown argument"},
        {"terminal_command", R"({"command":""})", "Invalid command length"},
        {"terminal_command", R"({"command":5})", "Invalid command type"},
        {"terminal_bars", R"({"limit":2.5})", "Invalid limit type"},
        {"terminal_bars", R"({"limit":"5"})", "Invalid limit type"},
        {"terminal_bars", R"({"limit":1e400})", "Invalid limit type"},
        {"terminal_bars", R"({"limit":0})", "limit out of range"},
        {"terminal_bars", R"({"limit":2001})", "limit out of range"},
        {"terminal_bars", R"({"offset":-1,"limit":0})", "offset out of range"},
        {"terminal_bars", R"({"limit":0,"offset":-1})", "limit out of range"},
        {"terminal_pointer", R"({"kind":"move","x":0,"y":0,"surface":2})", "Invalid surface"},
        {"terminal_pointer", R"({"kind":"hover","x":0,"y":0})", "Invalid kind"},
        {"terminal_pointer", R"({"kind":"move","x":"0","y":0})", "Invalid x type"},
        {"terminal_crypto", R"({"operation":"watch","expected_network":"testnet","expected_venue":"derive",
                                "address":"0x12"})",
         "Invalid address length"},
    };
    for (const auto& [tool, arguments, message] : cases)
        EXPECT_EQ(outcome(tool, arguments), "refused: " + std::string(message)) << tool << " " << arguments;
}

TEST(McpArguments, CountsLengthsInCodePoints) {
    const std::string twoByte600 = [] {
        std::string text;
        for (int i = 0; i < 600; ++i) text += "\xC3\xA9";
        return text;
    }();
    const std::string fourByte4096 = [] {
        std::string text;
        for (int i = 0; i < 4096; ++i) text += "\xF0\x9F\x98\x80";
        return text;
    }();
    const std::string trade = R"({"expected_network":"testnet","expected_venue":"hyperliquid","market":"BTC",
        "side":"buy","kind":"market","amount":"10","amount_kind":"margin","leverage":2,"margin_mode":"cross",
        "rationale":")" + twoByte600 +
                              R"(","evidence":"e"})";
    EXPECT_EQ(outcome("terminal_prepare_trade", trade),
              "refused: Explanations must be single-line UTF-8 text up to 1024 bytes");
    EXPECT_EQ(outcome("terminal_ui", R"({"operation":"command.set","text":")" + fourByte4096 + "\"}"),
              "refused: Native UI text must be at most 4096 UTF-8 bytes without control characters");
    EXPECT_EQ(outcome("terminal_command", "{\"command\":\"" + fourByte4096 + "\"}").substr(0, 20),
              R"({"method":"command",)");
}

// Each case is a full argument object whose first failing rule decides the message.
TEST(McpArguments, AppliesToolRules) {
    const std::string trade =
        R"("expected_network":"testnet","expected_venue":"hyperliquid","market":"BTC","side":"buy",
        "amount":"10","amount_kind":"margin","leverage":2,"margin_mode":"cross","rationale":"r","evidence":"e")";
    const std::string scope = R"("expected_network":"testnet","expected_venue":"hyperliquid")";
    const std::string select = R"("operation":"select","pane_id":3,"network":"live","contract":"BTC")";
    const std::tuple<std::string_view, std::string, std::string_view> cases[] = {
        {"terminal_data", R"({"operation":"catalog","limit":5})", "Unexpected data argument"},
        {"terminal_data", R"({"operation":"result","resource":"book"})", "Unexpected data argument"},
        {"terminal_data", R"({"operation":"result"})", "Invalid request_id"},
        {"terminal_data", R"({"operation":"result","request_id":"0"})", "Invalid request_id"},
        {"terminal_data", R"({"operation":"result","request_id":"18446744073709551616"})",
         "Invalid request_id"},
        {"terminal_data", R"({"operation":"fetch","resource":"mids"})", "resource and network are required"},
        {"terminal_data", R"({"operation":"fetch","resource":"book","network":"live"})",
         "Invalid resource arguments"},
        {"terminal_data", R"({"operation":"fetch","resource":"mids","network":"live","contract":"BTC"})",
         "Invalid resource arguments"},
        {"terminal_data",
         R"({"operation":"fetch","resource":"funding_history","network":"live","contract":"BTC",
                              "from_ms":1,"to_ms":2,"interval":"1h"})",
         "Invalid resource arguments"},
        {"terminal_data", R"({"operation":"fetch","resource":"candles","network":"live","contract":"BTC",
                              "interval":"1h","from_ms":5})",
         "Invalid resource arguments"},
        {"terminal_data", R"({"operation":"fetch","resource":"candles","network":"live","contract":"BTC",
                              "interval":"1h","from_ms":5,"to_ms":5})",
         "Invalid time window"},
        {"terminal_data",
         R"({"operation":"fetch","resource":"trades","network":"live","contract":"BTC PERP"})",
         "Invalid public contract"},
        {"terminal_data",
         R"({"operation":"fetch","resource":"book","network":"live","contract":"BTC","dex":"x"})",
         "Unexpected dex"},
        {"terminal_show_market", R"({"contract":"BTC","network":"live","pane":"book","range_index":1})",
         "Only charts accept interval/range_index"},
        {"terminal_prepare_trade", "{" + trade + R"(,"kind":"market","stop_loss":"1"})",
         "exit_slippage_bps is required only when attaching exits"},
        {"terminal_prepare_trade", "{" + trade + R"(,"kind":"market","exit_slippage_bps":5})",
         "exit_slippage_bps is required only when attaching exits"},
        {"terminal_prepare_trade", "{" + trade + R"(,"kind":"limit"})",
         "Limit entries require price; market entries use the fresh execution book"},
        {"terminal_prepare_trade", "{" + trade + R"(,"kind":"market","price":"1"})",
         "Limit entries require price; market entries use the fresh execution book"},
        {"terminal_prepare_trade", "{" + trade + R"(,"kind":"market","tif":"gtc"})",
         "Market entries require IOC"},
        {"terminal_prepare_trade", "{" + trade + R"(,"kind":"limit","price":"1","slippage_bps":5})",
         "Slippage is for market entries"},
        {"terminal_prepare_trade",
         R"({"expected_network":"testnet","expected_venue":"hyperliquid","market":"BTC","side":"buy","kind":"market",
             "amount":"1","amount_kind":"margin","leverage":2,"margin_mode":"cross","rationale":"a\nb",
             "evidence":"\ud800"})",
         "Invalid UTF-8 explanation"},
        {"terminal_prepare_trade",
         R"({"expected_network":"testnet","expected_venue":"hyperliquid","market":"BTC","side":"buy","kind":"market",
             "amount":"1","amount_kind":"margin","leverage":2,"margin_mode":"cross","rationale":"a\u2028b",
             "evidence":"e"})",
         "Explanations must be single-line UTF-8 text up to 1024 bytes"},
        {"terminal_prepare_trade",
         R"({"expected_network":"testnet","expected_venue":"hyperliquid","market":"BTC","side":"buy","kind":"market",
             "amount":"1","amount_kind":"margin","leverage":2,"margin_mode":"cross","rationale":"r",
             "evidence":"next\u0085line"})",
         "Explanations must be single-line UTF-8 text up to 1024 bytes"},
        {"terminal_crypto", R"({"operation":"state","expected_network":"testnet"})",
         "Unexpected argument or missing explicit crypto scope"},
        {"terminal_crypto", R"({"operation":"markets","offset":0,"expected_venue":"derive"})",
         "Unexpected argument or missing explicit crypto scope"},
        {"terminal_crypto", R"({"operation":"review","expected_network":"testnet","side":"buy"})",
         "Unexpected argument or missing explicit crypto scope"},
        {"terminal_crypto", "{\"operation\":\"submit\"," + scope + R"(,"market":"BTC"})",
         "Unexpected argument or missing explicit crypto scope"},
        {"terminal_crypto", "{\"operation\":\"submit\"," + scope + "}", "Missing review_id"},
        {"terminal_crypto", "{\"operation\":\"watch\"," + scope + "}", "Missing address"},
        {"terminal_crypto", "{\"operation\":\"leverage\"," + scope + R"(,"cross":"true"})",
         "Missing leverage"},
        {"terminal_crypto", "{\"operation\":\"subaccount\"," + scope + R"(,"subaccount_id":"0"})",
         "Invalid subaccount_id"},
        {"terminal_crypto", "{\"operation\":\"cancel\"," + scope + R"(,"order_id":"abc"})",
         "Invalid order_id"},
        {"terminal_watchlist", R"({"expected_revision":"x1"})", "Invalid expected_revision"},
        {"terminal_order_flow", R"({"expected_revision":"18446744073709551616"})",
         "Invalid expected_revision"},
        {"terminal_flow_cursor", "{" + select + R"(,"from_ms":1,"to_ms":9})",
         "Cursor selection requires exact public scope and time window"},
        {"terminal_flow_cursor", "{" + select + R"(,"from_ms":5,"to_ms":5,"selected_ms":5})",
         "Cursor time must be inside its window"},
        {"terminal_flow_cursor", "{" + select + R"(,"from_ms":5,"to_ms":9,"selected_ms":4})",
         "Cursor time must be inside its window"},
        {"terminal_flow_cursor", "{" + select + R"(,"from_ms":5,"to_ms":9,"selected_ms":9})",
         "Cursor time must be inside its window"},
        {"terminal_flow_cursor", "{" + select + R"(,"from_ms":5,"to_ms":9,"selected_ms":5,"price_low":1})",
         "Cursor price bounds must be paired"},
        {"terminal_flow_cursor",
         "{" + select + R"(,"from_ms":5,"to_ms":9,"selected_ms":5,"price_low":0,"price_high":0})",
         "Invalid cursor price bounds"},
        {"terminal_flow_cursor",
         R"({"operation":"select","pane_id":3,"network":"live","contract":"BTC-\u00e9",
                                     "from_ms":5,"to_ms":9,"selected_ms":5})",
         "Invalid public contract"},
        {"terminal_flow_cursor", R"({"operation":"clear","pane_id":3,"price_high":1})",
         "Selection arguments are only accepted by select"},
        {"terminal_pointer", R"({"kind":"move","x":1,"y":1,"surface":3,"pane_id":2})",
         "surface and pane_id are mutually exclusive"},
        {"terminal_pointer", R"({"kind":"zoom","x":1,"y":1,"surface":1})",
         "Sidebar supports wheel, hover and scrollbar gestures only"},
        {"terminal_pointer", R"({"kind":"move","x":1,"y":-1,"surface":1.0})",
         "Sidebar coordinates must be inside its bounds"},
        {"terminal_ui", R"({"operation":"window.set_frame","x":1,"y":1,"width":400,"expected_revision":"1"})",
         "x/y/width/height are required only for window.set_frame"},
        {"terminal_ui", R"({"operation":"window.zoom","x":1,"expected_revision":"1"})",
         "x/y/width/height are required only for window.set_frame"},
        {"terminal_ui", R"({"operation":"command.set"})", "text/index do not match this native UI operation"},
        {"terminal_ui", R"({"operation":"command.select","text":"a","expected_revision":"1"})",
         "text/index do not match this native UI operation"},
        {"terminal_ui", R"({"operation":"palette.query","text":"a\udfff"})", "Invalid UTF-8 native UI text"},
        {"terminal_ui", R"({"operation":"command.set","text":"a\tb"})",
         "Native UI text must be at most 4096 UTF-8 bytes without control characters"},
        {"terminal_ui", R"({"operation":"window.set_frame","x":1,"y":1,"width":400,"height":300})",
         "This operation requires expected_revision"},
        {"terminal_ui", R"({"operation":"palette.open","expected_revision":"1"})",
         "expected_revision is not used by this operation"},
        {"terminal_ui", R"({"operation":"app.quit","expected_revision":"0"})", "Invalid expected_revision"},
        {"terminal_ui", R"({"operation":"editor.copy","expected_revision":"4","pane_id":2})",
         "pane_id is not used by this operation"},
        {"terminal_ui", R"({"operation":"state","pane_id":2})", "pane_id is not used by this operation"},
        {"terminal_action", R"({"action":5})",
         "expected_control_token is required; read terminal_state.controls first"},
        {"terminal_action", R"({"action":5,"expected_control_token":"0"})", "Invalid expected_control_token"},
    };
    for (const auto& [tool, arguments, message] : cases)
        EXPECT_EQ(outcome(tool, arguments), "refused: " + std::string(message)) << tool << " " << arguments;
}

TEST(McpArguments, RelaysPassingCallsAsReceived) {
    const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
        {"terminal_state", "{}", R"({"method":"state"})"},
        {"terminal_bars", R"({"limit":1.0,"offset":1e3})", R"({"method":"bars","limit":1,"offset":1000})"},
        {"terminal_pointer", R"({"y":-0,"kind":"scroll","x":2,"surface":1.0})",
         R"({"method":"pointer","y":0,"kind":"scroll","x":2,"surface":1})"},
        {"terminal_pointer", R"({"kind":"drag","x":-5,"y":-5,"surface":1})",
         R"({"method":"pointer","kind":"drag","x":-5,"y":-5,"surface":1})"},
        {"terminal_action", R"({"action":-2147483648,"expected_control_token":"00000000000000000007"})",
         R"({"method":"action","action":-2147483648,"expected_control_token":"00000000000000000007"})"},
        {"terminal_quotes", R"({"offset":9007199254740993})",
         R"({"method":"quotes","offset":9007199254740992})"},
        {"terminal_data", R"({"operation":"result","request_id":"18446744073709551615","limit":5})",
         R"({"method":"data","operation":"result","request_id":"18446744073709551615","limit":5})"},
        {"terminal_data", R"({"operation":"fetch","resource":"context","network":"testnet","dex":""})",
         R"({"method":"data","operation":"fetch","resource":"context","network":"testnet","dex":""})"},
        {"terminal_crypto",
         R"({"operation":"cancel","expected_network":"testnet","expected_venue":"hyperliquid","order_id":"0"})",
         R"({"method":"crypto","operation":"cancel","expected_network":"testnet","expected_venue":"hyperliquid","order_id":"0"})"},
        {"terminal_crypto",
         R"({"operation":"cancel","expected_network":"testnet","expected_venue":"derive","order_id":"abc-def"})",
         R"({"method":"crypto","operation":"cancel","expected_network":"testnet","expected_venue":"derive","order_id":"abc-def"})"},
        {"terminal_crypto", R"({"operation":"markets","limit":3})",
         R"({"method":"crypto","operation":"markets","limit":3})"},
        {"terminal_flow_cursor",
         R"({"operation":"select","pane_id":3,"network":"live","contract":"BTC","from_ms":5,"to_ms":9,"selected_ms":5,
             "price_low":0,"price_high":0.5})",
         R"({"method":"flow_cursor","operation":"select","pane_id":3,"network":"live","contract":"BTC","from_ms":5,"to_ms":9,"selected_ms":5,"price_low":0,"price_high":0.5})"},
        {"terminal_ui",
         R"({"operation":"window.set_frame","x":1.5,"y":2,"width":400,"height":300,"expected_revision":"12"})",
         R"({"method":"ui","operation":"window.set_frame","x":1.5,"y":2,"width":400,"height":300,"expected_revision":"12"})"},
        {"terminal_command", R"({"command":"say \u00e9 \ud800"})",
         R"({"method":"command","command":"say é \ud800"})"},
    };
    for (const auto& [tool, arguments, request] : cases) EXPECT_EQ(outcome(tool, arguments), request) << tool;
}

} // namespace
} // namespace mcp::arguments
