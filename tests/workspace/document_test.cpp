#include "workspace/workspace.hpp"

#include "workspace/support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using base::Error;
using workspace::DockZone;
using workspace::PaneKind;
using workspace::Workspace;
using workspace_test::FailsWith;
using workspace_test::shape;

constexpr std::string_view head = R"("version":1,"focused":2,"next_pane_id":3,"root":0)";
constexpr std::string_view split = R"({"kind":"split","direction":"row","ratio":0.5,"first":1,"second":2})";
constexpr std::string_view group1 = R"({"kind":"tabs","panes":[1],"active":0})";
constexpr std::string_view group2 = R"({"kind":"tabs","panes":[2],"active":0})";
constexpr std::string_view pane1 = R"({"id":1,"kind":"chart","symbol":"BTCUSD"})";
constexpr std::string_view pane2 = R"({"id":2,"kind":"watchlist"})";

std::string document(std::string_view top, std::string_view nodes, std::string_view panes) {
    return "{" + std::string{top} + R"(,"nodes":[)" + std::string{nodes} + R"(],"panes":[)" +
           std::string{panes} + "]}";
}

std::string nodes(std::string_view a, std::string_view b, std::string_view c) {
    return std::string{a} + "," + std::string{b} + "," + std::string{c};
}

std::string panes(std::string_view a, std::string_view b) { return std::string{a} + "," + std::string{b}; }

// A document whose tree is a chain of `levels` nested splits' groups: the deepest group lies at
// that depth.
std::string chain(std::size_t levels) {
    std::string nodeList;
    std::string paneList;
    for (std::size_t k = 0; k + 1 < levels; ++k) {
        const std::size_t at = 2 * k;
        nodeList += R"({"kind":"split","direction":"row","ratio":0.5,"first":)" + std::to_string(at + 2) +
                    R"(,"second":)" + std::to_string(at + 1) + "},";
        nodeList += R"({"kind":"tabs","panes":[)" + std::to_string(k + 1) + R"(],"active":0},)";
    }
    nodeList += R"({"kind":"tabs","panes":[)" + std::to_string(levels) + R"(],"active":0})";
    for (std::size_t id = 1; id <= levels; ++id) {
        if (id > 1) paneList += ",";
        paneList += R"({"id":)" + std::to_string(id) + R"(,"kind":"chart"})";
    }
    return document(R"("version":1,"root":0,"next_pane_id":)" + std::to_string(levels + 1), nodeList,
                    paneList);
}

TEST(WorkspaceDocument, ReadsAValidDocument) {
    const Workspace ws =
        Workspace::fromJson(document(head, nodes(split, group1, group2), panes(pane1, pane2))).value();
    EXPECT_EQ(shape(ws), "row([1*], [2*])");
    EXPECT_EQ(ws.focusedId(), 2u);
    EXPECT_EQ(ws.pane(1)->symbol, "BTCUSD");
    EXPECT_EQ(ws.pane(1)->interval, workspace::Timeframe::d1);
    EXPECT_EQ(ws.pane(2)->frame, workspace::Frame{});
    EXPECT_FALSE(ws.theme());
}

TEST(WorkspaceDocument, RefusesHostileDocuments) {
    const std::string valid = document(head, nodes(split, group1, group2), panes(pane1, pane2));
    auto withPane1 = [](std::string_view pane) {
        return document(head, nodes(split, group1, group2), panes(pane, pane2));
    };
    auto withNodes = [](std::string_view a, std::string_view b, std::string_view c) {
        return document(head, nodes(a, b, c), panes(pane1, pane2));
    };
    auto withHead = [](std::string_view top) {
        return document(top, nodes(split, group1, group2), panes(pane1, pane2));
    };
    const std::string longName =
        R"("version":1,"next_pane_id":3,"root":0,"name":")" + std::string(96, 'n') + "\"";

    const std::pair<std::string, Error> cases[] = {
        {"", Error::UnexpectedEndOfInput},
        {"{\"version\":1,", Error::UnexpectedEndOfInput},
        {"[1]", Error::UnexpectedToken},
        {R"({"version":1,"dock":{"root":{}}})", Error::UnsupportedLayout},
        {R"({"panes":[]})", Error::MissingField},
        {R"({"version":2,"panes":[]})", Error::UnsupportedVersion},
        {R"({"version":"1","panes":[]})", Error::UnsupportedVersion},
        {R"({"version":1,"version":1})", Error::DuplicateField},
        {withHead(std::string{head} + R"(,"colour":"teal")"), Error::UnknownField},
        {withHead(std::string{head} + R"(,"theme":"sepia")"), Error::InvalidEnumTag},
        {withHead(std::string{head} + R"(,"preset":"nine")"), Error::InvalidEnumTag},
        {withHead(longName), Error::InvalidName},
        {withHead(R"("version":1,"focused":9,"next_pane_id":3,"root":0)"), Error::UnknownPane},
        {withHead(R"("version":1,"next_pane_id":2,"root":0)"), Error::InvalidPaneId},
        {withHead(R"("version":1,"next_pane_id":130002,"root":0)"), Error::InvalidPaneId},
        // Panes.
        {withPane1(R"({"kind":"chart"})"), Error::MissingField},
        {withPane1(R"({"id":1,"kind":"laser"})"), Error::InvalidEnumTag},
        {withPane1(R"({"id":1,"kind":"chart","zoom":2})"), Error::UnknownField},
        {withPane1(R"({"id":1,"kind":"chart","id":1})"), Error::DuplicateField},
        {withPane1(R"({"id":-1,"kind":"chart"})"), Error::Overflow},
        {withPane1(R"({"id":"1","kind":"chart"})"), Error::UnexpectedToken},
        {document(head, nodes(split, group1, group2), panes(pane1, R"({"id":1,"kind":"news"})")),
         Error::DuplicatePaneId},
        {document(R"("version":1,"next_pane_id":130002,"root":0)",
                  nodes(split, group1, R"({"kind":"tabs","panes":[130001],"active":0})"),
                  panes(pane1, R"({"id":130001,"kind":"news"})")),
         Error::InvalidPaneId},
        {withPane1(R"({"id":1,"kind":"chart","symbol":")" + std::string(96, 'S') + "\"}"),
         Error::InvalidSymbol},
        {withPane1(R"({"id":1,"kind":"chart","symbol":" BTC"})"), Error::InvalidSymbol},
        {withPane1(R"({"id":1,"kind":"chart","symbol":"BT\u0007C"})"), Error::InvalidSymbol},
        {withPane1(R"({"id":1,"kind":"chart","title":")" + std::string(192, 't') + "\"}"),
         Error::InvalidQuery},
        {withPane1(R"({"id":1,"kind":"chart","query":"a\nb"})"), Error::InvalidQuery},
        {withPane1(R"({"id":1,"kind":"chart","interval":"m2"})"), Error::InvalidEnumTag},
        {withPane1(R"({"id":1,"kind":"chart","range":9})"), Error::InvalidRange},
        {withPane1(R"({"id":1,"kind":"chart","link":"pink"})"), Error::InvalidEnumTag},
        {withPane1(R"({"id":1,"kind":"chart","frame":{"x":0,"y":0,"width":319,"height":600}})"),
         Error::InvalidFrame},
        {withPane1(R"({"id":1,"kind":"chart","frame":{"x":100001,"y":0,"width":800,"height":600}})"),
         Error::InvalidFrame},
        {withPane1(R"({"id":1,"kind":"chart","frame":{"x":0,"y":0,"width":800}})"), Error::MissingField},
        {withPane1(R"({"id":1,"kind":"chart","frame":{"x":0,"y":0,"w":800,"h":600}})"), Error::UnknownField},
        {withPane1(R"({"id":1,"kind":"chart","chart":[1]})"), Error::InvalidPanePreferences},
        {withPane1(R"({"id":1,"kind":"chart","portfolio":"summary"})"), Error::InvalidPanePreferences},
        // The tree.
        {document(R"("version":1,"next_pane_id":3)", "", panes(pane1, pane2)), Error::InvalidTree},
        {withHead(R"("version":1,"next_pane_id":3,"root":5)"), Error::InvalidTree},
        {withNodes(R"({"kind":"split","direction":"row","ratio":0.5,"first":1,"second":7})", group1, group2),
         Error::InvalidTree},
        {withNodes(R"({"kind":"split","direction":"row","ratio":0.5,"first":0,"second":1})", group1, group2),
         Error::InvalidTree},
        {withNodes(R"({"kind":"split","direction":"row","ratio":0.5,"first":1,"second":1})", group1, group2),
         Error::InvalidTree},
        {document(head, nodes(split, group1, group2) + "," + std::string{group2}, panes(pane1, pane2)),
         Error::InvalidTree},
        {withNodes(split, R"({"kind":"tabs","panes":[],"active":0})", group2), Error::InvalidTree},
        {withNodes(split, R"({"kind":"tabs","panes":[1],"active":1})", group2), Error::InvalidTree},
        {withNodes(split, R"({"kind":"tabs","panes":[1,2],"active":0})", group2), Error::InvalidTree},
        {withNodes(split, R"({"kind":"tabs","panes":[1,1],"active":0})", group2), Error::InvalidTree},
        {withNodes(split, R"({"kind":"tabs","panes":[1,9],"active":0})", group2), Error::UnknownPane},
        {document(head, nodes(split, group1, group2),
                  panes(pane1, R"({"id":2,"kind":"news","floating":true})")),
         Error::InvalidTree},
        {document(R"("version":1,"next_pane_id":4,"root":0)", nodes(split, group1, group2),
                  panes(pane1, std::string{pane2} + R"(,{"id":3,"kind":"news"})")),
         Error::InvalidTree},
        {withNodes(R"({"kind":"split","direction":"row","ratio":0.95,"first":1,"second":2})", group1, group2),
         Error::InvalidRatio},
        {withNodes(R"({"kind":"split","direction":"row","ratio":0.05,"first":1,"second":2})", group1, group2),
         Error::InvalidRatio},
        {withNodes(R"({"kind":"split","direction":"diagonal","ratio":0.5,"first":1,"second":2})", group1,
                   group2),
         Error::InvalidEnumTag},
        {withNodes(R"({"kind":"grid","first":1,"second":2})", group1, group2), Error::InvalidEnumTag},
        {withNodes(R"({"kind":"split","direction":"row","ratio":0.5,"first":1})", group1, group2),
         Error::InvalidTree},
        {withNodes(split, R"({"kind":"tabs","panes":[1],"active":0,"ratio":0.5})", group2),
         Error::InvalidTree},
        {withNodes(split, R"({"kind":"tabs","panes":[1],"active":0,"span":2})", group2), Error::UnknownField},
        {chain(workspace::maxTreeDepth + 1), Error::NestingTooDeep},
        // Bounds of the text itself.
        {withPane1(R"({"id":1,"kind":"chart","chart":)" + std::string(200, '[') + std::string(200, ']') +
                   "}"),
         Error::NestingTooDeep},
        {withPane1(R"({"id":1,"kind":"chart","chart":{"pad":")" +
                   std::string(workspace::maxDocumentBytes, ' ') + "\"}}"),
         Error::FileTooLarge},
    };
    ASSERT_TRUE(Workspace::fromJson(valid)) << valid;
    for (const auto& [text, error] : cases)
        EXPECT_THAT(Workspace::fromJson(text), FailsWith(error)) << text.substr(0, 300);
}

TEST(WorkspaceDocument, AcceptsTheDeepestTreeAndAnEmptyOne) {
    EXPECT_TRUE(Workspace::fromJson(chain(workspace::maxTreeDepth)));
    const Workspace empty =
        Workspace::fromJson(
            R"({"version":1,"panes":[{"id":4,"kind":"help","floating":true}],"next_pane_id":5})")
            .value();
    EXPECT_EQ(shape(empty), "-");
    EXPECT_EQ(Workspace::fromJson(R"({"version":1})").value().panes().size(), 0u);
}

TEST(WorkspaceDocument, RoundTripsWhatWasBuiltByHand) {
    Workspace ws{"Trading desk"};
    ASSERT_TRUE(ws.add(PaneKind::chart, "BTCUSD", DockZone::center));
    ASSERT_TRUE(ws.add(PaneKind::book, "BTCUSD", DockZone::right));
    ASSERT_TRUE(ws.add(PaneKind::tape, "ETHUSD", DockZone::center));
    ASSERT_TRUE(ws.add(PaneKind::portfolio, "", DockZone::bottom));
    ASSERT_TRUE(ws.add(PaneKind::news, "SOLUSD", DockZone::left, workspace::PaneId{1}));
    ASSERT_TRUE(ws.popOut(4));
    ASSERT_TRUE(ws.setFrame(4, {-1200.5, 80.25, 640, 480}));
    ASSERT_TRUE(ws.setRatio(0, 0.3));
    ASSERT_TRUE(ws.setLink(1, workspace::LinkGroup::purple));
    ws.setTheme(workspace::Theme::light);
    ws.setSidebarSide(workspace::SidebarSide::right);
    workspace::Pane& chart = *ws.pane(1);
    ASSERT_TRUE(chart.setTitle("Main \u00B7 BTC"));
    ASSERT_TRUE(chart.setQuery("funding"));
    chart.interval = workspace::Timeframe::h4;
    chart.range = 8;
    chart.scroll = 1234;
    // The later features' records, with what a generic reader must not disturb: member order, a
    // key given twice, an integer beyond 64 bits and a float that needs all its digits.
    chart.chart = json::parse(R"({"studies":null,"z":1,"a":[true,{"b":"c"}],"z":2})").value();
    chart.market = json::parse(R"({"depth":40,"big":123456789012345678901234567890,"rate":0.1})").value();
    ws.pane(4)->portfolio =
        json::parse(R"({"view":"positions","vertical_offset":1.0000000000000002})").value();

    const std::string text = ws.toJson().value();
    const Workspace back = Workspace::fromJson(text).value();
    EXPECT_EQ(back.toJson().value(), text);
    EXPECT_EQ(back.toJson(json::Layout::indented).value(), ws.toJson(json::Layout::indented).value());
    EXPECT_EQ(shape(back), shape(ws));
    EXPECT_EQ(*back.pane(1)->chart, *chart.chart);
    EXPECT_THAT(text, ::testing::HasSubstr(R"("big":123456789012345678901234567890)"));
    EXPECT_THAT(text, ::testing::HasSubstr(R"("z":1,"a":[true,{"b":"c"}],"z":2)"));
    EXPECT_EQ(back.theme(), workspace::Theme::light);
    EXPECT_EQ(back.pane(4)->frame, (workspace::Frame{-1200.5, 80.25, 640, 480}));

    const std::vector<std::string> symbols = {"AAA"};
    Workspace preset = back;
    ASSERT_TRUE(preset.applyPreset(workspace::Preset::six, symbols));
    EXPECT_EQ(Workspace::fromJson(preset.toJson().value()).value().toJson().value(), preset.toJson().value());
    EXPECT_THAT(preset.toJson().value(), ::testing::HasSubstr(R"("preset":"six")"));
}

TEST(WorkspaceDocument, RefusesToWriteWhatCouldNotBeReadBack) {
    Workspace ws{"Desk"};
    ASSERT_TRUE(ws.add(PaneKind::chart, "BTCUSD", DockZone::center));
    json::Object big;
    big.add("pad", std::string(workspace::maxDocumentBytes, 'x'));
    ws.pane(1)->chart = json::Value{std::move(big)};
    EXPECT_THAT(ws.toJson(), FailsWith(Error::FileTooLarge));
}

} // namespace
