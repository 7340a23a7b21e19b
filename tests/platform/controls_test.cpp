// Declaring native buttons and choices frame by frame: reuse and hiding, the two-state list,
// option lists, labels, the visibility test, tokens and the sidebar hover spring.
#include "boundary/kesto.h"
#include "platform/controls_fake_core.hpp"
#include "platform/controls_support.hpp"
#include "platform/kesto/controls.hpp"
#include "platform/kesto/controls_hover.hpp"
#include "platform/kesto/controls_tokens.hpp"

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QTextDocument>

#include <gmock/gmock.h>

#include <limits>
#include <string>

namespace {

using kesto::CanvasControls;
using kesto::KestoButton;
using kesto::KestoChoice;

constexpr std::int32_t workspace = 3;
constexpr std::int32_t sidebar = 1;
constexpr std::int32_t settings = 0x7fffffff;

class ControlsTest : public testing::Test {
protected:
    void SetUp() override {
        fake::ResetCore();
        window_ = std::make_unique<fake::TestWindow>();
        canvases_[workspace] = &window_->addCanvas(workspace, QRect(200, 40, 760, 600));
        canvases_[sidebar] = &window_->addCanvas(sidebar, QRect(0, 40, 200, 600));
        canvases_[settings] = &window_->addCanvas(settings, QRect(0, 0, 1000, 40));
    }

    void frame(std::int32_t surface, std::function<void()> declarations) {
        fake::core().frames[surface] = std::move(declarations);
        canvases_[surface]->render();
    }
    void frame(std::function<void()> declarations) { frame(workspace, std::move(declarations)); }

    static KestoButton* button(std::int32_t surface, std::int32_t action) {
        CanvasControls* controls = kesto::FindControls(surface);
        return controls ? controls->controls[action].data() : nullptr;
    }
    static KestoChoice* choice(std::int32_t surface, std::int32_t base) {
        CanvasControls* controls = kesto::FindControls(surface);
        return controls ? controls->choices[base].data() : nullptr;
    }

    std::unique_ptr<fake::TestWindow> window_;
    std::map<std::int32_t, kesto::KestoCanvas*> canvases_;
};

TEST_F(ControlsTest, ButtonIsReusedHiddenWhenUndeclaredAndKeepsItsTooltip) {
    frame([] {
        kesto_control(workspace, 10, "Refresh", 0, 20.4, 30.6, 80.2, 24);
        kesto_control_tip(workspace, 10, "Reload quotes");
    });
    KestoButton* first = button(workspace, 10);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->geometry(), QRect(20, 31, 81, 24));
    EXPECT_EQ(first->accessibleName(), "Refresh");
    EXPECT_EQ(kesto_control_visible(workspace, 10), 1);

    frame([] {});
    EXPECT_TRUE(first->isHidden());
    EXPECT_EQ(kesto_control_visible(workspace, 10), 0);

    frame([] { kesto_control(workspace, 10, "Refresh", 0, 20, 30, 80, 24); });
    EXPECT_EQ(button(workspace, 10), first);
    EXPECT_FALSE(first->isHidden());
    EXPECT_EQ(first->tooltip(), "Reload quotes");
}

TEST_F(ControlsTest, IgnoresDeclarationsWithoutCanvas) {
    frame([] {
        kesto_control(-1, 10, "x", 0, 0, 0, 10, 10);
        kesto_control(42, 10, "x", 0, 0, 0, 10, 10);
        kesto_choice(42, 500, R"(["a"])", 0, 0, 0, 10, 10);
        kesto_control_tip(42, 10, "tip");
    });
    EXPECT_EQ(kesto::FindControls(42), nullptr);
    EXPECT_EQ(kesto_control_visible(-1, 10), 0);
    EXPECT_EQ(kesto_control_pressed(42, 10), 0);
    EXPECT_EQ(kesto_control_token(42, 10, 0), 0u);
}

TEST_F(ControlsTest, ChoosesTwoStateButtonsFromTheListAndFlags) {
    struct Case {
        std::int32_t surface;
        std::int32_t action;
        const char* label;
        std::uint32_t flags;
        bool twoState;
        bool on;
    };
    constexpr std::int32_t paneSlot2 = 100000 + 2 * 16384;
    const Case cases[] = {
        {workspace, 2103, "", 1, true, true},
        {workspace, 2103, "", 0, true, false},
        {workspace, paneSlot2 + 2103, "", 1, true, true},
        {sidebar, 3400, "", 1, true, true},
        {workspace, 3400, "", 1, false, false},
        {sidebar, 10000, "", 1, false, false},
        {workspace, 10000, "", 1, true, true},
        {sidebar, -5, "", 1, true, true},
        {workspace, -5, "", 1, false, false},
        {workspace, 714, "1M ago", 1, true, true},
        {workspace, 714, "3M ago", 1, false, false},
        {workspace, 999, "", 3, true, true},
        {workspace, 999, "", 1, false, false},
    };
    for (const Case& c : cases) {
        frame(c.surface, [&] { kesto_control(c.surface, c.action, c.label, c.flags, 0, 0, 20, 20); });
        const KestoButton* declared = button(c.surface, c.action);
        ASSERT_NE(declared, nullptr);
        EXPECT_EQ(declared->isCheckable(), c.twoState) << c.surface << " " << c.action << " " << c.label;
        EXPECT_EQ(declared->isChecked(), c.on) << c.surface << " " << c.action << " " << c.label;
    }
}

TEST_F(ControlsTest, TabControlIsTwoStateAndForwardsDrags) {
    frame([] { kesto_tab_control(workspace, 7000, "Chart", 1, 0, 0, 90, 24); });
    KestoButton* tab = button(workspace, 7000);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->forwardsDrag && tab->isCheckable() && tab->isChecked());
    frame([] { kesto_control(workspace, 7000, "Chart", 0, 0, 0, 90, 24); });
    EXPECT_FALSE(tab->forwardsDrag || tab->isCheckable());
}

TEST_F(ControlsTest, ChoiceWithAnInvalidOptionListIsHiddenAfterTheFrame) {
    std::string many = "[";
    for (int i = 0; i < 1025; ++i) many += i == 0 ? "\"a\"" : ",\"a\"";
    many += "]";
    const std::string longOption = "[\"" + std::string(129, 'x') + "\"]";
    const std::string longText = "[\"" + std::string(65536, 'x') + "\"]";
    const std::string cases[] = {many,         R"([""])",    longOption, longText,
                                 R"({"a":1})", R"(["a",1])", "[]",       "not json"};
    for (const std::string& options : cases) {
        frame([] { kesto_choice(workspace, 2100, R"(["1m","5m","1h"])", 0, 0, 0, 120, 24); });
        ASSERT_EQ(kesto_control_visible(workspace, 2100), 1);
        frame([&] { kesto_choice(workspace, 2100, options.c_str(), 0, 0, 0, 120, 24); });
        EXPECT_EQ(kesto_control_visible(workspace, 2100), 0) << options.substr(0, 40);
        EXPECT_EQ(choice(workspace, 2100)->count(), 3) << options.substr(0, 40);
    }
}

TEST_F(ControlsTest, ChoiceAcceptsOptionsAtTheirBounds) {
    // 128 UTF-16 units, one of them a pair.
    const std::string longest = "[\"" + std::string(126, 'x') + "\xF0\x9F\x93\x88\"]";
    frame([&] { kesto_choice(workspace, 2100, longest.c_str(), 0, 0, 0, 120, 24); });
    EXPECT_EQ(kesto_control_visible(workspace, 2100), 1);
}

TEST_F(ControlsTest, ChoiceClampsTheSelectionAndCentresVertically) {
    const std::pair<std::int32_t, int> cases[] = {{-5, 0}, {1, 1}, {99, 2}};
    for (const auto& [selected, shown] : cases) {
        frame([&] { kesto_choice(workspace, 2100, R"(["1m","5m","1h"])", selected, 10, 100, 120, 60); });
        EXPECT_EQ(choice(workspace, 2100)->currentIndex(), shown) << selected;
    }
    const QRect frame = choice(workspace, 2100)->geometry();
    EXPECT_NEAR(frame.center().y(), 130, 1);
    EXPECT_EQ(frame.width(), 120);
}

TEST_F(ControlsTest, ChoiceAnswersForEveryItemAction) {
    frame([] { kesto_choice(workspace, 2100, R"(["1m","5m","1h"])", 0, 0, 0, 120, 24); });
    EXPECT_EQ(kesto_control_visible(workspace, 2102), 1);
    EXPECT_EQ(kesto_control_visible(workspace, 2103), 0);
    EXPECT_EQ(kesto_control_visible(workspace, 2099), 0);
}

TEST_F(ControlsTest, LabelsChoicesByTheirBaseAction) {
    const std::tuple<std::int32_t, std::int32_t, const char*> cases[] = {
        {workspace, 16000, "Crypto environment"},
        {workspace, 100000 + 500, "Portfolio view"},
        {workspace, 9600, "Layout actions"},
        {workspace, 400, "Chart options"},
        {settings, 400, "Appearance"},
        {workspace, 13000, "Security actions"},
    };
    for (const auto& [surface, base, label] : cases) {
        frame(surface, [&] { kesto_choice(surface, base, R"(["a"])", 0, 0, 0, 80, 20); });
        EXPECT_EQ(choice(surface, base)->accessibleName(), label) << base;
    }
}

// The palette each combo box is drawn with, which keys the style's cached pictures of it.
class ComboPalettes : public QProxyStyle {
public:
    ComboPalettes() : QProxyStyle(QStringLiteral("Fusion")) {}
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control == CC_ComboBox) keys.push_back(option->palette.cacheKey());
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    mutable std::vector<qint64> keys;
};

TEST_F(ControlsTest, ChoicesShareTheStylesPicturesOfThem) {
    // Once the theme has set the application palette, each new widget has a copy of its own.
    const std::int32_t theme = kesto_get_theme();
    kesto_set_theme(1);
    ComboPalettes style;
    // The same choice in a window opened anew each time, as the settings window is.
    for (int opened = 0; opened < 2; ++opened) {
        fake::TestWindow window;
        canvases_[settings] = &window.addCanvas(settings, QRect(0, 0, 1000, 40));
        frame(settings, [] { kesto_choice(settings, 400, R"(["Light","Dark"])", 0, 0, 0, 120, 24); });
        KestoChoice* drawn = choice(settings, 400);
        drawn->setStyle(&style);
        drawn->grab();
        drawn->setStyle(nullptr);
    }
    kesto_set_theme(theme);
    ASSERT_EQ(style.keys.size(), 2U);
    EXPECT_EQ(style.keys[0], style.keys[1]);
}

TEST_F(ControlsTest, RangeChoiceHeaderCannotBeChosen) {
    frame([] { kesto_choice(workspace, 1999, R"(["Range","1D","5D"])", 1, 0, 0, 80, 20); });
    const auto* model = qobject_cast<QStandardItemModel*>(choice(workspace, 1999)->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(0)->isEnabled());
    EXPECT_TRUE(model->item(1)->isEnabled());
}

TEST_F(ControlsTest, ControlsThatCannotBeSeenAreNotVisible) {
    const std::function<void()> declarations[] = {
        [] { kesto_control(workspace, 10, "", 0, 5000, 10, 20, 20); }, // outside the window
        [] { kesto_control(workspace, 10, "", 0, 10, 10, 0, 20); },    // empty
        [] {
            kesto_set_opacity(0.005);
            kesto_control(workspace, 10, "", 0, 10, 10, 20, 20);
        },
    };
    for (const auto& declare : declarations) {
        frame([&] { declare(); });
        EXPECT_EQ(kesto_control_visible(workspace, 10), 0);
    }
    frame([] { kesto_control(workspace, 10, "", 0, 10, 10, 20, 20); });
    EXPECT_EQ(kesto_control_visible(workspace, 10), 1);

    QDialog confirmation(&window_->widget());
    confirmation.setModal(true);
    confirmation.show();
    EXPECT_EQ(kesto_control_visible(workspace, 10), 0);
    confirmation.hide();
    EXPECT_EQ(kesto_control_visible(workspace, 10), 1);
}

TEST_F(ControlsTest, TooltipsShowOutsideTextAsTyped) {
    const std::string tip = "<b>AAPL</b> & co\nline two";
    frame([&] {
        kesto_control(workspace, 10, "", 0, 0, 0, 20, 20);
        kesto_control_tip(workspace, 10, tip.c_str());
    });
    QTextDocument shown;
    shown.setHtml(button(workspace, 10)->toolTip());
    EXPECT_EQ(shown.toPlainText().toStdString(), tip);
    frame([] {
        kesto_control(workspace, 10, "", 0, 0, 0, 20, 20);
        kesto_control_tip(workspace, 10, nullptr);
    });
    EXPECT_TRUE(button(workspace, 10)->toolTip().isEmpty());
}

TEST_F(ControlsTest, TokenStaysWhileTheIdentityStays) {
    auto declare = [](const char* tip, const char* options) {
        kesto_control(workspace, 10, "Buy", 0, 0, 0, 40, 20);
        kesto_control_tip(workspace, 10, tip);
        kesto_choice(workspace, 2100, options, 0, 50, 0, 80, 20);
    };
    frame([&] { declare("a", R"(["x","y"])"); });
    const std::uint64_t button = kesto_control_token(workspace, 10, 7);
    const std::uint64_t item = kesto_control_token(workspace, 2101, 7);
    EXPECT_NE(button, 0u);
    EXPECT_NE(item, 0u);
    EXPECT_NE(button, item);

    frame([&] { declare("a", R"(["x","y"])"); });
    EXPECT_EQ(kesto_control_token(workspace, 10, 7), button);
    EXPECT_EQ(kesto_control_token(workspace, 2101, 7), item);

    EXPECT_NE(kesto_control_token(workspace, 10, 8), button) << "context";
    const std::uint64_t context8 = kesto_control_token(workspace, 10, 8);
    frame([&] { declare("b", R"(["x","z"])"); });
    EXPECT_NE(kesto_control_token(workspace, 10, 8), context8) << "tooltip";
    EXPECT_NE(kesto_control_token(workspace, 2101, 7), item) << "items";
    const std::uint64_t beforeGeneration = kesto_control_token(workspace, 10, 8);
    ++fake::core().generation;
    EXPECT_NE(kesto_control_token(workspace, 10, 8), beforeGeneration) << "generation";

    frame([] {});
    EXPECT_EQ(kesto_control_token(workspace, 10, 8), 0u);
}

TEST(ControlTokens, NeverIssueZero) {
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {0, 1}, {41, 42}, {largest - 1, largest}, {largest, 1}};
    for (const auto& [previous, next] : cases) EXPECT_EQ(kesto::NextToken(previous), next) << previous;
}

TEST(SidebarHoverSpring, SettlesOnTheTargetWithoutOvershoot) {
    kesto::HoverSpring spring;
    int steps = 0;
    while ((spring.opacity != 1 || spring.velocity != 0) && steps < 120) {
        const double before = spring.opacity;
        spring = kesto::StepHoverSpring(spring, 1, 1.0 / 60);
        EXPECT_GE(spring.opacity, before);
        EXPECT_LE(spring.opacity, 1.0);
        ++steps;
    }
    EXPECT_EQ(spring.opacity, 1.0);
    EXPECT_EQ(spring.velocity, 0.0);
    EXPECT_GT(steps, 10);
    EXPECT_LT(steps, 60);
}

TEST(SidebarHoverSpring, ClampsLongSteps) {
    EXPECT_EQ(kesto::StepHoverSpring({}, 1, 10).opacity, kesto::StepHoverSpring({}, 1, 0.1).opacity);
    EXPECT_EQ(kesto::StepHoverSpring({}, 1, -1).opacity, 0.0);
}

TEST_F(ControlsTest, SidebarRowHoverAnimatesToTheTarget) {
    frame(sidebar, [] { kesto_control(sidebar, -4, "AAPL", 0, 0, 0, 180, 28); });
    KestoButton* row = button(sidebar, -4);
    QEnterEvent enter(QPointF(5, 5), row->mapTo(row->window(), QPointF(5, 5)),
                      row->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(row, &enter);
    EXPECT_LT(row->hoverOpacity, 1.0);
    EXPECT_TRUE(fake::WaitUntil([row] { return row->hoverOpacity == 1.0 && row->hoverVelocity == 0; }));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    EXPECT_TRUE(fake::WaitUntil([row] { return row->hoverOpacity < 0.5; }));
    kesto::StopSidebarRowHover();
    EXPECT_EQ(row->hoverOpacity, 0.0);
    EXPECT_EQ(row->hoverVelocity, 0.0);
}

} // namespace
