// The read methods: the workspace laid out, and the watchlist and quotes page by page.
#include "app/agent/arguments.hpp"
#include "app/agent/reads.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/rpc_fixture.hpp"
#include "market/request_token.hpp"

#include "base/hash.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using rpc_test::RpcApp;
using testing::ElementsAre;
using workspace::DockZone;
namespace pane_actions = app::pane_actions;

std::vector<std::string> keys(const json::Value& object) {
    std::vector<std::string> out;
    if (const json::Object* members = object.asObject())
        for (const json::Member& member : members->members()) out.push_back(member.key);
    return out;
}

const json::Value& at(const json::Value& value, std::string_view key) {
    static const json::Value missing;
    const json::Value* found = value.find(key);
    return found ? *found : missing;
}

double numberOf(const json::Value& value) { return json::number(value).value_or(-1); }

class Reads : public RpcApp {
protected:
    // Registry securities up to `count`, all with a streamed quote at `quoteTime`.
    void quoted(std::size_t count, std::int64_t quoteTime) {
        for (std::size_t i = app->registry.count(); i < count; ++i) {
            const auto symbol = market::securities::OwnedSymbol::placeholder(
                "Q" + std::to_string(i), market::securities::SecurityClass::crypto,
                market::securities::SecurityGroup::americas);
            ASSERT_TRUE(app->registry.add(symbol.symbol()));
        }
        ASSERT_TRUE(app->securitySlots.ensure(app->registry.count()));
        for (std::size_t i = 0; i < count; ++i) {
            market::security_slots::SecuritySlot& slot = *app->securitySlots.at(i);
            slot.streamed = slot.live = true;
            slot.lastPrice = 100 + static_cast<double>(i);
            slot.lastTime = quoteTime;
        }
    }
    std::string revisionOf(std::string_view request) { return *at(reply(request), "revision").asString(); }
};

TEST_F(Reads, LaysTheWorkspaceOutInPoints) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    app->ui.verticalScale = 1.2;
    const json::Value answer = reply(R"({"method":"workspace"})");
    EXPECT_THAT(keys(answer), ElementsAre("ok", "venue_feed", "workspace", "groups", "dividers", "layouts",
                                          "windows", "streams", "quotes", "quotes_total",
                                          "quotes_next_offset", "quotes_revision", "gesture", "moving"));
    EXPECT_EQ(at(at(answer, "workspace"), "panes").asArray()->size(), 2u);
    // No drag or divider move is under way.
    EXPECT_TRUE(at(answer, "gesture").isNull());

    const app::render::SurfaceLayout surfaces =
        app::render::layout(*app, app->window.width, app->window.height);
    const workspace::Layout layout =
        *ws().layout({0, 0, surfaces[3].w, surfaces[3].h / 1.2}, app::workspace_draw::groupGap);
    const json::Array& groups = *at(answer, "groups").asArray();
    ASSERT_EQ(groups.size(), 2u);
    const workspace::GroupFrame& second = layout.groups[1];
    const json::Value& rect = at(groups[1], "rect");
    EXPECT_DOUBLE_EQ(numberOf(at(rect, "x")), second.frame.x);
    EXPECT_DOUBLE_EQ(numberOf(at(rect, "h")), second.frame.h * 1.2);
    const json::Value& content = at(groups[1], "content");
    EXPECT_DOUBLE_EQ(numberOf(at(content, "y")), second.frame.y * 1.2 + 1 + 26 * 1.2);
    EXPECT_DOUBLE_EQ(numberOf(at(content, "h")), second.frame.h * 1.2 - 2 - 26 * 1.2);
    EXPECT_DOUBLE_EQ(numberOf(at(content, "w")), second.frame.w - 2);
    EXPECT_EQ(json::write(at(groups[1], "panes")), "[2]");
    EXPECT_EQ(*at(groups[1], "active").asInteger(), 2);

    const json::Array& dividers = *at(answer, "dividers").asArray();
    ASSERT_EQ(dividers.size(), 1u);
    EXPECT_EQ(*at(dividers[0], "direction").asString(), "row");
    EXPECT_DOUBLE_EQ(numberOf(at(dividers[0], "span")), layout.dividers[0].span);
    EXPECT_EQ(json::write(at(answer, "quotes_next_offset")), "null");
}

TEST_F(Reads, ListsTheCandleStreamsOnceTheStreamIsOpen) {
    std::uint64_t stream = 0;
    for (const auto& call : recording_kesto::callsOf(recording_kesto::Kind::streamOpen))
        if (market::request_token::tagOf(call.token) == market::request_token::TokenTag::publicStream)
            stream = call.token;
    ASSERT_NE(stream, 0u);
    qiv_stream_received(stream, 1, nullptr, 0);
    const json::Value answer = reply(R"({"method":"workspace"})");
    EXPECT_EQ(json::write(at(answer, "venue_feed")),
              R"({"venue":"hyperliquid","network":"live","connected":true,"packets":0,"updates":0,)"
              R"("last_packet":)" +
                  std::to_string(app_test::unixNow) +
                  R"(,"fast_connected":false,"fast_packets":0,"fast_updates":0})");
    const json::Array& streams = *at(answer, "streams").asArray();
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(
        json::write(streams[0]),
        R"({"pane_symbol":"AAPL","contract":"xyz:AAPL","interval":"1D","network":"live","connected":true})");
}

TEST_F(Reads, WorkspaceNeedsTheWorkspaceAndTheLayoutsFolder) {
    app->layouts.store.reset();
    EXPECT_EQ(error(R"({"method":"workspace"})"), "LayoutStoreUnavailable");
    app->panes.workspaceLoaded = false;
    EXPECT_EQ(error(R"({"method":"workspace"})"), "WorkspaceUnavailable");
}

TEST_F(Reads, PagesTheWatchlistAndChecksItsRevision) {
    const std::size_t total = app->watchlist.items().size();
    ASSERT_GT(total, 2u);
    const std::string revision = revisionOf(R"({"method":"watchlist"})");
    const json::Value page =
        reply(R"({"method":"watchlist","offset":1,"limit":1,"expected_revision":")" + revision + R"("})");
    EXPECT_EQ(json::write(at(page, "watchlist")),
              "[\"" + std::string{app->registry.record(app->watchlist.items()[1]).key} + "\"]");
    EXPECT_EQ(*at(page, "offset").asInteger(), 1);
    EXPECT_EQ(*at(page, "next_offset").asInteger(), 2);
    const json::Value past = reply(R"({"method":"watchlist","offset":5000})");
    EXPECT_EQ(json::write(at(past, "watchlist")), "[]");
    EXPECT_EQ(*at(past, "offset").asInteger(), static_cast<std::int64_t>(total));
    EXPECT_TRUE(at(past, "next_offset").isNull());

    const std::pair<std::string, std::string_view> failures[] = {
        {R"({"method":"watchlist","expected_revision":7})", "ExpectedString"},
        {R"({"method":"watchlist","expected_revision":""})", "InvalidSnapshotRevision"},
        {R"({"method":"watchlist","expected_revision":"-7"})", "InvalidSnapshotRevision"},
        {R"({"method":"watchlist","expected_revision":"100000000000000000000"})", "InvalidSnapshotRevision"},
        // A digit more than a 64-bit revision holds.
        {R"({"method":"watchlist","expected_revision":"9)" + revision + R"("})", "InvalidSnapshotRevision"},
        {R"({"method":"watchlist","expected_revision":"0"})", "StaleWatchlistRevision"},
        // The revision is compared before the page is read.
        {R"({"method":"watchlist","expected_revision":"0","limit":0})", "StaleWatchlistRevision"},
        {R"({"method":"watchlist","limit":0})", "InvalidPagination"},
    };
    for (const auto& [request, name] : failures) EXPECT_EQ(error(request), name) << request;

    const std::uint64_t added[] = {app->registry.count() - 1};
    ASSERT_TRUE(app->watchlist.appendBatch(added, app->registry.count()));
    EXPECT_NE(revisionOf(R"({"method":"watchlist"})"), revision);
    EXPECT_EQ(error(R"({"method":"watchlist","expected_revision":")" + revision + R"("})"),
              "StaleWatchlistRevision");
}

TEST_F(Reads, AnEmptyWatchlistHashesTheEmptyStream) {
    std::vector<std::uint64_t> all(app->watchlist.items());
    ASSERT_TRUE(app->watchlist.removeBatch(all, app->registry.count()));
    EXPECT_EQ(call(R"({"method":"watchlist"})"),
              R"({"ok":true,"watchlist":[],"offset":0,"total":0,"next_offset":null,"revision":")" +
                  std::to_string(base::wyhash("", 0)) + R"("})");
}

TEST_F(Reads, PagesTheQuoteMembers) {
    quoted(450, app_test::unixNow);
    const std::pair<int, std::string> pages[] = {{0, "200"}, {200, "400"}, {400, "null"}};
    for (const auto& [offset, next] : pages) {
        const json::Value page = reply(R"({"method":"quotes","offset":)" + std::to_string(offset) + "}");
        EXPECT_EQ(json::write(at(page, "next_offset")), next) << offset;
        EXPECT_EQ(*at(page, "total").asInteger(), 450);
    }
    const json::Value last = reply(R"({"method":"quotes","offset":449})");
    const json::Value& row = at(last, "quotes").asArray()->at(0);
    EXPECT_THAT(keys(row),
                ElementsAre("contract", "network", "fresh", "symbol", "price", "previous_close",
                            "reference_timestamp", "change_period", "source", "timestamp", "spark_closes"));
    EXPECT_EQ(*at(row, "symbol").asString(), "Q449");
    EXPECT_TRUE(at(row, "contract").isNull());
    EXPECT_EQ(*at(row, "price").asInteger(), 549);

    // Prices do not enter the revision; membership does.
    const std::string revision = revisionOf(R"({"method":"quotes"})");
    app->securitySlots.at(3)->lastPrice = 1.5;
    EXPECT_EQ(revisionOf(R"({"method":"quotes"})"), revision);
    app->securitySlots.at(3)->streamed = false;
    EXPECT_EQ(error(R"({"method":"quotes","expected_revision":")" + revision + R"("})"),
              "StaleRegistryRevision");
    const json::Value workspace = reply(R"({"method":"workspace"})");
    EXPECT_EQ(at(workspace, "quotes").asArray()->size(), 200u);
    EXPECT_EQ(*at(workspace, "quotes_total").asInteger(), 449);
    EXPECT_EQ(*at(workspace, "quotes_next_offset").asInteger(), 200);
}

TEST_F(Reads, AQuoteIsFreshForFifteenSecondsOfAConnectedStream) {
    app->indicators.publicStreamActive = app->indicators.mainStreamOpen = true;
    app->session.offline = false;
    const std::pair<std::int64_t, bool> ages[] = {
        {10, true}, {15, true}, {16, false}, {-5, true}, {-6, false}};
    for (const auto& [age, fresh] : ages) {
        quoted(1, app_test::unixNow - age);
        EXPECT_EQ(app::rpc::quoteFresh(*app, *app->securitySlots.at(0)), fresh) << age;
    }
    quoted(1, app_test::unixNow);
    app->session.offline = true;
    EXPECT_FALSE(app::rpc::quoteFresh(*app, *app->securitySlots.at(0)));
    app->session.offline = false;
    app->indicators.mainStreamOpen = false;
    EXPECT_FALSE(app::rpc::quoteFresh(*app, *app->securitySlots.at(0)));
}

TEST(RpcRevisionText, AcceptsOneToTwentyDigits) {
    const std::pair<std::string_view, std::optional<std::uint64_t>> cases[] = {
        {"007", 7},
        {"18446744073709551615", 18446744073709551615u},
        {"18446744073709551616", std::nullopt},
        {"000000000000000000001", std::nullopt},
        {"", std::nullopt},
        {"+1", std::nullopt},
        {"1 ", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(app::rpc::decimalText(text), value) << text;
}

} // namespace
