// The agent's portfolio read: which panes it accepts and that it answers with the snapshot.
#include "app/crypto/crypto_ui.hpp"

#include "app/rpc_fixture.hpp"

#include <gmock/gmock.h>

namespace {

namespace crypto_ui = app::crypto::crypto_ui;

class Portfolio : public rpc_test::RpcApp {
protected:
    void SetUp() override {
        RpcApp::SetUp();
        crypto_ui::state() = crypto_ui::State{};
    }
    void TearDown() override {
        crypto_ui::state() = crypto_ui::State{};
        RpcApp::TearDown();
    }
};

TEST_F(Portfolio, AnswersWithTheSnapshotWithoutMarketsForPortfolioPanes) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pages;
    crypto_ui::state().links.snapshot = [&](std::uint64_t offset,
                                            std::uint64_t limit) -> base::Result<std::string> {
        pages.emplace_back(offset, limit);
        return std::string{R"({"ok":true,"markets":[]})"};
    };
    EXPECT_EQ(call(R"({"method":"portfolio"})"), R"({"ok":true,"markets":[]})");
    EXPECT_EQ(call(R"({"method":"portfolio","pane_id":1})"), R"({"ok":false,"error":"PortfolioNotVisible"})");
    EXPECT_EQ(call(R"({"method":"portfolio","pane_id":99})"), R"({"ok":false,"error":"UnknownPane"})");
    EXPECT_THAT(pages, testing::ElementsAre(std::pair<std::uint64_t, std::uint64_t>{0, 0}));

    ASSERT_EQ(call(R"({"method":"command","command":"PORT"})").substr(0, 10), R"({"ok":true)");
    const auto focused = app::pane_actions::current(*app)->focusedId();
    ASSERT_TRUE(focused);
    EXPECT_EQ(call(R"({"method":"portfolio","pane_id":)" + std::to_string(*focused) + "}"),
              R"({"ok":true,"markets":[]})");
}

} // namespace
