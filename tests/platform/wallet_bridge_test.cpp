// The wallet bridge's loopback server over real sockets: the Host, Origin and bearer checks, the
// routes and their bodies, the requests it drops without a reply, and how sessions end.
#include "boundary/kesto.h"
#include "platform/kesto/native.hpp"
#include "platform/kesto/preferences.hpp"
#include "platform/kesto/wallet_bridge.hpp"
#include "platform/kesto/wallet_bridge_http.hpp"
#include "platform/kesto/wallet_bridge_navigation.hpp"
#include "platform/wallet_test_support.hpp"

#include "json/value.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fmt/format.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace wallet = kesto::wallet;
using namespace std::chrono_literals;
using wallet_test::BodyOf;
using wallet_test::Exchange;
using wallet_test::results;
using wallet_test::StatusOf;

constexpr std::uint64_t generation = 41;
constexpr const char* page = "<p>page</p>";
constexpr const char* script = "window.qivWalletConnect = null;";
constexpr const char* request = R"({"venue":"Hyperliquid","network":"testnet","project_id":"stale"})";
const std::string address = "0x" + std::string(40, 'a');
const std::string signature = "0x" + std::string(130, 'b');

std::string Secret() {
    const std::string url = *wallet::CurrentPageUrl();
    return url.substr(url.find('#') + 1);
}

class WalletBridge : public ::testing::Test {
protected:
    void SetUp() override {
        kesto::EnsureApplication();
        // Set and empty: no saved id from another test reaches the request.
        ::setenv("QIV_REOWN_PROJECT_ID", "", 1);
        wallet_test::Install();
        ASSERT_TRUE(wallet::Connect(request, page, script, generation, wallet::Window::none));
        port = *wallet::CurrentPort();
        host = fmt::format("127.0.0.1:{}", port);
    }
    void TearDown() override { kesto_crypto_disconnect(); }

    // A request with the right Host, the session's bearer unless `bearer` says otherwise, and a body.
    std::string send(std::string_view line, std::string_view body = {}, std::string_view extra = {},
                     std::optional<std::string> bearer = std::nullopt) {
        const std::string authorization = bearer ? *bearer : "Bearer " + Secret();
        return Exchange(port,
                        fmt::format("{}\r\nHost: {}\r\nAuthorization: {}\r\n{}Content-Length: {}\r\n\r\n{}",
                                    line, host, authorization, extra, body.size(), body));
    }

    std::string complete(std::string_view addressText, std::string_view signatureText) {
        return send("POST /complete HTTP/1.1",
                    fmt::format(R"({{"address":"{}","signature":"{}"}})", addressText, signatureText));
    }

    int port = 0;
    std::string host;
};

TEST_F(WalletBridge, ChecksHostAndOriginOnEveryRoute) {
    const struct {
        std::string head;
        int status;
    } cases[] = {
        {fmt::format("GET / HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", port), 200},
        {fmt::format("GET / HTTP/1.1\r\nHost: localhost:{}\r\n\r\n", port), 403},
        {"GET / HTTP/1.1\r\n\r\n", 403},
        {fmt::format("GET / HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nOrigin: http://127.0.0.1:{}\r\n\r\n", port,
                     port),
         200},
        {fmt::format("GET / HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nOrigin: http://127.0.0.1:{}\r\n\r\n", port,
                     port + 1),
         403},
        {fmt::format("GET /walletconnect.js HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nOrigin: null\r\n\r\n", port),
         403},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusOf(Exchange(port, c.head)), c.status) << c.head;
}

TEST_F(WalletBridge, ServesThePageAndScriptWithTheirTypesAndFixedHeaders) {
    const std::string reply = Exchange(port, fmt::format("GET / HTTP/1.1\r\nHost: {}\r\n\r\n", host));
    EXPECT_EQ(reply.substr(0, reply.find("Content-Security-Policy")),
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 11\r\n"
              "Connection: close\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
              "Referrer-Policy: no-referrer\r\n");
    EXPECT_NE(reply.find("Content-Security-Policy: default-src 'none'; script-src 'self' 'unsafe-inline'; "
                         "style-src 'unsafe-inline'; font-src data:; connect-src 'self' wss://"),
              std::string::npos);
    EXPECT_NE(reply.find("; frame-ancestors 'none'; base-uri 'none'; form-action 'none'\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(BodyOf(reply), page);

    const std::string js =
        Exchange(port, fmt::format("GET /walletconnect.js HTTP/1.1\r\nHost: {}\r\n\r\n", host));
    EXPECT_NE(js.find("Content-Type: text/javascript; charset=utf-8\r\n"), std::string::npos);
    EXPECT_EQ(BodyOf(js), script);
    EXPECT_EQ(Exchange(port, fmt::format("GET /other HTTP/1.1\r\nHost: {}\r\n\r\n", host)).substr(0, 22),
              "HTTP/1.1 403 Rejected\r");
}

TEST_F(WalletBridge, TheRequestNeedsTheBearerAndCarriesProjectAndExpiry) {
    EXPECT_EQ(StatusOf(send("GET /request HTTP/1.1", {}, {}, std::string{})), 403);
    EXPECT_EQ(StatusOf(send("GET /request HTTP/1.1", {}, {}, "Bearer " + std::string(64, '0'))), 403);
    EXPECT_EQ(StatusOf(send("GET /request HTTP/1.1", {}, {}, "bearer " + Secret())), 403);
    EXPECT_EQ(StatusOf(send("GET /request?x=1 HTTP/1.1")), 403);
    EXPECT_EQ(StatusOf(send("GET /request HTTP/1.0")), 403);

    const std::string reply = send("GET /request HTTP/1.1");
    ASSERT_EQ(StatusOf(reply), 200);
    EXPECT_NE(reply.find("Content-Type: application/json\r\n"), std::string::npos);
    auto parsed = json::parse(BodyOf(reply));
    ASSERT_TRUE(parsed);
    const json::Object& config = *parsed->asObject();
    EXPECT_EQ(*config.find("venue")->asString(), "Hyperliquid");
    EXPECT_EQ(*config.find("project_id")->asString(), "");
    const double expires = *json::number(*config.find("expires_at"));
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(expires, now + 300, 5);
    EXPECT_EQ(Secret().size(), 64u);
    EXPECT_EQ(Secret().find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(WalletBridge, DropsMalformedRequestsWithoutAReply) {
    const std::string twoHosts = fmt::format("GET / HTTP/1.1\r\nHost: {0}\r\nHOST: {0}\r\n\r\n", host);
    const std::string chunked =
        fmt::format("GET / HTTP/1.1\r\nHost: {}\r\nTransfer-Encoding: chunked\r\n\r\n", host);
    const std::string tooLong =
        fmt::format("POST /complete HTTP/1.1\r\nHost: {}\r\nContent-Length: 8193\r\n\r\n", host);
    const std::string negative =
        fmt::format("POST /complete HTTP/1.1\r\nHost: {}\r\nContent-Length: -1\r\n\r\n", host);
    const std::string noBlankLine =
        fmt::format("GET / HTTP/1.1\r\nHost: {}\r\nX: {}", host, std::string(17000, 'x'));
    for (const std::string& bytes : {twoHosts, chunked, tooLong, negative, noBlankLine})
        EXPECT_EQ(Exchange(port, bytes), "") << bytes.substr(0, 80);
    // The server still answers afterwards.
    EXPECT_EQ(StatusOf(Exchange(port, fmt::format("GET / HTTP/1.1\r\nHost: {}\r\n\r\n", host))), 200);
}

TEST_F(WalletBridge, DropsARequestWhoseBodyStopsComing) {
    // Two of the eight bytes promised; the server gives up after its 2-second receive time-out.
    const std::string reply = Exchange(
        port, fmt::format("POST /complete HTTP/1.1\r\nHost: {}\r\nContent-Length: 8\r\n\r\n{{}}", host));
    EXPECT_EQ(reply, "");
}

// A client that holds its connection open stalls nobody: others are served beside it, and ending
// the session ends its connection at once rather than at its deadline.
TEST_F(WalletBridge, ASlowClientStallsNeitherOthersNorTheStop) {
    const int slow = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ASSERT_EQ(::connect(slow, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const std::string_view start = "GET / HTTP/1.1\r\n";
    ASSERT_EQ(::send(slow, start.data(), start.size(), MSG_NOSIGNAL), static_cast<ssize_t>(start.size()));
    const auto open = [slow] {
        char byte = 0;
        return ::recv(slow, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
    };

    EXPECT_EQ(StatusOf(send("GET / HTTP/1.1")), 200);
    EXPECT_TRUE(open()) << "served while the slow client still holds its connection";
    kesto_crypto_disconnect();
    EXPECT_TRUE(wallet_test::WaitFor([&] { return !open(); }, 1s))
        << "closed with the session, not at its deadline";
    ::close(slow);
}

TEST_F(WalletBridge, AcceptsOneWellFormedResultAndDeliversItsExactBytes) {
    EXPECT_EQ(StatusOf(complete(address.substr(1), signature)), 400);
    EXPECT_EQ(StatusOf(complete(address, signature.substr(1))), 400);
    EXPECT_EQ(StatusOf(send("POST /complete HTTP/1.1", "[1]")), 400);
    EXPECT_EQ(StatusOf(send("GET /request HTTP/1.1")), 200) << "a bad body leaves the session open";

    const std::string body =
        fmt::format(R"({{"address":"{}", "signature":"{}","timestamp":"1"}})", address, signature);
    const std::string reply = send("POST /complete HTTP/1.1", body);
    EXPECT_EQ(StatusOf(reply), 200);
    EXPECT_EQ(BodyOf(reply), R"({"ok":true})");
    ASSERT_TRUE(wallet_test::WaitFor([] { return !results().empty(); }));
    EXPECT_EQ(results()[0].generation, generation);
    EXPECT_EQ(results()[0].json, body);

    EXPECT_EQ(StatusOf(complete(address, signature)), 403);
    EXPECT_EQ(StatusOf(send("GET /request HTTP/1.1")), 403);
    EXPECT_EQ(StatusOf(Exchange(port, fmt::format("GET / HTTP/1.1\r\nHost: {}\r\n\r\n", host))), 200);
    wallet::CloseCurrentWindow();
    ASSERT_TRUE(wallet_test::RunPostedTasks());
    EXPECT_EQ(results().size(), 1u) << "closing after a result delivers nothing";
}

TEST_F(WalletBridge, SavesOnlyAValidProjectId) {
    const std::string valid = "0123456789abcdefABCDEF0123456789";
    const struct {
        std::string body;
        int status;
    } cases[] = {
        {R"({"project_id":")" + valid.substr(1) + R"("})", 400},
        {R"({"project_id":")" + valid.substr(1) + R"(g"})", 400},
        {R"({"project_id":1})", 400},
        {"not json", 400},
        {R"({"project_id":")" + valid + R"("})", 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusOf(send("POST /project HTTP/1.1", c.body)), c.status) << c.body;
    EXPECT_TRUE(wallet_test::WaitFor([&] {
        return kesto::preferences::Preferences().string(wallet::projectPreference) ==
               std::optional<std::string_view>{valid};
    }));
}

TEST_F(WalletBridge, ClosingTheWindowBeforeAResultDeliversCanceledOnce) {
    wallet::CloseCurrentWindow();
    ASSERT_EQ(results().size(), 1u);
    EXPECT_EQ(results()[0].generation, generation);
    EXPECT_EQ(results()[0].json, R"({"canceled":true})");
    EXPECT_FALSE(wallet::CurrentPort());
    EXPECT_EQ(Exchange(port, fmt::format("GET / HTTP/1.1\r\nHost: {}\r\n\r\n", host)), "");
}

TEST_F(WalletBridge, EndingOrReplacingASessionDeliversNothing) {
    const std::string first = Secret();
    ASSERT_TRUE(wallet::Connect(request, page, script, generation + 1, wallet::Window::none));
    EXPECT_NE(Secret(), first);
    EXPECT_NE(*wallet::CurrentPort(), port);
    // The first session's server stops, and a result for it can no longer be posted.
    EXPECT_TRUE(wallet_test::WaitFor([&] { return Exchange(port, "GET / HTTP/1.1\r\n\r\n").empty(); }));
    kesto_crypto_disconnect();
    EXPECT_FALSE(wallet::CurrentPort());
    wallet::CloseCurrentWindow();
    ASSERT_TRUE(wallet_test::RunPostedTasks());
    EXPECT_TRUE(results().empty());
}

TEST(WalletConnect, RefusesMissingOversizedOrNonObjectArguments) {
    kesto::EnsureApplication();
    const std::string bigRequest = R"({"a":")" + std::string(wallet::maxRequestBytes, 'x') + R"("})";
    const std::string bigPage(wallet::maxPageBytes + 1, 'p');
    const std::string bigScript(wallet::maxScriptBytes + 1, 's');
    const struct {
        const char *request, *page, *script;
    } cases[] = {
        {nullptr, page, script},
        {request, nullptr, script},
        {request, page, nullptr},
        {"[1]", page, script},
        {"{", page, script},
        {bigRequest.c_str(), page, script},
        {request, bigPage.c_str(), script},
        {request, page, bigScript.c_str()},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(wallet::Connect(c.request, c.page, c.script, 1, wallet::Window::none));
        EXPECT_FALSE(wallet::CurrentPort());
    }
    const std::string exactPage(wallet::maxPageBytes, 'p');
    EXPECT_TRUE(wallet::Connect(request, exactPage.c_str(), script, 1, wallet::Window::none));
    kesto_crypto_disconnect();
}

TEST(WalletProject, TheFirstSourcePresentDecides) {
    const std::string valid(32, 'a');
    kesto::preferences::Preferences().set(wallet::projectPreference, json::Value{valid});
    EXPECT_EQ(wallet::ProjectId(nullptr), valid);
    EXPECT_EQ(wallet::ProjectId(""), "") << "an empty variable hides the saved id";
    EXPECT_EQ(wallet::ProjectId(std::string(32, 'B').c_str()), std::string(32, 'B'));
    EXPECT_EQ(wallet::ProjectId(std::string(33, 'B').c_str()), "");
    kesto::preferences::Preferences().set(wallet::projectPreference, json::Value{"short"});
    EXPECT_EQ(wallet::ProjectId(nullptr), "");
}

TEST(WalletRoute, RefusesAuthenticatedRoutesOnceExpired) {
    const wallet::SessionView session{
        .origin = "http://127.0.0.1:9", .secret = "s", .config = "{}", .expiresAt = 100};
    wallet::Request request{.line = "GET /request HTTP/1.1",
                            .headers = {{"host", "127.0.0.1:9"}, {"authorization", "Bearer s"}}};
    EXPECT_EQ(wallet::Route(session, request, 99.9).status, 200);
    EXPECT_EQ(wallet::Route(session, request, 100).status, 403);
    request.line = "GET / HTTP/1.1";
    EXPECT_EQ(wallet::Route(session, request, 1000).status, 200);
}

TEST(WalletNavigation, AllowsOnlyThePageAndFramedVerification) {
    using wallet::Navigation;
    const struct {
        const char* url;
        bool mainFrame, link;
        Navigation expected;
    } cases[] = {
        {"http://127.0.0.1:4000/#secret", true, false, Navigation::allow},
        {"http://127.0.0.1:4000/", true, true, Navigation::allow},
        {"http://127.0.0.1:4000/walletconnect.js", true, false, Navigation::cancel},
        {"http://127.0.0.1:4000/?x=1", true, false, Navigation::cancel},
        {"http://127.0.0.1:4001/", true, false, Navigation::cancel},
        {"http://localhost:4000/", true, false, Navigation::cancel},
        {"https://verify.walletconnect.org/abc", false, false, Navigation::allow},
        {"https://verify.walletconnect.com/abc", false, false, Navigation::allow},
        {"https://verify.walletconnect.org/abc", true, false, Navigation::cancel},
        {"http://verify.walletconnect.org/abc", false, false, Navigation::cancel},
        {"https://example.org/", false, false, Navigation::cancel},
        {"https://dashboard.reown.com", true, true, Navigation::openInBrowser},
        {"https://dashboard.reown.com/", true, true, Navigation::openInBrowser},
        {"https://dashboard.reown.com/", true, false, Navigation::cancel},
        {"https://dashboard.reown.com/other", true, true, Navigation::cancel},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wallet::NavigationFor(QUrl(QString::fromUtf8(c.url)), 4000, c.mainFrame, c.link),
                  c.expected)
            << c.url;
}

} // namespace
