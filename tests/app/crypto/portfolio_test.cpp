// The agent's portfolio read: which panes it accepts and that it answers with the snapshot.
#include "app/crypto/crypto_ui.hpp"

#include "app/commands.hpp"
#include "app/pointer.hpp"
#include "app/rpc_fixture.hpp"
#include "app/workspace_draw.hpp"
#include "workspace/workspace_controller.hpp"

#include <algorithm>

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

namespace {

class CryptoWheel : public app_test::RunningApp {};

TEST_F(CryptoWheel, AWheelScrollsTheTradeColumnWithinItsContent) {
    crypto_ui::state() = crypto_ui::State{};
    ASSERT_TRUE(app::commands::execute(*app, "PORT"));
    const auto layout = app::workspace_draw::workspaceLayout(*app, {0, 0, 1000, 500});
    ASSERT_TRUE(layout);
    const ui::PaneId id = *ws().focusedId();
    const auto group = std::ranges::find_if(layout->groups, [&](const auto& g) { return g.active == id; });
    ASSERT_NE(group, layout->groups.end());
    const ui::Rect body = workspace::workspace_controller::contentRect(*group);
    app->window = {1000, 500};
    const auto wheel = [&](double dy) {
        app::pointer::route(*app, ui::surface::workspace, 3, body.x + body.w / 2, body.y + body.h / 2, 0, dy);
        return ws().pane(id)->scroll;
    };
    EXPECT_EQ(wheel(-100), 100u);
    // The content is 910 points: the offset stops where its end meets the pane's bottom.
    const std::uint64_t end = wheel(-5000);
    EXPECT_GT(end, 100u);
    EXPECT_LT(end, static_cast<std::uint64_t>(crypto_ui::minTradeContent));
    EXPECT_EQ(wheel(-50), end);
    EXPECT_EQ(wheel(9000), 0u);
}

} // namespace
