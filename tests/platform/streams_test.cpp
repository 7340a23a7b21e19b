// WebSocket streams over the real Qt transport against the stand-in, whose socket obeys the
// commands a test sends it ("echo:TEXT", "text:N", "close:REASON", ...).
#include "boundary/kesto.h"
#include "platform/kesto/native.hpp"
#include "platform/kesto/streams.hpp"
#include "platform/standin.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using transport_test::Number;
using transport_test::StreamEvent;
using transport_test::Text;
using transport_test::WaitFor;

constexpr std::string_view host = "transport.qiv.test";
constexpr std::int32_t opened = 1, message = 2, closed = 3;
constexpr std::size_t mebibyte = kesto::streams::maxMessageBytes;
const std::string socketUrl = "wss://transport.qiv.test/ws";

class Streams : public transport_test::TransportTest {
protected:
    void TearDown() override { kesto::streams::CloseAll(); }

    // Waits until `token` has `count` events.
    std::vector<StreamEvent> await(std::uint64_t token, std::size_t count) {
        EXPECT_TRUE(WaitFor([&] { return eventsOf(token).size() >= count; })) << "events of " << token;
        return eventsOf(token);
    }

    // Opens a stream and waits for it to open.
    void open(std::uint64_t token, const std::string& url = socketUrl) {
        kesto_stream_open(url.c_str(), token);
        const auto events = await(token, 1);
        ASSERT_FALSE(events.empty());
        ASSERT_EQ(events[0].event, opened) << events[0].payload;
        EXPECT_EQ(events[0].payload, "");
    }

    // The stand-in's records of the sockets to the generic host.
    std::vector<json::Value> sockets() const { return standin_->recordsOf("websockets", host); }
};

TEST_F(Streams, OpensThroughTheProxyAndCarriesMessagesBothWays) {
    open(7);
    kesto_stream_send(7, "echo:hello");
    kesto_stream_send(7, "binary:3");
    const auto events = await(7, 3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].event, message);
    EXPECT_EQ(events[1].payload, "hello");
    EXPECT_EQ(events[2].payload, "bbb");
    ASSERT_EQ(sockets().size(), 1u);
    EXPECT_EQ(Text(sockets()[0], "via"), "proxy");
}

TEST_F(Streams, OpensHttpsAsWssWithTheSameHostPathAndQuery) {
    open(1, "https://transport.qiv.test/ws?feed=trades&n=2");
    open(2, "WSS://transport.qiv.test:443/ws");
    const auto records = sockets();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Text(records[0], "path"), "/ws");
    EXPECT_EQ(Text(records[0], "query"), "?feed=trades&n=2");
}

TEST_F(Streams, RefusesInsecureAndMalformedUrlsAtOnce) {
    const std::string longest =
        socketUrl + "?q=" + std::string(kesto::streams::maxUrlBytes - socketUrl.size() - 3, 'a');
    const std::string tooLong = longest + "a";
    const char* refused[] = {nullptr,
                             "",
                             "ws://transport.qiv.test/ws",
                             "http://transport.qiv.test/ws",
                             "wss:///ws",
                             "transport.qiv.test/ws",
                             tooLong.c_str()};
    std::uint64_t token = 0;
    for (const char* url : refused) {
        kesto_stream_open(url, ++token);
        const auto events = eventsOf(token);
        ASSERT_EQ(events.size(), 1u) << (url ? std::string{url}.substr(0, 40) : "(null)");
        EXPECT_EQ(events[0].event, closed);
        EXPECT_EQ(events[0].payload, "A secure WSS or HTTPS stream URL is required");
    }
    // The longest URL is taken; the socket route answers whatever the query.
    open(++token, longest);
    EXPECT_EQ(sockets().size(), 1u);
}

TEST_F(Streams, DeliversMessagesUpToOneMebibyte) {
    open(1);
    kesto_stream_send(1, ("text:" + std::to_string(mebibyte)).c_str());
    const auto events = await(1, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].payload.size(), mebibyte);

    // Past the bound, however the message comes: one frame, two frames, or two frames of two-byte
    // characters that stay under the bound in characters.
    for (const std::string command :
         {"text:1048577", "binary:1048577", "fragments:1048577", "fragments-utf8:600000"}) {
        transport_test::clear();
        open(2);
        kesto_stream_send(2, command.c_str());
        const auto ended = await(2, 2);
        ASSERT_EQ(ended.size(), 2u) << command;
        EXPECT_EQ(ended[1].event, closed) << command;
        EXPECT_EQ(ended[1].payload, "Stream message exceeds 1 MiB") << command;
    }
}

TEST_F(Streams, ReportsHowThePeerEndedTheStream) {
    const struct {
        std::string_view command, reason;
    } cases[] = {
        {"close:maintenance", "maintenance"},
        {"close-bare", "Remote stream closed"},
        {"drop", "Stream disconnected (QAbstractSocket 1)"},
    };
    std::uint64_t token = 0;
    for (const auto& [command, reason] : cases) {
        open(++token);
        kesto_stream_send(token, std::string{command}.c_str());
        const auto events = await(token, 2);
        ASSERT_EQ(events.size(), 2u) << command;
        EXPECT_EQ(events[1].event, closed);
        EXPECT_EQ(events[1].payload, reason);
    }
}

TEST_F(Streams, RefusesRedirectsAndCertificatesForOtherHosts) {
    const struct {
        std::string url;
        std::string_view reason;
    } cases[] = {
        {"wss://transport.qiv.test/ws-redirect", "Stream disconnected (QAbstractSocket "},
        {"wss://wrong.qiv.test/ws", "Stream disconnected (QAbstractSocket 13)"},
    };
    std::uint64_t token = 0;
    for (const auto& [url, reason] : cases) {
        kesto_stream_open(url.c_str(), ++token);
        const auto events = await(token, 1);
        ASSERT_EQ(events.size(), 1u) << url;
        EXPECT_EQ(events[0].event, closed);
        EXPECT_TRUE(events[0].payload.starts_with(reason)) << url << ": " << events[0].payload;
    }
}

TEST_F(Streams, SendsTextsOfAtMostOneMebibyteOfUtf8) {
    // Sent before the stream opened, it waits for the stream.
    kesto_stream_send(1, "unknown token: ignored");
    kesto_stream_open(socketUrl.c_str(), 1);
    kesto_stream_send(1, "echo:early");
    const std::string largest(mebibyte, 'z');
    kesto_stream_send(1, largest.c_str());
    const auto events = await(1, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, opened);
    EXPECT_EQ(events[1].payload, "early");
    // What the stand-in received, once it has both texts.
    const auto texts = [&] {
        const auto records = sockets();
        const json::Value* received = records.empty() ? nullptr : records[0].find("received");
        return received == nullptr ? json::Array{} : *received->asArray();
    };
    ASSERT_TRUE(WaitFor([&] { return texts().size() == 2; }));
    EXPECT_EQ(texts()[1].asString()->size(), mebibyte);

    // Anything else ends the stream before the call returns.
    const std::string tooLong(mebibyte + 1, 'z');
    const char* refused[] = {nullptr, "\xC3\x28", tooLong.c_str()};
    std::uint64_t token = 10;
    for (const char* text : refused) {
        open(++token);
        kesto_stream_send(token, text);
        const auto ended = eventsOf(token);
        ASSERT_EQ(ended.size(), 2u);
        EXPECT_EQ(ended[1].event, closed);
        EXPECT_EQ(ended[1].payload, "Invalid or oversized stream message");
    }
}

TEST_F(Streams, ClosingOrReplacingAStreamDeliversNothingMoreForIt) {
    open(1);
    open(2);
    kesto_stream_close(2);
    kesto_stream_close(99);
    // The same token again replaces the first stream.
    open(1);
    ASSERT_TRUE(WaitFor([&] {
        const auto records = sockets();
        return records.size() == 3 && records[0].find("closed")->isObject() &&
               records[1].find("closed")->isObject();
    }));
    const auto records = sockets();
    EXPECT_EQ(Number(*records[0].find("closed"), "code"), 1000);
    EXPECT_EQ(Number(*records[1].find("closed"), "code"), 1000);
    kesto_stream_send(1, "echo:second");
    const auto events = await(1, 3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].event, opened);
    EXPECT_EQ(events[1].event, opened);
    EXPECT_EQ(events[2].payload, "second");
    EXPECT_EQ(eventsOf(2).size(), 1u);
}

TEST_F(Streams, TheCoreMayCloseOrReopenFromInsideAnEvent) {
    open(1);
    // The first message replaces the stream from inside its own delivery; the second message,
    // already on its way, never arrives.
    transport_test::onStreamEvent() = [](const StreamEvent& event) {
        if (event.token == 1 && event.event == message) kesto_stream_open(socketUrl.c_str(), 1);
    };
    kesto_stream_send(1, "echo:one");
    kesto_stream_send(1, "echo:two");
    const auto events = await(1, 3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].payload, "one");
    EXPECT_EQ(events[2].event, opened);
    transport_test::onStreamEvent() = nullptr;
    kesto_stream_send(1, "echo:three");
    const auto later = await(1, 4);
    ASSERT_EQ(later.size(), 4u);
    EXPECT_EQ(later[3].payload, "three");
}

TEST_F(Streams, NothingReachesTheCoreOnceQuittingBegan) {
    open(1);
    kesto::streams::CloseAll();
    ASSERT_TRUE(WaitFor([&] { return !sockets().empty() && sockets()[0].find("closed")->isObject(); }));
    EXPECT_EQ(Number(*sockets()[0].find("closed"), "code"), 1000);
    kesto::nativeShuttingDown = true;
    kesto_stream_open("ws://refused.example/", 2);
    kesto_stream_open(socketUrl.c_str(), 3);
    kesto::nativeShuttingDown = false;
    EXPECT_EQ(transport_test::streamEvents().size(), 1u);
    EXPECT_EQ(sockets().size(), 1u);
}

} // namespace
