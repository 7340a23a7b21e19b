// The pure parts of the transports: proxy settings, the hand-written request and its response
// reader, and the checks of venue requests.
#include "platform/kesto/crypto_transport/one_shot_post.hpp"
#include "platform/kesto/crypto_transport/venue_request.hpp"
#include "platform/kesto/network.hpp"
#include "platform/kesto/network_response.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kesto::network::ResponseReader;
using State = ResponseReader::State;
namespace crypto = kesto::crypto_transport;

TEST(NoProxy, NamesHostsAndTheNamesBelowThem) {
    const struct {
        std::string_view host, list;
        bool bypasses;
    } cases[] = {
        {"api.hyperliquid.xyz", "", false},
        {"api.hyperliquid.xyz", "*", true},
        {"api.hyperliquid.xyz", "hyperliquid.xyz", true},
        {"api.hyperliquid.xyz", " .hyperliquid.xyz ", true},
        {"api.hyperliquid.xyz", "*.hyperliquid.xyz", true},
        {"API.Hyperliquid.XYZ", "hyperliquid.xyz", true},
        {"api.hyperliquid.xyz", "localhost, api.hyperliquid.xyz:443", true},
        {"api.hyperliquid.xyz", "liquid.xyz", false},
        {"api.hyperliquid.xyz", "api.hyperliquid.xyz.evil", false},
        {"api.hyperliquid.xyz", ",,", false},
        {"127.0.0.1", "localhost,127.0.0.1", true},
        {"::1", "[::1]", true},
    };
    for (const auto& [host, list, bypasses] : cases) {
        EXPECT_EQ(kesto::network::BypassesProxy(host, list), bypasses) << host << " / " << list;
    }
}

TEST(NoProxy, TakesAnHttpProxyWithOrWithoutItsScheme) {
    const auto proxy = kesto::network::ParseProxy("http://user:secret@127.0.0.1:3128/");
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxy->hostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(proxy->port(), 3128);
    EXPECT_EQ(proxy->user(), QStringLiteral("user"));
    EXPECT_EQ(kesto::network::ParseProxy("proxy.local:8080")->port(), 8080);
    EXPECT_EQ(kesto::network::ParseProxy("proxy.local")->port(), 1080);
    for (const std::string_view unusable :
         {"", "  ", "socks5://127.0.0.1:1080", "https://127.0.0.1:3128", "http://"}) {
        EXPECT_FALSE(kesto::network::ParseProxy(unusable)) << unusable;
    }
}

// Feeds the response in pieces of `step` bytes (all at once for 0), then the end of the
// connection when `close` is set.
ResponseReader readAll(std::string_view bytes, std::size_t step, bool close, std::size_t maxBody = 16) {
    ResponseReader reader{maxBody};
    if (step == 0) step = bytes.size() + 1;
    for (std::size_t at = 0; at < bytes.size(); at += step) reader.feed(bytes.substr(at, step));
    if (close) reader.closed();
    return reader;
}

TEST(ResponseReader, ReadsEveryWayABodyIsDelimited) {
    const struct {
        std::string_view name, bytes;
        bool close;
        std::int32_t status;
        std::string_view body;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, 200, "hello"},
        {"length, case of names", "HTTP/1.1 404 Not Found\r\ncontent-length:3\r\n\r\nnot", false, 404, "not"},
        {"extra bytes ignored", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokMORE", false, 200, "ok"},
        {"chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n1\r\n!\r\n0\r\nT: v\r\n\r\n",
         false, 200, "hello!"},
        {"chunks win over length",
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
         false, 200, "hi"},
        {"to the end", "HTTP/1.1 503 Busy\r\n\r\nlater", true, 503, "later"},
        {"informational first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok", false, 201,
         "ok"},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, 204, ""},
        {"redirect", "HTTP/1.1 301 Moved\r\nLocation: /x\r\nContent-Length: 4\r\n\r\nmove", false, 301,
         "move"},
        {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, 200, ""},
    };
    for (const auto& [name, bytes, close, status, body] : cases) {
        for (const std::size_t step : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            const ResponseReader reader = readAll(bytes, step, close);
            EXPECT_EQ(reader.state(), State::complete) << name << " in pieces of " << step;
            EXPECT_EQ(reader.status(), status) << name;
            EXPECT_EQ(reader.body(), body) << name;
        }
    }
}

TEST(ResponseReader, FailsWhatIsMalformedCutShortOrTooLong) {
    const struct {
        std::string_view name, bytes;
        bool close;
    } cases[] = {
        {"not a status line", "HTTP/2 200\r\n\r\n", false},
        {"status out of range", "HTTP/1.1 999 Odd\r\nContent-Length: 0\r\n\r\n", false},
        {"protocol switch", "HTTP/1.1 101 Switching\r\n\r\n", false},
        {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n", false},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", false},
        {"header without colon", "HTTP/1.1 200 OK\r\nbroken\r\n\r\n", false},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false},
        {"chunk without its line end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhiXX0\r\n\r\n", false},
        {"closed inside a sized body", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nshort", true},
        {"closed inside chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", true},
        {"closed inside the head", "HTTP/1.1 200 OK\r\nContent-Le", true},
        {"declared past the bound", "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n", false},
        {"chunk past the bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n11\r\n", false},
        {"chunks past the bound",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n123456789\r\n9\r\n", false},
        {"to the end past the bound", "HTTP/1.1 200 OK\r\n\r\n12345678901234567", false},
    };
    for (const auto& [name, bytes, close] : cases) {
        for (const std::size_t step : {std::size_t{0}, std::size_t{1}}) {
            const ResponseReader reader = readAll(bytes, step, close);
            EXPECT_EQ(reader.state(), State::failed) << name << " in pieces of " << step;
            EXPECT_EQ(reader.status(), 0) << name;
            EXPECT_TRUE(reader.body().empty()) << name;
        }
    }
}

TEST(ResponseReader, HoldsABodyOfExactlyTheBound) {
    EXPECT_EQ(readAll("HTTP/1.1 200 OK\r\n\r\n1234567890123456", 3, true).state(), State::complete);
    EXPECT_EQ(
        readAll("HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n1234567890123456", 5, false).body().size(),
        16u);
}

TEST(ResponseReader, BoundsTheHeadSection) {
    const std::string endless = "HTTP/1.1 200 OK\r\nX: " + std::string(70'000, 'a');
    EXPECT_EQ(readAll(endless, 4096, false).state(), State::failed);
}

TEST(OneShotPost, WritesOneRequestThatEndsTheConnection) {
    const crypto::OneShotRequest request{
        .url = QUrl{QStringLiteral("https://api.derive.xyz/v3/private/order")},
        .body = R"({"a":1})",
        .headers = {{"User-Agent", "qiv/0.1.0"}, {"X-DeriveWallet", "0xabc"}},
    };
    EXPECT_EQ(crypto::OneShotPost::Encode(request).toStdString(),
              "POST /v3/private/order HTTP/1.1\r\nHost: api.derive.xyz\r\nUser-Agent: qiv/0.1.0\r\n"
              "X-DeriveWallet: 0xabc\r\nContent-Length: 7\r\nConnection: close\r\n\r\n{\"a\":1}");
    const crypto::OneShotRequest elsewhere{
        .url = QUrl{QStringLiteral("https://localhost:8443/x?y=1")}, .body = "", .headers = {}};
    EXPECT_TRUE(crypto::OneShotPost::Encode(elsewhere).startsWith(
        "POST /x?y=1 HTTP/1.1\r\nHost: localhost:8443\r\n"));
}

TEST(VenueRequest, SendsOnlyTheVenuesOwnPaths) {
    const struct {
        std::int32_t venue, network;
        const char* path;
        const char* url;
        crypto::Sending sending;
    } allowed[] = {
        {0, 1, "/info", "https://api.hyperliquid.xyz/info", crypto::Sending::shared},
        {0, 0, "/exchange", "https://api.hyperliquid-testnet.xyz/exchange", crypto::Sending::once},
        {1, 1, "/public/get_ticker", "https://api.derive.xyz/v3/public/get_ticker", crypto::Sending::shared},
        {1, 0, "/private/order", "https://testnet.api.derive.xyz/v3/private/order", crypto::Sending::once},
        {1, 1, "/private/get_subaccounts", "https://api.derive.xyz/v3/private/get_subaccounts",
         crypto::Sending::once},
    };
    for (const auto& [venue, network, path, url, sending] : allowed) {
        const auto request = crypto::CheckRequest(venue, network, path, "{}", "{}");
        ASSERT_TRUE(request) << path;
        EXPECT_EQ(request->url, url);
        EXPECT_EQ(request->sending, sending) << path;
        EXPECT_TRUE(request->headers.empty());
    }
    const std::string longPath = "/info" + std::string(crypto::maxPathBytes, 'x');
    const struct {
        std::int32_t venue, network;
        const char* path;
    } refused[] = {
        {0, 1, "/public/get_ticker"},
        {1, 1, "/info"},
        {2, 1, "/info"},
        {0, 2, "/info"},
        {-1, 0, "/info"},
        {0, -1, "/info"},
        {0, 1, nullptr},
        {0, 1, ""},
        {0, 1, "/info?x=1"},
        {0, 1, "/INFO"},
        {1, 1, "/private/"},
        {0, 1, "info"},
        {1, 1, "/v3/public/get_ticker"},
        {0, 1, longPath.c_str()},
    };
    for (const auto& [venue, network, path] : refused) {
        const auto request = crypto::CheckRequest(venue, network, path, "{}", nullptr);
        ASSERT_FALSE(request) << venue << " " << network << " " << (path ? path : "(null)");
        EXPECT_EQ(request.error(), crypto::Refusal::invalidRequest);
    }
}

TEST(VenueRequest, BoundsTheBody) {
    const std::string largest(crypto::maxBodyBytes, ' ');
    const std::string tooLarge(crypto::maxBodyBytes + 1, ' ');
    EXPECT_EQ(crypto::CheckRequest(0, 1, "/info", largest.c_str(), nullptr)->body.size(),
              crypto::maxBodyBytes);
    EXPECT_EQ(crypto::CheckRequest(0, 1, "/info", tooLarge.c_str(), nullptr).error(),
              crypto::Refusal::invalidRequest);
    EXPECT_EQ(crypto::CheckRequest(0, 1, "/info", nullptr, nullptr).error(), crypto::Refusal::invalidRequest);
}

TEST(VenueRequest, TakesOnlyTheThreeSingleLineAuthenticationHeaders) {
    const auto accepted = crypto::CheckRequest(
        1, 1, "/private/order", "{}",
        R"({"X-DeriveWallet":"0xabc","X-DeriveTimestamp":"1700000000000","X-DeriveSignature":"0x01"})");
    ASSERT_TRUE(accepted);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"X-DeriveWallet", "0xabc"}, {"X-DeriveTimestamp", "1700000000000"}, {"X-DeriveSignature", "0x01"}};
    EXPECT_EQ(accepted->headers, expected);
    for (const char* none : {static_cast<const char*>(nullptr), "", "{}", " { } "}) {
        const auto request = crypto::CheckRequest(1, 1, "/private/order", "{}", none);
        ASSERT_TRUE(request) << (none ? none : "(null)");
        EXPECT_TRUE(request->headers.empty());
    }

    const std::string oversized =
        R"({"X-DeriveWallet":")" + std::string(crypto::maxHeadersBytes, 'a') + R"("})";
    const std::string refused[] = {
        "[]",
        "7",
        "not json",
        R"({"Authorization":"x"})",
        R"({"x-derivewallet":"x"})",
        R"({"X-DeriveWallet":7})",
        R"({"X-DeriveWallet":null})",
        R"({"X-DeriveWallet":"a\nb"})",
        R"({"X-DeriveWallet":"a\rb"})",
        R"({"X-DeriveWallet":"a\u2028b"})",
        R"({"X-DeriveWallet":"a\u0085b"})",
        R"({"X-DeriveWallet":"a","X-DeriveWallet":"b"})",
        oversized,
    };
    for (const std::string& headers : refused) {
        const auto request = crypto::CheckRequest(1, 1, "/private/order", "{}", headers.c_str());
        ASSERT_FALSE(request) << headers.substr(0, 60);
        EXPECT_EQ(request.error(), crypto::Refusal::invalidAuthentication) << headers.substr(0, 60);
    }
}

} // namespace
