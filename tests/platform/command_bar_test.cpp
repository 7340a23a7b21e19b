// The command bar with real key events: the draft, the suggestion list and its keys, submission,
// history browsing, completion and Escape.
#include "boundary/kesto.h"
#include "platform/kesto/command_bar_field.hpp"
#include "platform/kesto/focus.hpp"
#include "platform/keyboard_test_support.hpp"

#include <QApplication>

#include <gmock/gmock.h>

namespace keys {
namespace {

using namespace kesto::command_bar;
using testing::ElementsAre;
using testing::IsEmpty;

std::string Rows(int listed, int unlisted) {
    std::string json = "[";
    for (int i = 0; i < listed + unlisted; ++i) {
        if (i > 0) json += ",";
        const std::string n = std::to_string(i);
        json += R"({"label":"R)" + n + R"(","command":"TICK)" + n + R"( US Equity")";
        if (i < listed)
            json += R"(,"key":"TICK)" + n + R"( US","name":"Company )" + n + R"(","asset_class":"Equity")";
        json += "}";
    }
    return json + "]";
}

class CommandBar : public KeyboardTest {
protected:
    void SetUp() override {
        KeyboardTest::SetUp();
        field_ = FieldOf(header_);
        ASSERT_NE(field_, nullptr);
    }

    void Focus() {
        ASSERT_EQ(kesto_focus_command(), 1);
        ASSERT_TRUE(fake::WaitUntil([this] { return field_->hasFocus(); }));
    }

    KestoCommandField* field_ = nullptr;
};

TEST_F(CommandBar, ReportsTheDraftAndEnablesGoOnlyWithText) {
    EXPECT_FALSE(field_->go().isEnabled());
    EXPECT_EQ(field_->accessibleDescription(), "Press GO");
    Focus();
    Type(*field_, "ab");
    EXPECT_EQ(CommandDraft(), "ab");
    EXPECT_TRUE(field_->go().isEnabled());
    EXPECT_THAT(CallsStartingWith("qiv_command_draft"),
                ElementsAre("qiv_command_draft a", "qiv_command_draft ab"));
    kesto_set_command_text(nullptr);
    EXPECT_EQ(field_->text(), "");
    EXPECT_FALSE(field_->go().isEnabled());
}

TEST_F(CommandBar, ListsAtMostEightSecuritiesAndMovesThroughThem) {
    core().suggestions["T"] = Rows(10, 2);
    Focus();
    Type(*field_, "T");
    ListState list = SuggestionListState(*field_);
    ASSERT_TRUE(list.visible);
    EXPECT_EQ(list.rows, 8);
    EXPECT_EQ(list.selected, -1);

    Press(*field_, Qt::Key_Down);
    EXPECT_EQ(SuggestionListState(*field_).selected, 0);
    Press(*field_, Qt::Key_Up);
    EXPECT_EQ(SuggestionListState(*field_).selected, -1);
    for (int i = 0; i < 10; ++i) Press(*field_, Qt::Key_Down);
    EXPECT_EQ(SuggestionListState(*field_).selected, 7);

    Press(*field_, Qt::Key_Return);
    EXPECT_THAT(CallsStartingWith("qiv_search"), ElementsAre("qiv_search TICK7 US Equity"));
    EXPECT_EQ(field_->text(), "");
    EXPECT_FALSE(field_->go().isEnabled());
    EXPECT_FALSE(SuggestionListState(*field_).visible);
}

TEST_F(CommandBar, SubmitsTheTypedTextWithoutASelection) {
    core().suggestions["T"] = Rows(3, 0);
    Focus();
    Type(*field_, "T");
    Press(*field_, Qt::Key_Return);
    Type(*field_, "  ");
    Press(*field_, Qt::Key_Return);
    EXPECT_THAT(CallsStartingWith("qiv_search"), ElementsAre("qiv_search T"));
}

TEST_F(CommandBar, TabCompletesTheFirstRowEvenWhenTheListShowsNone) {
    core().suggestions["T"] = Rows(2, 0);
    core().suggestions["X"] = Rows(0, 2);
    Focus();
    Type(*field_, "T");
    Press(*field_, Qt::Key_Tab);
    EXPECT_EQ(field_->text(), "TICK0 US Equity ");

    kesto_set_command_text("X");
    Press(*field_, Qt::Key_Tab);
    EXPECT_EQ(field_->text(), "TICK0 US Equity ");

    kesto_set_command_text("Q");
    Press(*field_, Qt::Key_Tab);
    EXPECT_EQ(field_->text(), "Q");
    EXPECT_TRUE(field_->hasFocus());
}

TEST_F(CommandBar, UpAndDownBrowseTheHistoryAndBringTheDraftBack) {
    kesto_history_record("FIRST");
    kesto_history_record("SECOND");
    Focus();
    Type(*field_, "draft");
    const auto pressed = [this](int key) {
        Press(*field_, key);
        return field_->text().toStdString();
    };
    EXPECT_EQ(pressed(Qt::Key_Up), "SECOND");
    EXPECT_EQ(pressed(Qt::Key_Up), "FIRST");
    EXPECT_EQ(pressed(Qt::Key_Up), "FIRST");
    EXPECT_EQ(pressed(Qt::Key_Down), "SECOND");
    EXPECT_EQ(pressed(Qt::Key_Down), "draft");
    EXPECT_EQ(pressed(Qt::Key_Down), "draft");
    EXPECT_EQ(field_->cursorPosition(), 5);
}

TEST_F(CommandBar, EscapeClearsTellsAChartAndGivesTheKeyboardBack) {
    core().chartFocused = true;
    Focus();
    Type(*field_, "ab");
    Press(*field_, Qt::Key_Escape);
    EXPECT_EQ(field_->text(), "");
    EXPECT_THAT(CallsStartingWith("qiv_search"), ElementsAre("qiv_search ESC"));
    EXPECT_TRUE(fake::WaitUntil([this] { return popout_->hasFocus(); }));
    EXPECT_EQ(kesto::Focus().activeSurface, QIV_SURFACE_FIRST_POPOUT);
}

TEST_F(CommandBar, ATicketCommandInAPopoutFocusesItsEntryInput) {
    constexpr std::int32_t entry = 100000 + 2 * 16384 + 4004;
    core().ticketCommands = {"BUY"};
    core().frames[QIV_SURFACE_FIRST_POPOUT] = [] {
        kesto_input(QIV_SURFACE_FIRST_POPOUT, entry, "", "Size", 10, 10, 200, 24);
    };
    popout_->render();
    Focus();
    Type(*field_, "BUY");
    Press(*field_, Qt::Key_Return);
    EXPECT_THAT(CallsStartingWith("qiv_search"), ElementsAre("qiv_search BUY"));
    EXPECT_TRUE(fake::WaitUntil([] {
        const QWidget* focused = QApplication::focusWidget();
        return focused != nullptr && focused->objectName() == QStringLiteral("qiv.input.%1").arg(entry);
    }));
}

} // namespace
} // namespace keys
