// Native text inputs: model sync, debounced edit reports, rename endings, commits and focus.
#include "boundary/kesto.h"
#include "platform/controls_fake_core.hpp"
#include "platform/controls_support.hpp"
#include "platform/kesto/inputs.hpp"

#include <QAction>
#include <QApplication>
#include <QToolButton>

#include <gmock/gmock.h>

namespace {

using kesto::InputKind;
using kesto::KestoInput;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::int32_t workspace = 3;
constexpr std::int32_t sidebar = 1;
constexpr std::int32_t search = 600;
constexpr std::int32_t tabRename = 9070;
constexpr std::int32_t layoutRename = 12702;

class InputsTest : public testing::Test {
protected:
    void SetUp() override {
        fake::ResetCore();
        window_ = std::make_unique<fake::TestWindow>();
        workspace_ = &window_->addCanvas(workspace, QRect(200, 40, 760, 600));
        sidebar_ = &window_->addCanvas(sidebar, QRect(0, 40, 200, 600));
        fake::core().frames[workspace] = [this] {
            for (const auto& [action, text] : model_) {
                kesto_input(workspace, action, text.c_str(), "Symbol", 10, 10 + 30.0 * (action % 7), 200, 24);
            }
        };
        fake::core().frames[sidebar] = [this] {
            kesto_input(sidebar, layoutRename, layoutName_.c_str(), nullptr, 0, 100, 180, 20);
        };
        workspace_->render();
        sidebar_->render();
    }

    static KestoInput& input(std::int32_t surface, std::int32_t action) {
        return *kesto::FindControls(surface)->inputs[action];
    }
    // Gives the field keyboard focus and types into it as the user would.
    static void type(KestoInput& field, const QString& text) {
        if (!field.hasFocus()) field.setFocus();
        fake::SendKey(field, Qt::Key_unknown, Qt::NoModifier, text);
    }
    static bool reported() { return !fake::CallsStartingWith("qiv_input ").empty(); }

    std::unique_ptr<fake::TestWindow> window_;
    kesto::KestoCanvas* workspace_ = nullptr;
    kesto::KestoCanvas* sidebar_ = nullptr;
    std::map<std::int32_t, std::string> model_{{search, "AAPL"}, {tabRename, "Chart"}};
    std::string layoutName_ = "Morning";
};

TEST(InputKinds, FollowTheirIds) {
    const std::tuple<std::int32_t, std::int32_t, InputKind> cases[] = {
        {workspace, 9070, InputKind::tabRename},
        {workspace, 100000 + 16384 + 9070, InputKind::tabRename},
        {sidebar, 12702, InputKind::layoutRename},
        {workspace, 12702, InputKind::search},
        {workspace, 4005, InputKind::plain},
        {workspace, 100000 + 513, InputKind::plain},
        {workspace, 600, InputKind::search},
        // The ticket's size, limit price and fee cap, the layouts browser's name and path.
        {workspace, 100000 + 2 * 16384 + 16012, InputKind::plain},
        {workspace, 100000 + 2 * 16384 + 16013, InputKind::plain},
        {workspace, 100000 + 2 * 16384 + 16051, InputKind::plain},
        {0x7fffffff, 9303, InputKind::plain},
        {0x7fffffff, 9350, InputKind::plain},
        {workspace, 100000 + 2 * 16384 + 16011, InputKind::search},
    };
    for (const auto& [surface, action, kind] : cases)
        EXPECT_EQ(kesto::InputKindFor(surface, action), kind) << action;
}

TEST_F(InputsTest, DeclarationSetsTextLabelsAndFrame) {
    KestoInput& field = input(workspace, search);
    EXPECT_EQ(field.text(), "AAPL");
    EXPECT_EQ(field.placeholderText(), "Symbol");
    EXPECT_EQ(field.accessibleName(), "Symbol");
    EXPECT_EQ(field.objectName(), "qiv.input.600");
    KestoInput& layout = input(sidebar, layoutRename);
    EXPECT_EQ(layout.accessibleName(), "Layout name");
    EXPECT_LE(layout.height(), 20);

    fake::core().frames[workspace] = [] { kesto_input(workspace, 601, nullptr, nullptr, 0, 0, 100, 20); };
    workspace_->render();
    EXPECT_EQ(input(workspace, 601).accessibleName(), "Search");
    EXPECT_TRUE(field.isHidden()) << "undeclared";

    fake::core().frames[workspace] = [] { kesto_input(workspace, 601, "", "", 0, 0, 0, 20); };
    workspace_->render();
    EXPECT_TRUE(input(workspace, 601).isHidden()) << "an empty rectangle declares nothing";
}

TEST_F(InputsTest, TypingIsReportedOnceAfterAPauseAndCutTo4096Units) {
    KestoInput& field = input(workspace, search);
    field.clear();
    type(field, QString(5000, QLatin1Char('x')));
    EXPECT_FALSE(reported()) << "not before the pause";
    ASSERT_TRUE(fake::WaitUntil(reported));
    EXPECT_EQ(field.text().size(), 4096);
    EXPECT_THAT(fake::CallsStartingWith("qiv_input "),
                ElementsAre("qiv_input 600 " + std::string(4096, 'x')));

    // A pair straddling the cut is dropped whole.
    fake::core().calls.clear();
    field.clear();
    type(field, QString(4095, QLatin1Char('y')) + QString::fromUtf8("\xF0\x9F\x93\x88"));
    ASSERT_TRUE(fake::WaitUntil(reported));
    EXPECT_EQ(field.text().size(), 4095);
}

TEST_F(InputsTest, ModelTextWaitsWhileTheUserTypes) {
    KestoInput& field = input(workspace, search);
    type(field, "L");
    model_[search] = "MSFT";
    workspace_->render();
    EXPECT_EQ(field.text(), "AAPLL");

    workspace_->setFocus(); // editing ends and reports the pending edit
    EXPECT_THAT(fake::CallsStartingWith("qiv_input "), ElementsAre("qiv_input 600 AAPLL"));
    workspace_->render();
    EXPECT_EQ(field.text(), "MSFT");
}

TEST_F(InputsTest, EscapeInARenameCancelsIt) {
    KestoInput& field = input(workspace, tabRename);
    type(field, "s");
    fake::SendKey(field, Qt::Key_Escape);
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_input_end 9070 1"));
    EXPECT_FALSE(field.hasFocus());
}

TEST_F(InputsTest, ReturnInARenameSubmitsIt) {
    KestoInput& field = input(workspace, tabRename);
    type(field, "s");
    fake::SendKey(field, Qt::Key_Return);
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_input 9070 Charts", "qiv_input_submit 9070"));
    EXPECT_FALSE(field.hasFocus());
}

TEST_F(InputsTest, LeavingARenameEndsIt) {
    KestoInput& field = input(workspace, tabRename);
    type(field, "s");
    workspace_->setFocus();
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_input 9070 Charts", "qiv_input_end 9070 0"));
}

TEST_F(InputsTest, HidingARenameEndsIt) {
    KestoInput& field = input(sidebar, layoutRename);
    type(field, "!");
    fake::core().frames[sidebar] = [] {};
    sidebar_->render();
    EXPECT_TRUE(field.isHidden());
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_input 12702 Morning!", "qiv_input_end 12702 0"));
    EXPECT_THAT(fake::core().focused, IsEmpty()) << "a layout rename leaves the focus surface alone";
}

TEST_F(InputsTest, EscapeInASearchFieldSendsNothing) {
    KestoInput& field = input(workspace, search);
    type(field, "L");
    fake::SendKey(field, Qt::Key_Escape);
    EXPECT_FALSE(field.hasFocus());
    workspace_->render();
    EXPECT_EQ(field.text(), "AAPL");
    EXPECT_THAT(fake::core().calls, IsEmpty());
}

TEST_F(InputsTest, CommitReportsPendingEditsAndCannotNest) {
    type(input(workspace, search), "L");
    int nested = 0;
    fake::core().frames[workspace] = [&nested, declare = fake::core().frames[workspace]] {
        declare();
        ++nested;
        kesto_commit_inputs();
    };
    kesto_commit_inputs();
    EXPECT_EQ(nested, 1);
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_input 600 AAPLL"));
    EXPECT_FALSE(input(workspace, search).pending());
}

TEST_F(InputsTest, CommitDropsAnEditTheFrameReplaced) {
    KestoInput& field = input(workspace, search);
    // The clear button edits the field without focusing it.
    const auto* clear = field.findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
    for (QToolButton* side : field.findChildren<QToolButton*>()) {
        if (side->defaultAction() == clear) side->click();
    }
    ASSERT_TRUE(field.pending());
    model_[search] = "MSFT";
    kesto_commit_inputs();
    EXPECT_EQ(field.text(), "MSFT");
    EXPECT_THAT(fake::CallsStartingWith("qiv_input "), IsEmpty());
}

TEST_F(InputsTest, EndEditingLeavesRenamesAndPendingEditsAlone) {
    KestoInput& field = input(workspace, search);
    field.setFocus();
    kesto_end_input_editing();
    EXPECT_FALSE(field.hasFocus());

    KestoInput& rename = input(workspace, tabRename);
    rename.setFocus();
    kesto_end_input_editing();
    EXPECT_TRUE(rename.hasFocus());
}

TEST_F(InputsTest, LaterFocusRequestWins) {
    KestoInput& field = input(workspace, search);
    EXPECT_EQ(kesto_input_focus(workspace, search, 1), 1);
    EXPECT_EQ(kesto_input_focus(workspace, search, 0), 1);
    EXPECT_FALSE(field.hasFocus()) << "focus comes from the event loop";
    ASSERT_TRUE(fake::WaitUntil([&] { return field.hasFocus(); }));
    EXPECT_FALSE(field.hasSelectedText());

    EXPECT_EQ(kesto_input_focus(workspace, 9999, 0), 0);
    EXPECT_EQ(kesto_input_focus(-1, search, 0), 0);
}

TEST_F(InputsTest, FocusRequestIsDroppedWhenTheInputHides) {
    KestoInput& field = input(workspace, search);
    EXPECT_EQ(kesto_input_focus(workspace, search, 1), 1);
    model_.erase(search);
    workspace_->render();
    QApplication::processEvents();
    EXPECT_FALSE(field.hasFocus());
    EXPECT_EQ(kesto_input_focus(workspace, search, 1), 0);
}

} // namespace
