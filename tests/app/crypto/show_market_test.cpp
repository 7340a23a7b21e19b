// The agent's show_market: its checks in order, and the pane it opens once and then focuses again.
#include "app/rpc_fixture.hpp"

#include <gmock/gmock.h>

#include <string>

namespace {

using ShowMarket = rpc_test::RpcApp;

TEST_F(ShowMarket, RefusesRequestsInTheOrderOfItsChecks) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"method":"show_market","network":"live","contract":"BTC","pane":"chart","extra":1})",
         "UnexpectedArgument"},
        {R"({"method":"show_market","network":"testnet","contract":"BTC","pane":"chart"})",
         "PublicNetworkChanged"},
        {R"({"method":"show_market","network":"live","contract":"NOPE","pane":"chart"})",
         "UnknownVenueContract"},
        {R"({"method":"show_market","network":"live","contract":"BTC","pane":"portfolio"})",
         "InvalidResearchPane"},
        {R"({"method":"show_market","network":"live","contract":"BTC","pane":"chart","interval":"2H"})",
         "InvalidTimeframe"},
        {R"({"method":"show_market","network":"live","contract":"BTC","pane":"chart","range_index":9})",
         "InvalidResearchPaneArguments"},
        {R"({"method":"show_market","network":"live","contract":"BTC","pane":"book","interval":"1H"})",
         "InvalidResearchPaneArguments"},
    };
    for (const auto& [request, error] : cases)
        EXPECT_EQ(call(request), R"({"ok":false,"error":")" + std::string{error} + R"("})") << request;
}

TEST_F(ShowMarket, OpensAnAgentPaneOnceAndFocusesItAgain) {
    const std::string request =
        R"({"method":"show_market","network":"live","contract":"BTC","pane":"chart","interval":"4H"})";
    const std::size_t before = ws().panes().size();
    const std::string first = call(request);
    ASSERT_THAT(first, testing::StartsWith(R"({"ok":true,"pane_id":)"));
    EXPECT_THAT(first,
                testing::HasSubstr(R"("contract":"BTC","network":"live","pane":"chart","interval":"4H")"));
    ASSERT_EQ(ws().panes().size(), before + 1);
    // A copy: the panes opened below may move the workspace's records.
    const workspace::Pane added = ws().panes().back();
    EXPECT_EQ(added.title, "Agent \u00B7 BTC \u00B7 4H");
    EXPECT_EQ(ws().focusedId(), added.id);

    ASSERT_EQ(call(R"({"method":"command","command":"WL"})").substr(0, 10), R"({"ok":true)");
    const std::size_t opened = ws().panes().size();
    EXPECT_EQ(call(request), first);
    EXPECT_EQ(ws().panes().size(), opened);
    EXPECT_EQ(ws().focusedId(), added.id);
}

} // namespace
