#include "app/app_fixture.hpp"
#include "app/commands/commands.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/exports.hpp"
#include "app/shell/render.hpp"
#include "app/window/backdrop.hpp"
#include "app/window/header_toolbar.hpp"

#include "boundary/qiv.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using app_test::AppTest;
using recording_kesto::Call;
using recording_kesto::Kind;
using settings::Action;

class Render : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(start());
        app::exports::install(app.get());
        recording_kesto::reset();
    }
    void TearDown() override { app::exports::install(nullptr); }

    static bool drew(std::string_view text) {
        const auto texts = recording_kesto::drawnTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    static std::optional<Call> textCall(std::string_view text) {
        for (const Call& call : recording_kesto::callsOf(Kind::text))
            if (call.text == text) return call;
        return std::nullopt;
    }
    std::vector<int> declared(ui::SurfaceId surface) const {
        std::vector<int> ids;
        for (const auto& control : app->ui.controls)
            if (control.surface == surface) ids.push_back(control.action);
        return ids;
    }
};

TEST_F(Render, AnEmptySurfaceDrawsNothingButReportsThePendingError) {
    qiv_draw(ui::surface::header, 1440, 38);
    ASSERT_FALSE(declared(ui::surface::header).empty());

    app->ui.pendingError = {base::Error::InvalidChord, true};
    recording_kesto::reset();
    qiv_draw(ui::surface::header, 1440, 0);
    EXPECT_TRUE(recording_kesto::calls().empty());
    EXPECT_TRUE(declared(ui::surface::header).empty());
    EXPECT_EQ(app->status.text, "OutOfMemory");
    EXPECT_TRUE(app->status.isError);
    EXPECT_EQ(app->ui.pendingError.code, base::Error::none);
    EXPECT_FALSE(app->ui.pendingError.outOfMemory);

    app->ui.pendingError.code = base::Error::InvalidChord;
    qiv_draw(0x7fffffff, 400, 300);
    EXPECT_EQ(app->status.text, "InvalidChord");
}

TEST_F(Render, TheHeaderShowsTheDataStateAndFitsItsSegments) {
    app->session.offline = true;
    app->indicators.unreadAlerts = 250;
    // The segment of the loaded workspace's grid preset is the selected one.
    const std::vector<std::string> symbols{"AAPL"};
    ASSERT_TRUE(app::pane_actions::current(*app)->applyPreset(workspace::Preset::two_rows, symbols));
    qiv_draw(ui::surface::header, 1440, 38);
    EXPECT_TRUE(drew("Offline"));
    EXPECT_TRUE(drew("99"));
    EXPECT_TRUE(drew("Mon 01 Jan 12:34:56"));
    const auto rects = recording_kesto::callsOf(Kind::rect);
    EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [](const Call& c) { return c.color == 0xFFB000FF; }));
    const std::vector<int> ids = declared(ui::surface::header);
    for (const int id : {402, 3504, 3500, 3501, 3502, 3503, 3600, 3605})
        EXPECT_THAT(ids, testing::Contains(id));
    const auto selected = std::find_if(app->ui.controls.begin(), app->ui.controls.end(),
                                       [](const auto& c) { return c.action == 3602; });
    EXPECT_EQ(selected->style, ui::style::selected);
    EXPECT_THAT(
        app::header_toolbar::viewMenu(*app),
        testing::StartsWith(R"([{"label":"Hide Sidebar","index":0},{"label":"Sidebar Position","children":[)"
                            R"({"label":"Left","index":1,"checked":true},)"));

    app->session.offline = false;
    recording_kesto::reset();
    qiv_draw(ui::surface::header, 820, 38);
    EXPECT_TRUE(drew("Data reconnecting"));
    EXPECT_TRUE(drew("12:34:56"));
    EXPECT_THAT(declared(ui::surface::header), testing::Not(testing::Contains(3600)));
}

TEST_F(Render, TheSidebarToggleMovesRightWithTheSidebar) {
    app->view.sidebarRight = true;
    qiv_draw(ui::surface::header, 1000, 38);
    const auto toggle = std::find_if(app->ui.controls.begin(), app->ui.controls.end(),
                                     [](const auto& c) { return c.action == 402; });
    ASSERT_NE(toggle, app->ui.controls.end());
    EXPECT_DOUBLE_EQ(toggle->rect.x, 1000 - 36);
    EXPECT_DOUBLE_EQ(textCall("Data reconnecting")->x, 8 + 14);
}

TEST_F(Render, TheStatusStripShowsTipsThatFitAndTheNotice) {
    app->prefs.bindings[settings::index(Action::Congress)] = {};
    app->status.set("Saved", false);
    qiv_draw(ui::surface::backdrop, 1440, 940);
    EXPECT_TRUE(drew("F1"));
    EXPECT_FALSE(drew("Congress"));
    EXPECT_TRUE(drew("F5"));
    EXPECT_TRUE(drew("Ctrl+D"));
    EXPECT_TRUE(drew("Settings"));
    const Call notice = *textCall("Saved");
    // The strip ends 8 points short of the window edge, the notice 4 points before that.
    EXPECT_DOUBLE_EQ(notice.x + recording_kesto::textWidth("Saved", true, 10), 1440 - 8 - 4);
    EXPECT_EQ(notice.color, app->ui.palette.secondaryText);

    // Tips stop at the first that does not fit, even when a later one would.
    recording_kesto::reset();
    qiv_draw(ui::surface::backdrop, 500, 940);
    EXPECT_TRUE(drew("Help"));
    EXPECT_FALSE(drew("Settings"));
}

TEST_F(Render, TheStripShowsTheDraftsHintInPlaceOfTheTips) {
    const std::string tooLong(command::maxCommandBytes + 1, 'A');
    const std::pair<std::string, std::string_view> cases[] = {
        {"QQQQQQ", "Unrecognised command"},
        {tooLong, "Command too long"},
        {std::string{"\xff"}, "Unrecognised command"},
    };
    for (const auto& [draft, hint] : cases) {
        app::commands::setDraft(*app, draft);
        recording_kesto::reset();
        qiv_draw(ui::surface::backdrop, 1440, 940);
        EXPECT_TRUE(drew(hint)) << hint;
        EXPECT_FALSE(drew("F1"));
    }
    // A command's own hint, as the command bar has it.
    app::commands::setDraft(*app, "BTC");
    const std::string own = app::commands::hint(*app);
    recording_kesto::reset();
    qiv_draw(ui::surface::backdrop, 1440, 940);
    EXPECT_TRUE(drew(own));
    // Only blanks count as empty: the tips come back.
    app::commands::setDraft(*app, "  \t");
    recording_kesto::reset();
    qiv_draw(ui::surface::backdrop, 1440, 940);
    EXPECT_TRUE(drew("F1"));
}

TEST_F(Render, TheStripShowsAFailureReadablyWhileAgentsKeepItsName) {
    const std::pair<base::Error, std::string_view> cases[] = {
        {base::Error::IoFailure, "Could not read or write a file"},
        {base::Error::LayoutStoreUnavailable, "The layouts folder is not available"},
        {base::Error::PaneIdLimit, "No more panes can be opened"},
    };
    for (const auto& [error, shown] : cases) {
        app->status.show(error);
        EXPECT_EQ(app::backdrop::statusText(*app), shown);
        EXPECT_EQ(app->status.text, base::errorName(error));
        EXPECT_TRUE(app->status.isError);
    }
    app->status.set("Saved", false);
    EXPECT_EQ(app::backdrop::statusText(*app), "Saved");
}

TEST_F(Render, FrameTimingFiguresLeadTheNotice) {
    app->frameTiming.enabled = true;
    EXPECT_EQ(app::backdrop::statusText(*app), "UI measuring…");
    app->frameTiming = {.enabled = true, .averageDraw = 1.234, .averageInterval = 16.66, .sample = true};
    app->status.set("Saved", false);
    EXPECT_EQ(app::backdrop::statusText(*app), "UI 1.23 ms · frame 16.7 ms (60 fps) · Saved");
    app->frameTiming.averageInterval = 0;
    EXPECT_THAT(app::backdrop::statusText(*app), testing::HasSubstr("(10000 fps)"));
}

TEST_F(Render, ShortcutTipsNameTheBoundChord) {
    EXPECT_EQ(app::render::toolbarShortcutTip(*app, "Frame Timing", Action::FrameTiming),
              "Frame Timing (F12)");
    app->prefs.bindings[settings::index(Action::Alerts)] = {};
    EXPECT_EQ(app::render::toolbarShortcutTip(*app, "Alerts", Action::Alerts), "Alerts");
    // Tips name the key to press: Cmd is the Ctrl key here.
    EXPECT_EQ(app::render::toolbarShortcutTip(*app, "Settings", Action::Settings), "Settings (Ctrl+Comma)");
    EXPECT_EQ(app::render::toolbarShortcutTip(*app, std::string(154, 'a'), Action::Help),
              std::string(154, 'a') + " (F1)");
    EXPECT_EQ(app::render::toolbarShortcutTip(*app, std::string(155, 'a'), Action::Help), "");
}

// The options buttons (the pane's and the chart's) and the chart's range button draw their marks:
// the interface font has no midline ellipsis or small down triangle, and no frame needs a fallback
// font for them or a font of its own for one mark.
TEST_F(Render, ThePaneHeaderAndTheRangeButtonDrawTheirMarks) {
    const std::vector<std::string> symbols{"AAPL"};
    ASSERT_TRUE(app::pane_actions::current(*app)->applyPreset(workspace::Preset::one, symbols));
    qiv_draw(ui::surface::workspace, 1200, 800);
    const auto texts = recording_kesto::drawnTexts();
    EXPECT_TRUE(drew("3M"));
    for (const std::string& text : texts)
        for (const std::string_view mark : {"\u22EF", "\u25BE"})
            EXPECT_EQ(text.find(mark), std::string::npos) << text;

    // Three round dots in a row on each options button, and the caret's rows narrowing to a point
    // beside the range label.
    const auto rects = recording_kesto::callsOf(Kind::rect);
    const auto sized = [&](double w, double h) {
        return std::count_if(rects.begin(), rects.end(), [&](const Call& c) { return c.w == w && c.h == h; });
    };
    EXPECT_EQ(sized(2, 2), 6);
    for (const double width : {7.0, 5.0, 3.0, 1.0}) EXPECT_EQ(sized(width, 1), 1) << width;
}

TEST_F(Render, FlashesFadeOrLetTheNativeLayerAnimate) {
    app::render::FlashState state{.now = 10.5};
    app::render::flash(*app, state, 0x65CDA0FF, {0, 10, 100, 20}, 3, 10, 1);
    EXPECT_EQ(recording_kesto::callsOf(Kind::flash).size(), 1u);
    EXPECT_TRUE(recording_kesto::callsOf(Kind::rect).empty());
    EXPECT_FALSE(state.animating);

    recording_kesto::answers().flashAccepted = false;
    app::render::flash(*app, state, 0x65CDA0FF, {0, 10, 100, 20}, 3, 10, 1);
    const auto rects = recording_kesto::callsOf(Kind::rect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].color, 0x65CDA080u);
    EXPECT_TRUE(state.animating);

    recording_kesto::reset();
    state = {.now = 11, .reduceMotion = false};
    app::render::flash(*app, state, 0x65CDA0FF, {0, 10, 100, 20}, 3, 10, 1);
    state = {.now = 10.5, .reduceMotion = true};
    app::render::flash(*app, state, 0x65CDA0FF, {0, 10, 100, 20}, 3, 10, 1);
    EXPECT_TRUE(recording_kesto::calls().empty());
}

} // namespace

namespace {

// Offline opens no connection: every pane of live data says so, and none claims to connect.
class OfflinePanes : public app_test::RunningApp {
protected:
    app::Environment environment() const override { return {.offline = true}; }
};

TEST_F(OfflinePanes, SayTheyHaveNoLiveData) {
    constexpr std::string_view claims[] = {"Connecting",          "disconnected",
                                           "No matching markets", "Waiting for venue candles",
                                           "waiting / stale",     "Live"};
    for (const std::string_view command :
         {"BTCUSD OB", "BTCUSD TAPE", "MHEAT", "RADAR", "FUNDING", "WEI", "OPTIONS", "PORT"}) {
        ASSERT_TRUE(app::commands::execute(*app, command)) << command;
        recording_kesto::reset();
        qiv_draw(ui::surface::workspace, 1440, 900);
        const auto texts = recording_kesto::drawnTexts();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
            return t.starts_with("Offline");
        })) << command;
        for (const std::string& text : texts)
            for (const std::string_view claim : claims)
                EXPECT_FALSE(text.starts_with(claim) || text.ends_with(claim)) << command << ": " << text;
    }
}

} // namespace
