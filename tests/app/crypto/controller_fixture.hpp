// A fresh controller, in the application that holds it, over the recording platform, and helpers
// to answer its requests.
#pragma once

#include "app/crypto/crypto.hpp"
#include "app/crypto/wallet.hpp"
#include "app/shell/app.hpp"
#include "support/recording_kesto.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace crypto_fixture {

namespace crypto = app::crypto::crypto;

class Controller : public ::testing::Test {
protected:
    void SetUp() override {
        recording_kesto::reset();
        application.crypto = crypto::Controller{};
        answering() = &application.crypto;
    }
    void TearDown() override {
        crypto::deinit(c());
        answering() = nullptr;
    }

    crypto::Controller& c() { return application.crypto; }
    // The time a test holds the controller at and moves; only after the test has held it.
    trading::order_review::Clock& clock() { return *c().held_clock; }

    void start(bool offline = false) { ASSERT_TRUE(crypto::init(c(), notice, offline, callbacks())); }

    // The native callbacks carry no context: they reach the controller of the running test.
    static crypto::Controller*& answering() {
        static crypto::Controller* current = nullptr;
        return current;
    }
    static crypto::NativeCallbacks callbacks() {
        return {
            .received =
                [](std::uint64_t token, std::int32_t status, const char* body, std::uint64_t length) {
                    if (answering()) crypto::received(*answering(), token, status, {body, length});
                },
            .wallet =
                [](std::uint64_t generation, const char* json, std::uint64_t length) {
                    if (answering())
                        app::crypto::wallet::walletReceived(*answering(), generation, {json, length});
                },
        };
    }

    std::size_t count(recording_kesto::Kind kind) const {
        const auto& calls = recording_kesto::calls();
        return static_cast<std::size_t>(
            std::count_if(calls.begin(), calls.end(), [&](const auto& call) { return call.kind == kind; }));
    }

    // The account refreshes sent: each asks once for the whole margin account, on either venue.
    std::size_t accountRefreshes() const {
        const auto& calls = recording_kesto::calls();
        return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [](const auto& call) {
            return call.kind == recording_kesto::Kind::cryptoRequest &&
                   (call.text2.find(R"("type":"clearinghouseState")") != std::string::npos ||
                    call.text == "/private/get_subaccount");
        }));
    }

    // The token of the last venue request sent.
    std::uint64_t lastToken() const {
        const auto& calls = recording_kesto::calls();
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->kind == recording_kesto::Kind::cryptoRequest) return it->token;
        return 0;
    }

    // Answers a request through the callback the controller registered.
    void answer(std::uint64_t token, std::int32_t status, const std::string& body) {
        recording_kesto::cryptoCallbacks().received(token, status, body.data(), body.size());
    }

    std::uint64_t sendKind(crypto::RequestKind kind, bool servesIntent = false) {
        const json::Value body = json::Object{};
        EXPECT_TRUE(
            crypto::send(c(), {.kind = kind, .path = "/info", .body = &body, .serves_intent = servesIntent}));
        return lastToken();
    }

    app::App application;
    app::StatusNotice notice;
};

} // namespace crypto_fixture
