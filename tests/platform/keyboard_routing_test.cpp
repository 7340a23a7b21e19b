// The key filter's routes with real key events: typing anywhere, the user's shortcuts and their
// gates, the bare chart keys, the trade keys and shortcut capture.
#include "boundary/kesto.h"
#include "platform/kesto/command_bar.hpp"
#include "platform/kesto/keyboard.hpp"
#include "platform/kesto/menu.hpp"
#include "platform/kesto/palette_window.hpp"
#include "platform/keyboard_test_support.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <gmock/gmock.h>

namespace keys {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

std::string Draft() { return kesto::command_bar::CommandDraft(); }

class KeyRouting : public KeyboardTest {};

TEST_F(KeyRouting, TypingAnywhereStartsTheCommandDraft) {
    Press(*popout_, Qt::Key_Period, Qt::NoModifier, ".");
    EXPECT_EQ(Draft(), "");
    Press(*popout_, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(Draft(), "A");
    EXPECT_TRUE(kesto::command_bar::CommandEditorFocused(popout_));
    Press(*popout_, Qt::Key_Period, Qt::NoModifier, ".");
    EXPECT_EQ(Draft(), "A.");
    EXPECT_THAT(CallsStartingWith("qiv_command_draft"),
                ElementsAre("qiv_command_draft A", "qiv_command_draft A."));

    kesto_set_command_text("");
    popout_->setFocus(Qt::OtherFocusReason);
    Press(*popout_, Qt::Key_Question, Qt::ShiftModifier, "?");
    EXPECT_EQ(Draft(), "?");
}

TEST_F(KeyRouting, TheTradeKeysWorkOnlyUntilAListIsInstalled) {
    // A list stays installed for the life of the process, so this case needs a process of its own,
    // as CTest gives every case.
    ASSERT_FALSE(kesto::keyboard::ShortcutBindings())
        << "run this case alone: a shortcut list is already installed";
    Press(*popout_, Qt::Key_B, Qt::ShiftModifier, "B");
    Press(*popout_, Qt::Key_S, Qt::ShiftModifier, "S");
    EXPECT_THAT(CallsStartingWith("qiv_search"), ElementsAre("qiv_search BUY", "qiv_search SELL"));

    ASSERT_EQ(kesto_set_shortcuts("[]"), 1);
    core().calls.clear();
    Press(*popout_, Qt::Key_B, Qt::ShiftModifier, "B");
    EXPECT_THAT(CallsStartingWith("qiv_search"), IsEmpty());
    EXPECT_EQ(Draft(), "B");
}

TEST_F(KeyRouting, RunsTheUsersShortcutsByTheKeysOwnCharacter) {
    ASSERT_EQ(kesto_set_shortcuts(R"([{"command":"NEWS","key":110,"modifiers":8},
        {"command":"LAYOUT 1","key":49,"modifiers":1},{"command":"GRID","key":103,"modifiers":0}])"),
              1);
    Press(*popout_, Qt::Key_N, Qt::ControlModifier, "\x0e");
    Press(*popout_, Qt::Key_Exclam, Qt::ShiftModifier, "!");
    Press(*popout_, Qt::Key_G, Qt::NoModifier, "g");
    EXPECT_THAT(CallsStartingWith("qiv_search"),
                ElementsAre("qiv_search NEWS", "qiv_search LAYOUT 1", "qiv_search GRID"));
}

TEST_F(KeyRouting, ABareShortcutWaitsWhileTheCommandFieldHoldsText) {
    ASSERT_EQ(kesto_set_shortcuts(R"([{"command":"NEWS","key":110,"modifiers":8},
        {"command":"GRID","key":103,"modifiers":0}])"),
              1);
    Press(*popout_, Qt::Key_A, Qt::NoModifier, "a");
    Press(*popout_, Qt::Key_G, Qt::NoModifier, "g");
    EXPECT_EQ(Draft(), "Ag");
    Press(*popout_, Qt::Key_N, Qt::ControlModifier, "\x0e");
    EXPECT_THAT(CallsStartingWith("qiv_search"), ElementsAre("qiv_search NEWS"));
}

TEST_F(KeyRouting, AnotherTextFieldKeepsItsKeysExceptForThePalette) {
    ASSERT_EQ(kesto_set_shortcuts(R"([{"command":"NEWS","key":110,"modifiers":8},
        {"command":"PALETTE","key":112,"modifiers":9}])"),
              1);
    core().chartFocused = true;
    auto* field = new QLineEdit(&window_.widget());
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(fake::WaitUntil([field] { return field->hasFocus(); }));
    Press(*field, Qt::Key_N, Qt::ControlModifier, "\x0e");
    Press(*field, Qt::Key_Left);
    Press(*field, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_THAT(core().calls, IsEmpty());
    EXPECT_EQ(field->text(), "x");
    EXPECT_EQ(Draft(), "");

    Press(*field, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, "\x10");
    EXPECT_TRUE(kesto::palette::PaletteVisible());
}

TEST_F(KeyRouting, CapitalsTypedIntoATextFieldStayThere) {
    auto* field = new QLineEdit(&window_.widget());
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(fake::WaitUntil([field] { return field->hasFocus(); }));
    Press(*field, Qt::Key_B, Qt::ShiftModifier, "B");
    Press(*field, Qt::Key_S, Qt::ShiftModifier, "S");
    EXPECT_EQ(field->text(), "BS");
    EXPECT_THAT(core().calls, IsEmpty());
}

TEST_F(KeyRouting, DrawingToolShortcutsNeedAFocusedChart) {
    ASSERT_EQ(kesto_set_shortcuts(R"([{"command":"FIB","key":102,"modifiers":4}])"), 1);
    Press(*popout_, Qt::Key_F, Qt::AltModifier, "f");
    EXPECT_THAT(CallsStartingWith("qiv_search"), IsEmpty());
    core().chartFocused = true;
    Press(*popout_, Qt::Key_F, Qt::AltModifier, "f");
    EXPECT_THAT(CallsStartingWith("qiv_search"), ElementsAre("qiv_search FIB"));
}

TEST_F(KeyRouting, BareChartKeysActOnAFocusedChart) {
    core().chartFocused = true;
    Press(*popout_, Qt::Key_Escape);
    Press(*popout_, Qt::Key_Backspace);
    Press(*popout_, Qt::Key_Delete);
    Press(*popout_, Qt::Key_Left);
    Press(*popout_, Qt::Key_Right);
    Press(*popout_, Qt::Key_Equal, Qt::NoModifier, "=");
    Press(*popout_, Qt::Key_Minus, Qt::NoModifier, "-");
    Press(*popout_, Qt::Key_Plus, Qt::ShiftModifier, "+");
    Press(*popout_, Qt::Key_Up, Qt::ControlModifier);
    Press(*popout_, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_THAT(core().calls,
                ElementsAre("qiv_search ESC", "qiv_search DELETE", "qiv_search DELETE", "qiv_pan_bars -5",
                            "qiv_pan_bars 5", "qiv_action 121", "qiv_action 122", "qiv_action 121",
                            "qiv_action 121", "qiv_action 122"));

    core().calls.clear();
    core().chartFocused = false;
    Press(*popout_, Qt::Key_Left);
    Press(*popout_, Qt::Key_Equal, Qt::NoModifier, "=");
    EXPECT_THAT(core().calls, IsEmpty());
}

TEST(ShortcutMenus, BindingsMoveACommandsKeysAndTakeTheirChordAway) {
    using namespace kesto::keyboard;
    kesto::EnsureApplication();
    QMenu menu;
    QAction* palette = menu.addAction(QString{});
    DescribeMenuItem(palette, "Command Palette", u'k', command, "PALETTE", false);
    QAction* split = menu.addAction(QString{});
    DescribeMenuItem(split, "Split Right", u'd', command, "SPLIT RIGHT", false);
    QAction* window = menu.addAction(QString{});
    DescribeMenuItem(window, "New Window", u'n', command, std::nullopt, false);
    EXPECT_EQ(palette->text(), "Command Palette\tCtrl+K");

    ASSERT_EQ(kesto_set_shortcuts(R"([{"command":"PALETTE","key":112,"modifiers":9},
        {"command":"NEWS","key":110,"modifiers":8}])"),
              1);
    ApplyShortcutMenus(&menu);
    EXPECT_EQ(palette->text(), "Command Palette\tCtrl+Shift+P");
    EXPECT_EQ(split->text(), "Split Right");
    EXPECT_EQ(window->text(), "New Window");

    ASSERT_EQ(kesto_set_shortcuts("[]"), 1);
    ApplyShortcutMenus(&menu);
    EXPECT_EQ(palette->text(), "Command Palette");
    EXPECT_EQ(window->text(), "New Window\tCtrl+N");
}

// The main menu's items show the keys that run them: the bindings' "REFRESH" is the disclosure
// refresh, so the market data item keeps its own keys, while "RESET" is the chart reset it runs.
TEST(ShortcutMenus, TheMainMenuShowsTheKeysThatRunEachItem) {
    using namespace kesto::keyboard;
    kesto::EnsureApplication();
    QWidget window;
    QMenuBar* bar = kesto::BuildMenuBar(&window);
    const auto text = [bar](const QString& title) {
        for (QAction* menu : bar->actions())
            for (QAction* item : menu->menu()->actions())
                if (item->text().section(QLatin1Char('\t'), 0, 0) == title) return item->text();
        return QString{};
    };
    ASSERT_EQ(kesto_set_shortcuts(R"([{"command":"REFRESH","key":63241,"modifiers":0},
        {"command":"RESET","key":114,"modifiers":4}])"),
              1);
    ApplyShortcutMenus(bar);
    EXPECT_EQ(text("Refresh Market Data"), "Refresh Market Data\tCtrl+R");
    EXPECT_EQ(text("Reset Chart"), "Reset Chart\tAlt+R");
}

class Capture : public KeyboardTest {
protected:
    static constexpr std::uint64_t pane = 3;
    static constexpr std::int32_t action = 100000 + 3 * 16384 + 8201;

    void SetUp() override {
        KeyboardTest::SetUp();
        core().owners[QIV_SURFACE_FIRST_POPOUT] = pane;
        core().frames[QIV_SURFACE_FIRST_POPOUT] = [] {
            kesto_control(QIV_SURFACE_FIRST_POPOUT, action, "Change shortcut", 0, 10, 10, 120, 24);
            kesto_control(QIV_SURFACE_FIRST_POPOUT, 100000 + 3 * 16384 + 8100, "Other", 0, 10, 40, 120, 24);
        };
        popout_->render();
    }
};

TEST_F(Capture, RecordsTheNextChordInOrder) {
    ASSERT_EQ(kesto_shortcut_capture(QIV_SURFACE_FIRST_POPOUT, action), 1);
    EXPECT_EQ(kesto_shortcut_capture_action(), action);
    EXPECT_GE(kesto_shortcut_capture_pulse(), 0.55);
    Press(*popout_, 0x00E9, Qt::NoModifier, "é"); // no name: the capture goes on
    EXPECT_EQ(kesto_shortcut_capture_action(), action);
    Press(*popout_, Qt::Key_K, Qt::AltModifier | Qt::ShiftModifier, "K");
    EXPECT_THAT(core().calls,
                ElementsAre("qiv_shortcut_recorded " + std::to_string(action) + " Alt+Shift+K"));
    EXPECT_EQ(kesto_shortcut_capture_action(), 0);
    EXPECT_EQ(kesto_shortcut_capture_pulse(), 0);
}

TEST_F(Capture, RecordsCmdChordsAndTheUnshiftedKey) {
    ASSERT_EQ(kesto_shortcut_capture(QIV_SURFACE_FIRST_POPOUT, action), 1);
    Press(*popout_, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, "!");
    EXPECT_THAT(core().calls,
                ElementsAre("qiv_shortcut_recorded " + std::to_string(action) + " Cmd+Shift+1"));
}

TEST_F(Capture, EscapeEndsItWithoutRecording) {
    ASSERT_EQ(kesto_shortcut_capture(QIV_SURFACE_FIRST_POPOUT, action), 1);
    Press(*popout_, Qt::Key_Escape);
    EXPECT_EQ(kesto_shortcut_capture_action(), 0);
    EXPECT_THAT(CallsStartingWith("qiv_shortcut_recorded"), IsEmpty());
}

TEST_F(Capture, ASecondRequestTogglesItOff) {
    ASSERT_EQ(kesto_shortcut_capture(QIV_SURFACE_FIRST_POPOUT, action), 1);
    EXPECT_EQ(kesto_shortcut_capture(QIV_SURFACE_FIRST_POPOUT, action), 1);
    EXPECT_EQ(kesto_shortcut_capture_action(), 0);
    EXPECT_EQ(kesto_shortcut_capture(0, 0), 1);
}

TEST_F(Capture, RefusesControlsOutsideTheShortcutEditor) {
    const std::int32_t other = 100000 + 3 * 16384 + 8100;
    EXPECT_EQ(kesto_shortcut_capture(QIV_SURFACE_FIRST_POPOUT, other), 0);
    EXPECT_EQ(kesto_shortcut_capture(QIV_SURFACE_HEADER, action), 0);
    EXPECT_EQ(kesto_shortcut_capture(QIV_SURFACE_FIRST_POPOUT, action + 1), 0); // never declared
    core().owners[QIV_SURFACE_FIRST_POPOUT] = 4;
    EXPECT_EQ(kesto_shortcut_capture(QIV_SURFACE_FIRST_POPOUT, action), 0);
    EXPECT_EQ(kesto_shortcut_capture_action(), 0);
}

TEST_F(Capture, EndsByItselfWhenItsWorkspaceOrControlGoes) {
    ASSERT_EQ(kesto_shortcut_capture(QIV_SURFACE_FIRST_POPOUT, action), 1);
    core().generation = 2;
    EXPECT_EQ(kesto_shortcut_capture_action(), 0);

    core().generation = 1;
    ASSERT_EQ(kesto_shortcut_capture(QIV_SURFACE_FIRST_POPOUT, action), 1);
    core().frames[QIV_SURFACE_FIRST_POPOUT] = [] {};
    popout_->render();
    EXPECT_EQ(kesto_shortcut_capture_action(), 0);
}

} // namespace
} // namespace keys
