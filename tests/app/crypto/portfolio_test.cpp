// The agent's portfolio read: which panes it accepts and that it answers with the snapshot.
#include "app/crypto/panes/panes_draw.hpp"

#include "app/commands/commands.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/input/pointer.hpp"
#include "app/rpc_fixture.hpp"
#include "workspace/workspace_controller.hpp"

#include <algorithm>

#include <gmock/gmock.h>

namespace {

namespace crypto_ui = app::crypto::crypto_ui;

using Portfolio = rpc_test::RpcApp;

TEST_F(Portfolio, AnswersWithTheSnapshotWithoutMarketsForPortfolioPanes) {
    const std::string snapshot = call(R"({"method":"portfolio"})");
    EXPECT_THAT(snapshot, testing::StartsWith(R"({"ok":true,)"));
    EXPECT_THAT(snapshot, testing::HasSubstr(R"("markets":[])"));
    EXPECT_EQ(call(R"({"method":"portfolio","pane_id":1})"), R"({"ok":false,"error":"PortfolioNotVisible"})");
    EXPECT_EQ(call(R"({"method":"portfolio","pane_id":99})"), R"({"ok":false,"error":"UnknownPane"})");

    ASSERT_EQ(call(R"({"method":"command","command":"PORT"})").substr(0, 10), R"({"ok":true)");
    const auto focused = app::pane_actions::current(*app)->focusedId();
    ASSERT_TRUE(focused);
    EXPECT_EQ(call(R"({"method":"portfolio","pane_id":)" + std::to_string(*focused) + "}"), snapshot);
}

} // namespace

namespace {

class CryptoWheel : public app_test::RunningApp {};

TEST_F(CryptoWheel, AWheelScrollsTheTradeColumnWithinItsContent) {
    app->cryptoUi = {};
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
