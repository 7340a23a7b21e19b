#include "mcp/contract.hpp"
#include "mcp/host.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace mcp::host {
namespace {

const contract::Contract& builtIn() {
    static const contract::Contract contract = *contract::load(contract::builtInDocument());
    return contract;
}

session::Handler offlineHandler() {
    return session::Handler(builtIn(),
                            [](std::string_view) { return std::unexpected(std::string("offline")); });
}

// Each frame as "line:<size>" or "too long", the stream's end included.
std::vector<std::string> frames(const std::string& input) {
    LineFramer framer;
    std::vector<std::string> out;
    const auto note = [&](const Frame& frame) {
        out.push_back(frame.kind == Frame::Kind::tooLong ? "too long"
                                                         : "line:" + std::to_string(frame.bytes.size()));
    };
    for (const char byte : input) {
        if (const auto frame = framer.push(byte)) note(*frame);
    }
    if (const auto last = framer.finish()) note(*last);
    return out;
}

std::string line(std::size_t bytes) { return std::string(bytes - 1, ' ') + "\n"; }

TEST(McpHost, FramesLinesUpToOneMebibyte) {
    using testing::ElementsAre;
    EXPECT_THAT(frames(line(maxLineBytes)), ElementsAre("line:1048576"));
    EXPECT_THAT(frames(line(maxLineBytes + 1) + "{}\n"), ElementsAre("too long", "line:3"));
    EXPECT_THAT(frames(std::string(3 * maxLineBytes, 'x') + "\n\n"), ElementsAre("too long", "line:1"));
    EXPECT_THAT(frames("a\nbc"), ElementsAre("line:2", "line:2"));
    EXPECT_THAT(frames(std::string(maxLineBytes + 1, 'x')), ElementsAre("too long"));
    EXPECT_THAT(frames(std::string(maxLineBytes, 'x')), ElementsAre("line:1048576"));
    EXPECT_THAT(frames(""), ElementsAre());
}

TEST(McpHost, ExtractsTheIdAsWritten) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"id":123456789012345678901,"method":"ping"})", "123456789012345678901"},
        {R"({"id":1.50})", "1.50"},
        {R"({"id":"a\/b"})", R"("a/b")"},
        {R"({"id":1,"id":2})", "2"},
        {R"({"id":{"k": [1.0, true]}})", R"({"k":[1.0,true]})"},
        {R"({"id":null})", "null"},
        {R"({"method":"ping"})", "null"},
        {R"([{"id":1}])", "null"},
        {R"({"id":1)", "null"},
    };
    for (const auto& [text, id] : cases) EXPECT_EQ(exactIdText(text), id) << text;
}

TEST(McpHost, AnswersFramesItCannotHandle) {
    auto handler = offlineHandler();
    EXPECT_EQ(answer(handler, {Frame::Kind::tooLong, ""}), std::string(tooLongLine));
    EXPECT_EQ(answer(handler, {Frame::Kind::line,
                               "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"x\":\"\xFF\"}\n"}),
              std::string(notUtf8Line));
    EXPECT_EQ(answer(handler, {Frame::Kind::line, "\n"}),
              std::string(notUtf8Line)); // the same text: not JSON
}

struct Pipe {
    Pipe() { EXPECT_EQ(::pipe(ends), 0); }
    ~Pipe() {
        for (const int fd : ends) {
            if (fd >= 0) ::close(fd);
        }
    }
    void close(int which) {
        ::close(ends[which]);
        ends[which] = -1;
    }
    std::string drain() {
        std::string out;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<std::size_t>(got));
        return out;
    }
    int ends[2] = {-1, -1};
};

TEST(McpHost, RunsToTheEndOfInput) {
    Pipe input;
    Pipe output;
    const std::string lines = R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                              "\n"
                              R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                              "\n"
                              R"({"jsonrpc":"2.0","id":2,"method":"ping"})";
    ASSERT_EQ(::write(input.ends[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    input.close(1);
    auto handler = offlineHandler();
    EXPECT_EQ(run(handler, input.ends[0], output.ends[1]), Exit::normal);
    output.close(1);
    EXPECT_EQ(output.drain(),
              "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n{\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{}}\n");
}

TEST(McpHost, FailsWhenTheOutputIsClosed) {
    std::signal(SIGPIPE, SIG_IGN);
    Pipe input;
    Pipe output;
    const std::string ping = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n";
    ASSERT_EQ(::write(input.ends[1], ping.data(), ping.size()), static_cast<ssize_t>(ping.size()));
    input.close(1);
    output.close(0);
    auto handler = offlineHandler();
    EXPECT_EQ(run(handler, input.ends[0], output.ends[1]), Exit::failure);
}

} // namespace
} // namespace mcp::host
