#include "workspace/pane_chrome.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_controller.hpp"

#include "support/recording_kesto.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using workspace::PaneKind;
namespace chrome = workspace::pane_chrome;
namespace controller = workspace::workspace_controller;

class PaneChromeTest : public ::testing::Test {
protected:
    void SetUp() override { recording_kesto::reset(); }
};

// The recording metrics: 0.55 x size per character in the interface font.
TEST_F(PaneChromeTest, FitsTitlesBySizeThenByCutting) {
    struct Case {
        std::string title;
        double width, largest;
        std::string text;
        double size;
    };
    const Case cases[] = {
        {"ABCD", 22, 10, "ABCD", 10},
        {"ABCDEFGHIJ", 30, 12, "ABCDE\u2026", 9},
        {"ABCD EFGHIJKL", 30, 12, "ABCD\u2026", 9},
        {"\u00C4\u00D6\u00DC\u00C4\u00D6\u00DC\u00C4\u00D6\u00DC\u00C4", 30, 12,
         "\u00C4\u00D6\u00DC\u00C4\u00D6\u2026", 9},
        {"ABCDEFGHIJ", 30, 8, "ABCDE\u2026", 8},
        {"ABCDEFGHIJ", 5, 12, "\u2026", 9},
        {"ABCDEFGHIJ", 4, 12, "", 9},
        {"", 100, 12, "", 12},
        {"ABCD", 0, 12, "", 12},
    };
    for (const Case& c : cases) {
        const chrome::FittedTitle fitted = chrome::fittedTitle(c.title, c.width, c.largest);
        EXPECT_EQ(fitted.text, c.text) << c.title << " in " << c.width;
        EXPECT_EQ(fitted.size, c.size) << c.title << " in " << c.width;
    }

    // Between the largest and the smallest size the title shrinks just enough.
    const chrome::FittedTitle shrunk = chrome::fittedTitle("ABCD", 20, 10);
    EXPECT_EQ(shrunk.text, "ABCD");
    EXPECT_GT(shrunk.size, 9);
    EXPECT_LT(shrunk.size, 10);
    EXPECT_LE(recording_kesto::textWidth("ABCD", false, shrunk.size), 20 + 1e-9);

    EXPECT_EQ(chrome::fittedTitle(std::string(300, 'a'), 1e6, 12).text.size(), chrome::maxFittedBytes);
}

TEST_F(PaneChromeTest, EditsTheTabRenameOfItsPaneOnly) {
    chrome::RenameState rename;
    EXPECT_FALSE(rename.input(7, "x"));
    rename.begin(4, 7, "Chart");
    EXPECT_TRUE(rename.belongsTo(4, 7));
    EXPECT_FALSE(rename.belongsTo(5, 7));
    EXPECT_FALSE(rename.input(8, "Other"));
    EXPECT_FALSE(rename.input(7, "Chart"));
    EXPECT_TRUE(rename.input(7, "Charts"));
    EXPECT_EQ(rename.text, "Charts");

    const std::string tooLong(96, 'x');
    EXPECT_TRUE(rename.input(7, tooLong));
    EXPECT_TRUE(rename.invalid);
    EXPECT_EQ(rename.text.size(), chrome::maxRenameBytes);
    EXPECT_FALSE(rename.input(7, tooLong));
    EXPECT_TRUE(rename.input(7, std::string(95, 'x')));
    EXPECT_FALSE(rename.invalid);
    EXPECT_TRUE(rename.input(7, "\xC3"));
    EXPECT_TRUE(rename.invalid);
    EXPECT_TRUE(rename.input(7, std::string_view{"a\0b", 3}));
    EXPECT_TRUE(rename.invalid);

    rename.clear();
    EXPECT_FALSE(rename.active());
    EXPECT_FALSE(rename.input(7, "x"));
}

TEST_F(PaneChromeTest, NamesPanesByKindStateAndSymbol) {
    struct Case {
        workspace::Pane pane;
        const char* code;
        const char* title;
    };
    auto pane = [](PaneKind kind, std::string symbol) {
        workspace::Pane p{.id = 1, .kind = kind};
        p.symbol = std::move(symbol);
        return p;
    };
    auto portfolio = [&pane](const char* view) {
        workspace::Pane p = pane(PaneKind::portfolio, "");
        p.portfolio = json::parse(std::string{R"({"view":")"} + view + "\"}").value();
        return p;
    };
    workspace::Pane hourly = pane(PaneKind::chart, "");
    hourly.interval = workspace::Timeframe::h4;
    workspace::Pane named = pane(PaneKind::news, "BTCUSD");
    named.title = "Morning news";
    const Case cases[] = {
        {pane(PaneKind::chart, "BTCUSD"), "GP", "BTCUSD \u00B7 Chart \u00B7 1D"},
        {hourly, "GP", "Chart \u00B7 4H"},
        {pane(PaneKind::book, "ETHUSD"), "OB", "ETHUSD \u00B7 Order Book"},
        {pane(PaneKind::watchlist, "ETHUSD"), "WL", "Watchlist"},
        {pane(PaneKind::funding, ""), "FUNDING", "Funding & OI"},
        {named, "N", "Morning news"},
        {portfolio("positions"), "POS", "Portfolio \u00B7 Positions"},
        {portfolio("summary"), "PORT", "Portfolio"},
        {portfolio("unheard"), "PORT", "Portfolio"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(controller::code(c.pane), c.code) << c.title;
        EXPECT_EQ(controller::title(c.pane), c.title);
    }
    for (std::size_t kind = 0; kind < workspace::paneKindCount; ++kind) {
        const workspace::KindInfo& info = workspace::kindInfo(static_cast<PaneKind>(kind));
        EXPECT_FALSE(info.label.empty()) << kind;
        EXPECT_GE(info.code.size(), 1u) << kind;
        EXPECT_LE(info.code.size(), 7u) << kind;
    }
}

// A group too narrow for its chrome drops the "+" button, then every tab but the active one, then
// the options button, and a narrow tab its close button and then its code; nothing overlaps.
TEST_F(PaneChromeTest, NarrowGroupsDropChromeRatherThanOverlapIt) {
    workspace::Workspace ws;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ws.add(PaneKind::chart, "AAPL", workspace::DockZone::center));
    struct Case {
        double width;
        bool add, options;
        std::size_t tabs;
        bool close, code;
    };
    const Case cases[] = {
        {600, true, true, 3, true, true},   {150, true, true, 1, true, true},
        {80, false, true, 1, true, true},   {60, false, false, 1, true, true},
        {40, false, false, 1, false, true}, {30, false, false, 1, false, false},
    };
    for (const Case& c : cases) {
        const workspace::GroupFrame group{.frame = {0, 0, c.width, 300}, .panes = {1, 2, 3}, .active = 2};
        const chrome::HeaderLayout header = chrome::headerLayout(group, ws);
        EXPECT_EQ(header.add.w > 0, c.add) << c.width;
        EXPECT_EQ(header.options.w > 0, c.options) << c.width;
        ASSERT_EQ(header.tabs.size(), c.tabs) << c.width;
        const chrome::TabSlot& last = header.tabs.back();
        if (c.tabs == 1) {
            EXPECT_EQ(last.pane, 2u) << c.width;
        }
        EXPECT_EQ(last.close.w > 0, c.close) << c.width;
        EXPECT_EQ(last.showsCode, c.code) << c.width;
        const double buttons = header.add.w > 0       ? header.add.x
                               : header.options.w > 0 ? header.options.x
                                                      : header.strip.x + header.strip.w;
        EXPECT_LE(last.rect.x + last.rect.w, buttons) << c.width;
        EXPECT_LE(header.strip.x + header.strip.w, c.width) << c.width;
        // Hidden tabs leave a mark with their count after the active tab, while it fits.
        if (c.width == 600) {
            EXPECT_EQ(header.hidden.w, 0);
        }
        if (c.width == 150) {
            EXPECT_GT(header.hidden.w, 0);
        }
        if (header.hidden.w > 0) {
            EXPECT_EQ(header.hiddenCount, 2u) << c.width;
            EXPECT_GE(header.hidden.x, last.rect.x + last.rect.w) << c.width;
            EXPECT_LE(header.hidden.x + header.hidden.w, buttons) << c.width;
            EXPECT_EQ(chrome::hitHeader(header, header.hidden.x + 1, header.hidden.y + 1).strip, false);
        }
    }
}

} // namespace
