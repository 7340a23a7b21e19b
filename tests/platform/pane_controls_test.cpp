// The native controls of a pane that is gone are destroyed instead of being kept hidden for ever.
#include "boundary/kesto.h"
#include "platform/controls_fake_core.hpp"
#include "platform/controls_support.hpp"
#include "platform/kesto/controls.hpp"
#include "platform/kesto/inputs.hpp"

#include <QApplication>

#include <gmock/gmock.h>

#include <algorithm>
#include <utility>

namespace {

constexpr std::int32_t workspace = 3;

constexpr std::int32_t PaneAction(std::int32_t pane, std::int32_t local) {
    return 100000 + pane * 16384 + local;
}

class PaneControlsTest : public testing::Test {
protected:
    void SetUp() override {
        fake::ResetCore();
        window_ = std::make_unique<fake::TestWindow>();
        canvas_ = &window_->addCanvas(workspace, QRect(0, 0, 800, 600));
        fake::core().frames[workspace] = [this] {
            for (const std::int32_t pane : panes_) {
                kesto_control(workspace, PaneAction(pane, 9005), "Dock Pane", 0, 10, 10, 80, 22);
                kesto_choice(workspace, PaneAction(pane, 2100), R"(["1m","5m"])", 0, 100, 10, 80, 22);
                kesto_input(workspace, PaneAction(pane, 600), "", "Filter", 200, 10, 120, 22);
            }
            kesto_control(workspace, 10, "Refresh", 0, 400, 10, 80, 22);
        };
        canvas_->render();
    }

    static bool Holds(std::int32_t pane) {
        const kesto::CanvasControls& controls = *kesto::FindControls(workspace);
        return controls.controls.contains(PaneAction(pane, 9005)) &&
               controls.choices.contains(PaneAction(pane, 2100)) &&
               controls.inputs.contains(PaneAction(pane, 600));
    }
    static bool HoldsNone(std::int32_t pane) {
        const kesto::CanvasControls& controls = *kesto::FindControls(workspace);
        return !controls.controls.contains(PaneAction(pane, 9005)) &&
               !controls.choices.contains(PaneAction(pane, 2100)) &&
               !controls.inputs.contains(PaneAction(pane, 600));
    }

    std::unique_ptr<fake::TestWindow> window_;
    kesto::KestoCanvas* canvas_ = nullptr;
    std::vector<std::int32_t> panes_ = {5, 6};
};

TEST_F(PaneControlsTest, AGonePaneLosesItsHiddenControls) {
    const QPointer<kesto::KestoButton> dock = kesto::FindControls(workspace)->controls[PaneAction(5, 9005)];
    panes_ = {6};
    canvas_->render();
    kesto_forget_pane(5);
    EXPECT_TRUE(HoldsNone(5));
    EXPECT_TRUE(Holds(6));
    EXPECT_TRUE(kesto::FindControls(workspace)->controls.contains(10));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dock, nullptr);
}

TEST_F(PaneControlsTest, AShownControlGoesWithTheFirstFrameThatDropsIt) {
    kesto_forget_pane(5);
    EXPECT_TRUE(Holds(5)) << "still on screen until the next frame";
    canvas_->render();
    EXPECT_TRUE(Holds(5)) << "declared again: a pane of that id is back";

    kesto_forget_pane(5);
    panes_ = {6};
    canvas_->render();
    EXPECT_TRUE(HoldsNone(5));
    panes_ = {5, 6};
    canvas_->render();
    EXPECT_TRUE(Holds(5)) << "a later declaration makes new controls";
    EXPECT_EQ(kesto_control_visible(workspace, PaneAction(5, 9005)), 1);
}

TEST_F(PaneControlsTest, ASecurityRowControlGoesWithTheFirstFrameWithoutIt) {
    // Each frame draws the rows under new ids, as a pane opened again or a row that changed does;
    // -4 (not a row's id) is drawn in the first frame only.
    std::int32_t next = -3;
    bool first = true;
    fake::core().frames[workspace] = [&] {
        for (int row = 0; row < 4; ++row, next -= 3)
            kesto_control(workspace, next, "AAPL", 0, 10, 40 + row * 20, 200, 18);
        if (std::exchange(first, false)) kesto_control(workspace, -4, "Layout", 0, 10, 200, 200, 18);
    };
    for (int frame = 0; frame < 50; ++frame) canvas_->render();
    const kesto::CanvasControls& controls = *kesto::FindControls(workspace);
    const auto rows = std::ranges::count_if(
        controls.controls, [](const auto& entry) { return entry.first < 0 && entry.first % 3 == 0; });
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(kesto_control_visible(workspace, next + 3), 1);
    EXPECT_TRUE(controls.controls.contains(-4)) << "kept hidden until its pane or canvas goes";
}

TEST_F(PaneControlsTest, GlobalIdsBelongToNoPane) {
    kesto_forget_pane(0);
    panes_ = {};
    canvas_->render();
    kesto_forget_pane(0);
    EXPECT_TRUE(kesto::FindControls(workspace)->controls.contains(10));
    EXPECT_TRUE(Holds(5));
}

} // namespace
