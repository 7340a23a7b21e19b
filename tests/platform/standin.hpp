// The loopback stand-in of the outside services (tests/standin), started by a transport test:
// the environment then points the native layer's proxy and trusted roots at it, and the test
// reads back what the stand-in received.
#pragma once

#include "platform/transport_core.hpp"
#include "json/value.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace transport_test {

using namespace std::chrono_literals;

class Standin {
public:
    // Starts the stand-in with the route sets (tests/standin/routes), once per test program, and
    // sets https_proxy and SSL_CERT_FILE before any transport reads them. Null when it does not
    // come up: a test fails then, and skips only where Node.js is not installed at all.
    static Standin* Start(const std::vector<std::string>& routeSets = {"transport"});
    static bool NodeInstalled();

    int directPort() const { return directPort_; }
    // GET /records of the control port.
    json::Value records() const;
    // Forgets every record.
    void reset() const;

    // The records of one kind ("requests", "websockets", "connects", "tls") whose "host" (or
    // "target") field is `host`; every one when `host` is empty.
    std::vector<json::Value> recordsOf(std::string_view kind, std::string_view host = {}) const;

private:
    int proxyPort_ = 0;
    int directPort_ = 0;
    int controlPort_ = 0;
    std::string caFile_;
};

// Runs the event loop until `condition` holds; false when `limit` passed first.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 15s);

// A test against the stand-in: it starts (or is skipped without Node), and every test begins
// with no records, answers or events.
class TransportTest : public ::testing::Test {
protected:
    void SetUp() override;

    // The answer of kesto_request for `token`, once it came; fails the test when it did not.
    Received answerOf(std::uint64_t token);
    // The stream events of `token`, in order.
    std::vector<StreamEvent> eventsOf(std::uint64_t token) const;

    Standin* standin_ = nullptr;
};

// Members of a record, or empty / 0 / false when absent.
std::string Text(const json::Value& record, std::string_view key);
std::int64_t Number(const json::Value& record, std::string_view key);
bool Flag(const json::Value& record, std::string_view key);

} // namespace transport_test
