// The venue transport over real TLS against the stand-in, which serves the four venue hosts and
// answers as the request body's "standin" member asks.
#include "boundary/kesto.h"
#include "platform/kesto/crypto_transport/one_shot_post.hpp"
#include "platform/kesto/crypto_transport/venue_transport.hpp"
#include "platform/kesto/native.hpp"
#include "platform/standin.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using transport_test::Flag;
using transport_test::Number;
using transport_test::Received;
using transport_test::Text;
using transport_test::WaitFor;
namespace crypto = kesto::crypto_transport;
using namespace std::chrono_literals;

constexpr std::int32_t hyperliquid = 0, derive = 1, testnet = 0, live = 1;

std::vector<Received>& venueAnswers() {
    static std::vector<Received> answers;
    return answers;
}

void venueReceived(std::uint64_t token, std::int32_t status, const char* body, std::uint64_t length) {
    venueAnswers().push_back({token, status, std::string(body, length)});
}

class Venue : public transport_test::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        venueAnswers().clear();
        kesto_crypto_init(venueReceived, nullptr, nullptr);
    }
    void TearDown() override { crypto::CancelAll(); }

    Received await(std::uint64_t token) {
        const auto find = [token] { return std::ranges::find(venueAnswers(), token, &Received::token); };
        EXPECT_TRUE(WaitFor([&] { return find() != venueAnswers().end(); })) << "no answer for " << token;
        return find() == venueAnswers().end() ? Received{} : *find();
    }

    // Sends a body whose "standin" member asks the stand-in for a behaviour.
    Received send(std::int32_t venue, const char* path, const std::string& behaviour, std::uint64_t token) {
        const std::string body = R"({"standin":)" + behaviour + "}";
        kesto_crypto_request(venue, live, path, body.c_str(), "{}", token);
        return await(token);
    }
};

TEST_F(Venue, PostsToEachVenueAndNetworkWithItsHeaders) {
    const struct {
        std::int32_t venue, network;
        const char* path;
        std::string_view host, target;
    } cases[] = {
        {hyperliquid, live, "/info", "api.hyperliquid.xyz", "/info"},
        {hyperliquid, testnet, "/exchange", "api.hyperliquid-testnet.xyz", "/exchange"},
        {derive, live, "/public/get_tickers", "api.derive.xyz", "/v3/public/get_tickers"},
        {derive, testnet, "/private/order", "testnet.api.derive.xyz", "/v3/private/order"},
    };
    std::uint64_t token = 0;
    for (const auto& [venue, network, path, host, target] : cases) {
        kesto_crypto_request(venue, network, path, R"({"type":"meta"})",
                             R"({"X-DeriveWallet":"0xabc","X-DeriveTimestamp":"1700000000000"})", ++token);
        EXPECT_EQ(await(token).status, 200) << path;
        const auto requests = standin_->recordsOf("requests", host);
        ASSERT_EQ(requests.size(), 1u) << host;
        EXPECT_EQ(Text(requests[0], "method"), "POST");
        EXPECT_EQ(Text(requests[0], "path"), target);
        EXPECT_EQ(Text(requests[0], "body"), R"({"type":"meta"})");
        const json::Value& headers = *requests[0].find("headers");
        EXPECT_EQ(Text(headers, "user-agent"), "qiv/0.1.0");
        EXPECT_EQ(Text(headers, "content-type"), "application/json");
        EXPECT_EQ(Text(headers, "x-derivewallet"), "0xabc");
        EXPECT_EQ(Text(headers, "x-derivetimestamp"), "1700000000000");
        EXPECT_EQ(Text(headers, "cookie"), "");
    }
}

TEST_F(Venue, AnswersRefusalsBeforeReturning) {
    const std::string tooLarge(crypto::maxBodyBytes + 1, ' ');
    const struct {
        std::int32_t venue, network;
        const char* path;
        const char* body;
        const char* headers;
        std::string_view answer;
    } cases[] = {
        {hyperliquid, live, "/public/get_ticker", "{}", "{}", "Invalid venue request"},
        {derive, live, "/info", "{}", "{}", "Invalid venue request"},
        {2, live, "/info", "{}", "{}", "Invalid venue request"},
        {hyperliquid, 2, "/info", "{}", "{}", "Invalid venue request"},
        {hyperliquid, live, "/info", nullptr, "{}", "Invalid venue request"},
        {hyperliquid, live, "/info", tooLarge.c_str(), "{}", "Invalid venue request"},
        {derive, live, "/private/order", "{}", "[]", "Invalid authentication"},
        {derive, live, "/private/order", "{}", R"({"Cookie":"a=b"})", "Invalid authentication"},
        {derive, live, "/private/order", "{}", R"({"X-DeriveSignature":"0x1\r\nX-Evil: 1"})",
         "Invalid authentication"},
    };
    std::uint64_t token = 0;
    for (const auto& [venue, network, path, body, headers, answer] : cases) {
        kesto_crypto_request(venue, network, path, body, headers, ++token);
        ASSERT_EQ(venueAnswers().size(), token) << path;
        EXPECT_EQ(venueAnswers().back().status, 0);
        EXPECT_EQ(venueAnswers().back().body, answer);
    }
    EXPECT_TRUE(standin_->recordsOf("requests").empty());
}

TEST_F(Venue, DoesNothingBeforeItsCallbackIsRegistered) {
    kesto_crypto_init(nullptr, nullptr, nullptr);
    kesto_crypto_request(2, live, "/info", "{}", "{}", 1);
    kesto_crypto_request(hyperliquid, live, "/info", "{}", "{}", 2);
    kesto_crypto_init(venueReceived, nullptr, nullptr);
    kesto_crypto_request(hyperliquid, live, "/info", "{}", "{}", 3);
    EXPECT_EQ(await(3).status, 200);
    EXPECT_TRUE(venueAnswers().size() == 1);
    EXPECT_EQ(standin_->recordsOf("requests").size(), 1u);
}

TEST_F(Venue, SendsTheLargestBody) {
    std::string body = R"({"pad":")";
    body += std::string(crypto::maxBodyBytes - body.size() - 2, 'p') + "\"}";
    ASSERT_EQ(body.size(), crypto::maxBodyBytes);
    kesto_crypto_request(hyperliquid, live, "/exchange", body.c_str(), "{}", 1);
    EXPECT_EQ(await(1).status, 200);
    EXPECT_EQ(Number(standin_->recordsOf("requests")[0], "bodyLength"),
              static_cast<std::int64_t>(crypto::maxBodyBytes));
}

// Reads go over Qt's shared connections and orders over connections of their own; both must give
// the core the same answers.
struct Path {
    std::int32_t venue;
    const char* path;
};
constexpr Path bothWays[] = {{hyperliquid, "/info"}, {hyperliquid, "/exchange"}, {derive, "/private/order"}};

TEST_F(Venue, PassesStatusesAndRedirectsThroughUnfollowed) {
    std::uint64_t token = 0;
    for (const auto& [venue, path] : bothWays) {
        const Received limited =
            send(venue, path, R"({"do":"status","status":429,"body":"slow down"})", ++token);
        EXPECT_EQ(limited.status, 429) << path;
        EXPECT_EQ(limited.body, "slow down") << path;
        const Received failed =
            send(venue, path, R"({"do":"status","status":502,"body":"bad gateway"})", ++token);
        EXPECT_EQ(failed.status, 502) << path;
        EXPECT_EQ(failed.body, "bad gateway") << path;
        const Received moved = send(
            venue, path,
            R"({"do":"status","status":301,"body":"moved","headers":{"location":"https://api.hyperliquid.xyz/info"}})",
            ++token);
        EXPECT_EQ(moved.status, 301) << path;
        EXPECT_EQ(moved.body, "moved") << path;
    }
    // Nothing went to where the redirects pointed.
    EXPECT_EQ(standin_->recordsOf("requests").size(), token);
}

TEST_F(Venue, CutsAnswersOffWhileTheyArrivePastEightMebibytes) {
    constexpr std::int64_t bound = 8 * kesto::network::mebibyte;
    std::uint64_t token = 0;
    for (const auto& [venue, path] : bothWays) {
        const Received whole =
            send(venue, path, R"({"do":"bytes","count":)" + std::to_string(bound) + "}", ++token);
        EXPECT_EQ(whole.status, 200) << path;
        EXPECT_EQ(static_cast<std::int64_t>(whole.body.size()), bound) << path;

        standin_->reset();
        const Received cut = send(venue, path, R"({"do":"bytes","count":1073741824})", ++token);
        EXPECT_EQ(cut.status, 0) << path;
        EXPECT_TRUE(cut.body.empty()) << path;
        EXPECT_TRUE(WaitFor([&] { return Flag(standin_->recordsOf("requests")[0], "cut"); })) << path;
    }
}

TEST_F(Venue, SendsAnOrderAtMostOnceWhenTheConnectionDrops) {
    std::uint64_t token = 0;
    for (const auto& [venue, path] : {Path{hyperliquid, "/exchange"}, Path{derive, "/private/order"}}) {
        standin_->reset();
        const Received dropped = send(venue, path, R"({"do":"drop"})", ++token);
        EXPECT_EQ(dropped.status, 0) << path;
        // A later request on the same venue has been answered, so any second sending of the
        // order would have been seen by now.
        send(venue, venue == hyperliquid ? "/info" : "/public/get_ticker", "{}", ++token);
        const auto requests = standin_->recordsOf("requests");
        ASSERT_EQ(requests.size(), 2u) << path;
        // The order came alone on a connection of its own.
        EXPECT_NE(Number(requests[0], "connection"), Number(requests[1], "connection"));
    }
}

TEST_F(Venue, AnOrderConnectionRefusesACertificateForAnotherHost) {
    std::optional<kesto::network::Answer> answer;
    const crypto::OneShotRequest order{
        .url = QUrl{QStringLiteral("https://wrong.qiv.test/exchange")}, .body = "{}", .headers = {}};
    QObject owner;
    crypto::OneShotPost::Send(
        order, crypto::venueLimits, [&](kesto::network::Answer a) { answer = std::move(a); }, owner);
    ASSERT_TRUE(WaitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->status, 0);
    EXPECT_EQ(standin_->recordsOf("connects", "wrong.qiv.test").size(), 1u);
    EXPECT_TRUE(standin_->recordsOf("requests").empty());
}

TEST_F(Venue, EndsIdleAndEndlessRequests) {
    const kesto::network::Limits quick{.idle = 300ms, .total = 60s, .maxBody = kesto::network::mebibyte};
    const kesto::network::Limits deadline{.idle = 5s, .total = 1s, .maxBody = kesto::network::mebibyte};
    // Nothing at all and headers without a body wait idle; a byte every 50 ms is never idle, and
    // only the whole-request deadline ends it.
    const struct {
        std::string_view behaviour;
        const kesto::network::Limits& limits;
    } cases[] = {{"silent", quick}, {"stall", quick}, {"trickle", deadline}};
    std::vector<std::optional<kesto::network::Answer>> answers(std::size(bothWays) * std::size(cases));
    std::size_t next = 0;
    for (const auto& [venue, path] : bothWays) {
        for (const auto& [behaviour, limits] : cases) {
            const std::string body = R"({"standin":{"do":")" + std::string{behaviour} + "\"}}";
            const auto request = crypto::CheckRequest(venue, live, path, body.c_str(), nullptr);
            ASSERT_TRUE(request);
            crypto::Send(*request, limits,
                         [&answers, at = next++](kesto::network::Answer a) { answers[at] = std::move(a); });
        }
    }
    ASSERT_TRUE(
        WaitFor([&] { return std::ranges::all_of(answers, [](const auto& a) { return a.has_value(); }); }));
    for (const auto& answer : answers) EXPECT_EQ(answer->status, 0);
}

TEST_F(Venue, NothingReachesTheCoreOnceQuittingBegan) {
    for (const auto& [venue, path] : bothWays) {
        const std::string body = R"({"standin":{"do":"silent"}})";
        kesto_crypto_request(venue, live, path, body.c_str(), "{}", 1);
    }
    ASSERT_TRUE(WaitFor([&] { return standin_->recordsOf("requests").size() == std::size(bothWays); }));
    crypto::CancelAll();
    EXPECT_TRUE(WaitFor([&] {
        const auto requests = standin_->recordsOf("requests");
        return std::ranges::all_of(requests, [](const json::Value& request) { return Flag(request, "cut"); });
    }));
    kesto::nativeShuttingDown = true;
    kesto_crypto_request(2, live, "/info", "{}", "{}", 2);
    kesto_crypto_request(hyperliquid, live, "/info", "{}", "{}", 3);
    kesto::nativeShuttingDown = false;
    EXPECT_TRUE(venueAnswers().empty());
    EXPECT_EQ(standin_->recordsOf("requests").size(), std::size(bothWays));
}

} // namespace
