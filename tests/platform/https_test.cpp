// HTTPS GET over the real Qt transport against the stand-in, reached through https_proxy.
#include "boundary/kesto.h"
#include "platform/kesto/https.hpp"
#include "platform/kesto/native.hpp"
#include "platform/standin.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using transport_test::Flag;
using transport_test::Number;
using transport_test::Text;
using transport_test::WaitFor;
using Https = transport_test::TransportTest;
using namespace std::chrono_literals;

constexpr std::string_view host = "transport.qiv.test";

std::string url(std::string_view path) { return "https://" + std::string{host} + std::string{path}; }

TEST_F(Https, PassesEveryStatusAndItsBodyThrough) {
    for (const int status : {200, 201, 400, 401, 403, 404, 418, 429, 500, 502, 503}) {
        const std::string path = "/status/" + std::to_string(status);
        kesto_request(url(path).c_str(), status);
        const transport_test::Received answer = answerOf(status);
        EXPECT_EQ(answer.status, status);
        EXPECT_EQ(answer.body, "status " + std::to_string(status));
    }
}

TEST_F(Https, GoesThroughTheProxyWithItsUserAgent) {
    kesto_request(url("/echo").c_str(), 1);
    EXPECT_EQ(answerOf(1).status, 200);
    const auto requests = standin_->recordsOf("requests", host);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Text(requests[0], "via"), "proxy");
    EXPECT_EQ(Text(requests[0], "method"), "GET");
    EXPECT_EQ(Text(*requests[0].find("headers"), "user-agent"), "Mozilla/5.0 qiv/1.0");
}

TEST_F(Https, ReachesHostsNamedInNoProxyDirectly) {
    ::setenv("no_proxy", "example.org, localhost", 1);
    const std::string direct = "https://localhost:" + std::to_string(standin_->directPort()) + "/echo";
    kesto_request(direct.c_str(), 1);
    EXPECT_EQ(answerOf(1).status, 200);
    ::unsetenv("no_proxy");
    const auto requests = standin_->recordsOf("requests", "localhost");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Text(requests[0], "via"), "direct");
    EXPECT_TRUE(standin_->recordsOf("connects").empty());
}

TEST_F(Https, AnswersRefusedUrlsBeforeReturning) {
    const char* refused[] = {nullptr,
                             "",
                             "http://transport.qiv.test/echo",
                             "ftp://transport.qiv.test/",
                             "https:///echo",
                             "https://exa mple.com/",
                             "transport.qiv.test/echo"};
    std::uint64_t token = 0;
    for (const char* address : refused) {
        kesto_request(address, ++token);
        ASSERT_EQ(transport_test::received().size(), token) << (address ? address : "(null)");
        EXPECT_EQ(transport_test::received().back().status, 0);
        EXPECT_TRUE(transport_test::received().back().body.empty());
    }
    kesto_request("HTTPS://transport.qiv.test/status/204", ++token);
    EXPECT_EQ(answerOf(token).status, 204);
}

TEST_F(Https, FollowsRedirectsOnlyToHttps) {
    kesto_request(url("/redirect/3").c_str(), 1);
    const transport_test::Received followed = answerOf(1);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "landed");

    kesto_request(url("/redirect-to-http").c_str(), 2);
    const transport_test::Received refused = answerOf(2);
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(refused.body.empty());
}

TEST_F(Https, CutsABodyOffWhileItArrivesPastThirtyTwoMebibytes) {
    constexpr std::int64_t bound = 32 * kesto::network::mebibyte;
    kesto_request(url("/bytes/" + std::to_string(bound)).c_str(), 1);
    const transport_test::Received whole = answerOf(1);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(static_cast<std::int64_t>(whole.body.size()), bound);

    // A gibibyte on offer: the connection is gone long before the stand-in could send it all.
    kesto_request(url("/bytes/1073741824").c_str(), 2);
    const transport_test::Received cut = answerOf(2);
    EXPECT_EQ(cut.status, 0);
    EXPECT_TRUE(cut.body.empty());
    EXPECT_TRUE(WaitFor([&] {
        const auto requests = standin_->recordsOf("requests", host);
        return requests.size() == 2 && Flag(requests[1], "cut");
    }));

    // A declared length past the bound fails before the body comes.
    kesto_request(url("/declared/" + std::to_string(bound + 1)).c_str(), 3);
    EXPECT_EQ(answerOf(3).status, 0);
}

TEST_F(Https, EndsIdleAndEndlessRequests) {
    const kesto::network::Limits quick{.idle = 300ms, .total = 60s, .maxBody = kesto::network::mebibyte};
    const kesto::network::Limits deadline{.idle = 5s, .total = 1s, .maxBody = kesto::network::mebibyte};
    // Nothing at all and headers without a body wait idle; a byte every 50 ms is never idle, and
    // only the whole-request deadline ends it.
    const struct {
        std::string_view path;
        const kesto::network::Limits& limits;
    } cases[] = {{"/silent", quick}, {"/stall", quick}, {"/trickle", deadline}};
    std::vector<std::optional<kesto::network::Answer>> answers(std::size(cases));
    for (std::size_t at = 0; at < std::size(cases); ++at) {
        kesto::https::Get(QUrl{QString::fromStdString(url(cases[at].path))}, cases[at].limits,
                          [&answers, at](kesto::network::Answer a) { answers[at] = std::move(a); });
    }
    ASSERT_TRUE(
        WaitFor([&] { return std::ranges::all_of(answers, [](const auto& a) { return a.has_value(); }); }));
    for (const auto& answer : answers) EXPECT_EQ(answer->status, 0);
}

TEST_F(Https, RefusesCertificatesThatDoNotProveTheHost) {
    // One certificate names another host; the other is signed by no trusted root.
    for (const std::string_view name : {"wrong.qiv.test", "untrusted.qiv.test"}) {
        const std::string address = "https://" + std::string{name} + "/echo";
        kesto_request(address.c_str(), 1);
        EXPECT_EQ(answerOf(1).status, 0) << name;
        EXPECT_EQ(standin_->recordsOf("connects", name).size(), 1u) << name;
        EXPECT_TRUE(standin_->recordsOf("requests", name).empty()) << name;
        transport_test::clear();
    }
}

TEST_F(Https, NothingReachesTheCoreOnceQuittingBegan) {
    kesto_request(url("/silent").c_str(), 1);
    ASSERT_TRUE(WaitFor([&] { return standin_->recordsOf("requests", host).size() == 1; }));
    // What the quit sequence does: cancel everything in flight, then refuse new work.
    kesto::https::CancelAll();
    EXPECT_TRUE(WaitFor([&] { return Flag(standin_->recordsOf("requests", host)[0], "cut"); }));
    kesto::nativeShuttingDown = true;
    kesto_request("http://refused.example/", 2);
    kesto_request(url("/echo").c_str(), 3);
    kesto::nativeShuttingDown = false;
    EXPECT_TRUE(transport_test::received().empty());
    EXPECT_EQ(standin_->recordsOf("requests", host).size(), 1u);
}

} // namespace
