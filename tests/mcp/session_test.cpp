#include "mcp/contract.hpp"
#include "mcp/host.hpp"
#include "mcp/session.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace mcp::session {
namespace {

const contract::Contract& builtIn() {
    static const contract::Contract contract = *contract::load(contract::builtInDocument());
    return contract;
}

constexpr std::string_view initializeLine =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})";

// A handler whose application answers every request with `reply` and records what it was sent.
struct Fixture {
    explicit Fixture(std::expected<std::string, std::string> reply = std::string(R"({"ok":true})"
                                                                                 "\n"))
        : handler(builtIn(),
                  [this](std::string_view request) {
                      requests.emplace_back(request);
                      return this->reply;
                  }),
          reply(std::move(reply)) {}

    // Handles one line the way the host does, id extraction included.
    std::string send(std::string_view line) {
        const auto answer = handler.handle(line, host::exactIdText(line));
        return answer ? *answer : "<none>";
    }

    Handler handler;
    std::expected<std::string, std::string> reply;
    std::vector<std::string> requests;
};

TEST(McpSession, AnswersProtocolMessages) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
        {R"({"jsonrpc":"1.0","method":"ping"})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
        {R"({"jsonrpc":"2.0","id":"a","method":7})",
         R"({"jsonrpc":"2.0","id":"a","error":{"code":-32600,"message":"Invalid Request"}})"},
        {R"({"jsonrpc":"2.0","id":2,"method":"ping","params":[]})",
         R"({"jsonrpc":"2.0","id":2,"error":{"code":-32602,"message":"params must be an object"}})"},
        {R"({"jsonrpc":"2.0","method":"ping","params":[]})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32602,"message":"params must be an object"}})"},
        {R"({"jsonrpc":"2.0","method":"ping"})", "<none>"},
        {R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"terminal_state"}})", "<none>"},
        {R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})",
         R"({"jsonrpc":"2.0","id":1.5,"error":{"code":-32600,"message":"Invalid request id"}})"},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request id"}})"},
        {R"({"jsonrpc":"2.0","id":[1],"method":"ping"})",
         R"({"jsonrpc":"2.0","id":[1],"error":{"code":-32600,"message":"Invalid request id"}})"},
        {R"({"jsonrpc":"2.0","id":1e400,"method":"ping"})",
         R"({"jsonrpc":"2.0","id":1e400,"error":{"code":-32600,"message":"Invalid request id"}})"},
        {R"({"jsonrpc":"2.0","id":123456789012345678901,"method":"ping"})",
         R"({"jsonrpc":"2.0","id":123456789012345678901,"result":{}})"},
        {"{\"jsonrpc\":\"2.0\",\"id\":\"\\u00e9\",\"method\":\"ping\"}\r\n",
         "{\"jsonrpc\":\"2.0\",\"id\":\"\xC3\xA9\",\"result\":{}}"},
        {R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})",
         R"({"jsonrpc":"2.0","id":3,"error":{"code":-32002,"message":"Initialize the server first"}})"},
        {R"({"jsonrpc":"2.0","id":3,"method":"nothing"})",
         R"({"jsonrpc":"2.0","id":3,"error":{"code":-32002,"message":"Initialize the server first"}})"},
        {R"({"jsonrpc":"2.0","id":4,"method":"initialize"})",
         R"({"jsonrpc":"2.0","id":4,"error":{"code":-32602,"message":"protocolVersion is required"}})"},
        {R"({"jsonrpc":"2.0","id":4,"method":"initialize","params":{"protocolVersion":20250618}})",
         R"({"jsonrpc":"2.0","id":4,"error":{"code":-32602,"message":"protocolVersion is required"}})"},
    };
    Fixture app;
    for (const auto& [line, reply] : cases) EXPECT_EQ(app.send(line), reply) << line;
    EXPECT_FALSE(app.handler.initialized());
    EXPECT_TRUE(app.requests.empty());
}

TEST(McpSession, NegotiatesTheProtocolVersion) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"2024-11-05", "2024-11-05"}, {"2025-03-26", "2025-03-26"}, {"2025-06-18", "2025-06-18"},
        {"2099-01-01", "2025-06-18"}, {"", "2025-06-18"},
    };
    for (const auto& [requested, answered] : cases) {
        Fixture app;
        const std::string reply =
            app.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")" +
                     std::string(requested) + R"(","capabilities":{}}})");
        EXPECT_TRUE(reply.starts_with(
            R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":")" + std::string(answered) +
            R"(","capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":"qiv","version":"0.7.0"},"instructions":"The qiv app must be running.)"))
            << reply;
        EXPECT_TRUE(app.handler.initialized());
    }
}

TEST(McpSession, ServesMethodsAfterInitialize) {
    Fixture app;
    app.send(initializeLine);
    EXPECT_EQ(app.send(R"({"jsonrpc":"2.0","id":5,"method":"resources/list"})"),
              R"({"jsonrpc":"2.0","id":5,"error":{"code":-32601,"message":"Method not found"}})");
    const std::string list =
        app.send(R"({"jsonrpc":"2.0","id":6,"method":"tools/list","params":{"cursor":"x"}})");
    EXPECT_TRUE(list.starts_with(R"({"jsonrpc":"2.0","id":6,"result":{"tools":[{"name":"terminal_data",)"))
        << list;
    EXPECT_TRUE(list.ends_with(R"("annotations":{"readOnlyHint":true,"openWorldHint":false}}]}})")) << list;
    EXPECT_EQ(list.find("nextCursor"), std::string::npos);
    EXPECT_EQ(
        app.send(
            R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"terminal_state","arguments":{"x":1}}})"),
        R"({"jsonrpc":"2.0","id":7,"error":{"code":-32602,"message":"Missing or unknown argument"}})");
    EXPECT_EQ(app.send(R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"arguments":{}}})"),
              R"({"jsonrpc":"2.0","id":8,"error":{"code":-32602,"message":"Unknown tool"}})");
    EXPECT_TRUE(app.requests.empty());
}

TEST(McpSession, WrapsApplicationReplies) {
    using Reply = std::expected<std::string, std::string>;
    const std::pair<Reply, std::string_view> cases[] = {
        {R"({"ok":true,"order_id":123456789012345678901234,"price":"1.50"})"
         "\n",
         R"({"content":[{"type":"text","text":"{\"ok\":true,\"order_id\":123456789012345678901234,\"price\":\"1.50\"}"}],"structuredContent":{"ok":true,"order_id":123456789012345678901234,"price":"1.50"},"isError":false})"},
        {R"({"ok":false,"error":"UnknownPane"})"
         "\n",
         R"({"content":[{"type":"text","text":"{\"ok\":false,\"error\":\"UnknownPane\"}"}],"structuredContent":{"ok":false,"error":"UnknownPane"},"isError":true})"},
        {R"({"error":{"code":-32700,"message":"Request exceeds 1 MiB"}})"
         "\n",
         R"({"content":[{"type":"text","text":"{\"error\":{\"code\":-32700,\"message\":\"Request exceeds 1 MiB\"}}"}],"structuredContent":{"error":{"code":-32700,"message":"Request exceeds 1 MiB"}},"isError":true})"},
        {"{\"ok\" :\r\n true, \"s\":\"a b\"}\n",
         R"({"content":[{"type":"text","text":"{\"ok\":true,\"s\":\"a b\"}"}],"structuredContent":{"ok":true,"s":"a b"},"isError":false})"},
        {"[1]\n",
         R"({"content":[{"type":"text","text":"Cannot reach qiv: Invalid app response. Start the app or set QIV_KESTO_SOCKET."}],"isError":true})"},
        {std::unexpected(std::string("Connection refused")),
         R"({"content":[{"type":"text","text":"Cannot reach qiv: Connection refused. Start the app or set QIV_KESTO_SOCKET."}],"isError":true})"},
    };
    for (const auto& [reply, result] : cases) {
        Fixture app(reply);
        app.send(initializeLine);
        EXPECT_EQ(
            app.send(
                R"({"jsonrpc":"2.0","id":"call","method":"tools/call","params":{"name":"terminal_state"}})"),
            R"({"jsonrpc":"2.0","id":"call","result":)" + std::string(result) + "}");
        EXPECT_EQ(app.requests, std::vector<std::string>{R"({"method":"state"})"});
    }
}

TEST(McpSession, NamesTheParserFaultOfAnUnreadableReply) {
    Fixture app(std::string("{\"ok\":tru\n"));
    app.send(initializeLine);
    const std::string reply = app.send(
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"terminal_bars","arguments":{"limit":1.0}}})");
    EXPECT_TRUE(reply.starts_with(
        R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"Cannot reach qiv: )"))
        << reply;
    EXPECT_TRUE(reply.ends_with(R"(. Start the app or set QIV_KESTO_SOCKET."}],"isError":true}})")) << reply;
    EXPECT_EQ(app.requests, std::vector<std::string>{R"({"method":"bars","limit":1})"});
}

} // namespace
} // namespace mcp::session
