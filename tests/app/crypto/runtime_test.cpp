#include "app/app_fixture.hpp"
#include "app/crypto/crypto.hpp"
#include "app/lifecycle.hpp"

namespace {

namespace crypto = app::crypto::crypto;
using app_test::AppTest;
using recording_kesto::Kind;

TEST_F(AppTest, CryptoControllerStartsTicksAndStopsWithTheCore) {
    ASSERT_TRUE(start());
    crypto::Controller& c = crypto::controller();
    EXPECT_TRUE(c.running);
    EXPECT_TRUE(app->globals.crypto_state_absent);
    const auto requests = recording_kesto::callsOf(Kind::cryptoRequest);
    const bool marketsAsked =
        std::any_of(requests.begin(), requests.end(), [](const recording_kesto::Call& call) {
            return call.text == "/info" && call.text2 == R"({"type":"perpDexs"})";
        });
    EXPECT_TRUE(marketsAsked);

    c.cancel_targets[{.pane = 0, .row = 1}] = {};
    c.cancel_targets[{.pane = 999999, .row = 2}] = {};
    app::lifecycle::tick(*app);
    EXPECT_EQ(c.cancel_targets.size(), 1u);
    EXPECT_TRUE(c.cancel_targets.contains({.pane = 0, .row = 1}));

    recording_kesto::reset();
    app::lifecycle::shutdown(*app);
    EXPECT_EQ(recording_kesto::callsOf(Kind::cryptoDisconnect).size(), 1u);
    EXPECT_EQ(recording_kesto::callsOf(Kind::cryptoStateWrite).size(), 1u);
    EXPECT_FALSE(c.running);
}

} // namespace
