// Popout windows and the settings window over the real main window, on two offscreen screens:
// placement and clamping, the one answer with the real geometry, throttled reports of the user's
// moves, focus, and user and program closes.
#include "boundary/kesto.h"
#include "platform/controls_fake_core.hpp"
#include "platform/controls_support.hpp"
#include "platform/kesto/application.hpp"
#include "platform/kesto/controls_registry.hpp"
#include "platform/kesto/focus.hpp"
#include "platform/kesto/inputs.hpp"
#include "platform/kesto/keyboard.hpp"
#include "platform/kesto/popouts.hpp"

#include <QApplication>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMoveEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gmock/gmock.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {

using kesto::KestoPopout;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::int32_t settings = 0x7fffffff;
constexpr double open = std::nan("");

// Two screens side by side; the primary one's bottom edge is y = 0 upward, so the second screen,
// 200 points shorter, spans y 200 to 1000 upward.
constexpr const char* screens = R"({"screens":[
  {"name":"left","x":0,"y":0,"width":1600,"height":1000,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},
  {"name":"right","x":1600,"y":0,"width":1280,"height":800,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";

class PopoutTest : public testing::Test {
protected:
    void SetUp() override { fake::ResetCore(); }

    void TearDown() override {
        std::vector<std::int32_t> surfaces;
        for (const auto& [surface, popout] : kesto::PopoutRegistry()) surfaces.push_back(surface);
        for (const std::int32_t surface : surfaces) kesto_popout_close(surface);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kesto::Focus() = {};
    }

    static KestoPopout& popout(std::int32_t surface) { return *kesto::PopoutForSurface(surface); }
    static std::vector<std::string> reports() { return fake::CallsStartingWith("qiv_popout_geometry"); }
};

// Sets a window's frame as an agent does, against the current revision.
QJsonObject SetFrame(std::int32_t surface, const char* frame) {
    const std::string revision =
        QJsonDocument::fromJson(kesto_ui_state()).object().value("revision").toString().toStdString();
    return QJsonDocument::fromJson(kesto_ui_action("window.set_frame", frame, -1, surface, revision.c_str()))
        .object();
}

TEST_F(PopoutTest, AnOpenRequestIsCentredClampedAndAnsweredOnce) {
    ASSERT_EQ(kesto_popout_open_checked(7, 12, "AAPL Chart", open, open, 300, 200), 1);
    KestoPopout& window = popout(7);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(320, 240));
    // The frame (2 points around the content here) is centred on the main window's screen.
    EXPECT_EQ(window.frameGeometry(), QRect(638, 378, 324, 244));
    EXPECT_THAT(reports(), ElementsAre("qiv_popout_geometry 7 638 378 320 240"));

    ASSERT_EQ(kesto_popout_open_checked(7, 12, "AAPL Chart", open, open, 300, 200), 1);
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(window.frameGeometry(), QRect(638, 378, 324, 244));
}

TEST_F(PopoutTest, AnExactRequestIsTakenAsItIsAndNotAnswered) {
    ASSERT_EQ(kesto_popout_open_checked(7, 12, "", 100, 300, 500, 400), 1);
    EXPECT_EQ(popout(7).geometry(), QRect(102, 1000 - 300 - 404 + 2, 500, 400));
    EXPECT_THAT(reports(), IsEmpty());
}

TEST_F(PopoutTest, RequestsAreKeptOnTheVisibleAreaOfOneScreen) {
    struct Case {
        double x, y, w, h;
        std::string report;
        std::string screen;
    };
    const Case cases[] = {
        // Wider than the screen: cut to its width.
        {0, 100, 5000, 300, "qiv_popout_geometry 5 0 100 1600 300", "left"},
        // Far off to the right: no screen holds the point, so the main window's does.
        {10000, 100, 400, 300, "qiv_popout_geometry 6 1196 100 400 300", "left"},
        // Taller than the screen: a title bar's room is kept.
        {100, 0, 400, 5000, "qiv_popout_geometry 7 100 0 400 970", "left"},
        // On the second screen, and pushed down below its top.
        {2000, 900, 400, 300, "qiv_popout_geometry 8 2000 696 400 300", "right"},
    };
    std::int32_t surface = 5;
    for (const Case& c : cases) {
        ASSERT_EQ(kesto_popout_open_checked(surface, 12, "x", c.x, c.y, c.w, c.h), 1);
        EXPECT_EQ(popout(surface).screen()->name().toStdString(), c.screen) << c.report;
        ++surface;
    }
    EXPECT_THAT(reports(), ElementsAre(cases[0].report, cases[1].report, cases[2].report, cases[3].report));
}

TEST_F(PopoutTest, WindowsCarryTheirIdentifiersAndTitles) {
    kesto_popout_open_checked(7, 12, nullptr, open, open, open, open);
    kesto_popout_open_checked(8, 13, "Book [*] BTC", open, open, open, open);
    EXPECT_EQ(popout(7).objectName(), "qiv.pane.12");
    EXPECT_EQ(popout(7).windowTitle(), "qiv Pane");
    EXPECT_EQ(popout(7).size(), QSize(640, 480));
    EXPECT_EQ(popout(8).windowHandle()->title(), "Book [*] BTC") << "shown as written";
    EXPECT_EQ(popout(8).accessibleName(), "Book [*] BTC");
    EXPECT_EQ(kesto::CanvasForSurface(8)->window(), &popout(8));
}

TEST_F(PopoutTest, RefusesWhatItCannotOpen) {
    EXPECT_EQ(kesto_popout_open_checked(4, 12, "x", open, open, open, open), 0);
    EXPECT_EQ(kesto_popout_open_checked(7, 0, "x", open, open, open, open), 0);
    kesto::nativeShuttingDown = true;
    EXPECT_EQ(kesto_popout_open_checked(7, 12, "x", open, open, open, open), 0);
    kesto::nativeShuttingDown = false;
    EXPECT_TRUE(kesto::PopoutRegistry().empty());
}

TEST_F(PopoutTest, AnotherPaneOnASurfaceReplacesItsWindowQuietly) {
    kesto_popout_open_checked(9, 11, "Old", open, open, open, open);
    const QPointer<KestoPopout> old = &popout(9);
    kesto_popout_open_checked(9, 12, "New", open, open, open, open);
    EXPECT_EQ(popout(9).objectName(), "qiv.pane.12");
    EXPECT_NE(&popout(9), old.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(old, nullptr);
    EXPECT_THAT(fake::CallsStartingWith("qiv_popout_closed"), IsEmpty());
}

TEST_F(PopoutTest, TheUsersMovesAreReportedAtMostOncePerInterval) {
    kesto_popout_open_checked(7, 12, "x", 100, 300, 400, 300);
    KestoPopout& window = popout(7);
    // The report of the window's current place, y upward on the 1000-point-tall primary screen.
    const auto here = [&] {
        const QRect frame = window.frameGeometry();
        return "qiv_popout_geometry 7 " + std::to_string(frame.x()) + " " +
               std::to_string(1000 - frame.y() - frame.height()) + " 400 300";
    };
    // Two bursts of moves: each is held back while the interval runs and then reported once, at
    // the window's final place, no sooner than 200 ms after the burst's first move. A burst that
    // a loaded machine spreads over more than the interval proves nothing and is made again.
    const auto burstOfMoves = [&](std::size_t reported) {
        const auto start = std::chrono::steady_clock::now();
        for (int step = 0; step < 5; ++step) {
            window.move(window.pos() + QPoint(1, 0));
            QApplication::processEvents();
        }
        const bool quick = std::chrono::steady_clock::now() - start < std::chrono::milliseconds(150);
        if (quick) {
            EXPECT_EQ(reports().size(), reported) << "held back";
            EXPECT_TRUE(window.geometryPending());
        }
        EXPECT_TRUE(fake::WaitUntil([&] { return !window.geometryPending(); }));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(199));
        return quick;
    };
    for (std::size_t burst = 1; burst <= 2; ++burst) {
        bool quick = false;
        for (int attempt = 0; attempt < 5 && !quick; ++attempt) {
            const std::size_t before = reports().size();
            quick = burstOfMoves(before);
            if (quick) {
                ASSERT_EQ(reports().size(), before + 1) << "burst " << burst;
            }
        }
        ASSERT_TRUE(quick) << "no burst of moves fitted in the interval";
        EXPECT_EQ(reports().back(), here());
    }
}

TEST_F(PopoutTest, TheProgramsOwnMovesAreNotReportedBackWhenTheyArriveLate) {
    kesto_popout_open_checked(7, 12, "x", 100, 300, 400, 300);
    kesto_popout_open_checked(7, 12, "x", 160, 320, 500, 350);
    KestoPopout& window = popout(7);
    EXPECT_EQ(window.frameGeometry(), QRect(160, 1000 - 320 - 354, 504, 354));
    // On X11 the window system confirms the frame after the call has returned.
    QMoveEvent late(window.pos(), QPoint(100, 396));
    QApplication::sendEvent(&window, &late);
    EXPECT_FALSE(window.geometryPending());

    // The user's move is the window's own.
    window.move(window.pos() + QPoint(5, 0));
    EXPECT_TRUE(fake::WaitUntil([] { return !reports().empty(); }));
    EXPECT_THAT(reports(), ElementsAre("qiv_popout_geometry 7 165 320 500 350"));
}

TEST_F(PopoutTest, AMovedWindowStaysWhereTheUserPutItUntilAskedElsewhere) {
    kesto_popout_open_checked(7, 12, "x", 100, 300, 400, 300);
    KestoPopout& window = popout(7);
    window.move(300, 200);
    window.reportGeometry();
    kesto_popout_open_checked(7, 12, "x", 100, 300, 400, 300);
    EXPECT_EQ(window.pos(), QPoint(300, 200));
    kesto_popout_open_checked(7, 12, "x", 120, 300, 400, 300);
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(120, 1000 - 300 - 304));
}

TEST_F(PopoutTest, AnAgentsFrameIsReportedOnceAndBecomesTheFrameLastAskedFor) {
    kesto_popout_open_checked(7, 12, "x", 100, 300, 400, 300);
    KestoPopout& window = popout(7);
    const QJsonObject reply = SetFrame(7, R"({"x":200,"y":300,"width":500,"height":400})");
    ASSERT_EQ(reply.value("ok"), 1) << reply.value("error").toString().toStdString();
    EXPECT_EQ(window.frameGeometry(), QRect(200, 1000 - 300 - 404, 504, 404));
    EXPECT_THAT(reports(), ElementsAre("qiv_popout_geometry 7 200 300 500 400"));
    // The window system's late confirmation of that frame is not the user's move.
    QMoveEvent late(window.pos(), QPoint(102, 398));
    QApplication::sendEvent(&window, &late);
    EXPECT_FALSE(window.geometryPending());

    // The core asking for its earlier frame again moves the window back.
    kesto_popout_open_checked(7, 12, "x", 100, 300, 400, 300);
    EXPECT_EQ(window.frameGeometry(), QRect(100, 1000 - 300 - 304, 404, 304));
}

TEST_F(PopoutTest, AnAgentCannotMakeTheMainWindowSmallerThanItsMinimum) {
    QMainWindow& main = *kesto::MainWindow();
    const QRect before = main.geometry();
    const QJsonObject reply = SetFrame(0, R"({"x":40,"y":200,"width":400,"height":300})");
    ASSERT_EQ(reply.value("ok"), 1) << reply.value("error").toString().toStdString();
    EXPECT_EQ(main.centralWidget()->size(), QSize(900, 560)) << "below the menu bar";
    EXPECT_EQ(SetFrame(0, R"({"x":40,"y":200,"width":319,"height":300})").value("error"),
              "InvalidWindowFrame");
    main.setGeometry(before);
}

TEST_F(PopoutTest, TheUserClosesAWindowAndTheWorkspaceTakesTheFocus) {
    kesto_popout_open_checked(7, 12, "x", open, open, open, open);
    const QPointer<KestoPopout> window = &popout(7);
    kesto_popout_focus(7);
    ASSERT_EQ(kesto::Focus().activeSurface, 7);

    {
        QDialog alert(kesto::MainWindow());
        alert.setModal(true);
        alert.show();
        EXPECT_FALSE(window->close()) << "refused while a modal window is up";
    }
    EXPECT_TRUE(window->isVisible());

    fake::core().calls.clear();
    fake::core().focused.clear();
    EXPECT_TRUE(window->close());
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_popout_closed 7"));
    EXPECT_THAT(fake::core().focused, ElementsAre(3));
    EXPECT_EQ(kesto::PopoutForSurface(7), nullptr);
    EXPECT_EQ(kesto::CanvasForSurface(7), nullptr);
    EXPECT_EQ(kesto::Focus().activeSurface, 3);
    EXPECT_EQ(kesto::Focus().commandSurface, 3);
}

TEST_F(PopoutTest, ClosingTheSettingsWindowHandsOverItsLastEditFirst) {
    ASSERT_EQ(kesto_preferences_open(), 1);
    KestoPopout& window = popout(settings);
    fake::core().frames[settings] = [] {
        kesto_input(settings, 600, "", "Search settings", 20, 20, 200, 24);
    };
    kesto::CanvasForSurface(settings)->render();
    QWidget& field = *kesto::FindControls(settings)->inputs[600];
    fake::SendKey(field, Qt::Key_T, Qt::NoModifier, "t");
    fake::core().calls.clear();
    window.close();
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_input 600 t", "qiv_popout_closed 2147483647"));
}

TEST_F(PopoutTest, EscapeClosesTheSettingsWindowOnceNoFieldHoldsTheKeys) {
    kesto::keyboard::InstallKeyFilter();
    ASSERT_EQ(kesto_preferences_open(), 1);
    const QPointer<KestoPopout> window = &popout(settings);
    fake::core().frames[settings] = [] {
        kesto_input(settings, 600, "", "Search settings", 20, 20, 200, 24);
    };
    kesto::CanvasForSurface(settings)->render();
    const auto escape = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window->windowHandle(), &press);
    };
    QWidget& field = *kesto::FindControls(settings)->inputs[600];
    field.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(fake::WaitUntil([&] { return field.hasFocus(); }));
    fake::core().calls.clear();
    escape();
    EXPECT_THAT(fake::CallsStartingWith("qiv_popout_closed"), IsEmpty()) << "the field takes it first";

    kesto::CanvasForSurface(settings)->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(fake::WaitUntil([&] { return !field.hasFocus(); }));
    escape();
    EXPECT_THAT(fake::CallsStartingWith("qiv_popout_closed"), ElementsAre("qiv_popout_closed 2147483647"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(PopoutTest, TheProgramClosesAWindowWithoutTellingTheCore) {
    kesto_popout_open_checked(7, 12, "x", open, open, open, open);
    fake::core().frames[7] = [] { kesto_input(7, 600, "", "Filter", 20, 40, 200, 24); };
    kesto::CanvasForSurface(7)->render();
    auto& field = static_cast<kesto::KestoInput&>(*kesto::FindControls(7)->inputs[600]);
    fake::SendKey(field, Qt::Key_T, Qt::NoModifier, "t");
    ASSERT_TRUE(field.pending());
    kesto::Focus().commandSurface = 7;
    fake::core().calls.clear();

    kesto_popout_close(7);
    EXPECT_FALSE(field.pending()) << "the unreported edit goes with the window";
    EXPECT_THAT(fake::core().calls, IsEmpty());
    EXPECT_EQ(kesto::PopoutForSurface(7), nullptr);
    EXPECT_EQ(kesto::Focus().commandSurface, 3);
}

TEST_F(PopoutTest, TheSettingsWindowOpensCentredAndTakesTheFocus) {
    ASSERT_EQ(kesto_preferences_open(), 1);
    KestoPopout& window = popout(settings);
    EXPECT_EQ(window.objectName(), "qiv.settings");
    EXPECT_EQ(window.windowTitle(), "qiv Settings");
    EXPECT_EQ(window.size(), QSize(780, 680));
    EXPECT_EQ(window.minimumSize(), QSize(720, 600));
    EXPECT_EQ(kesto::Focus().activeSurface, settings);
    EXPECT_TRUE(fake::WaitUntil([&] { return window.isActiveWindow(); }));
    EXPECT_THAT(fake::core().focused, IsEmpty()) << "the program's own focus change is not reported";

    // Asked again, the same window comes forward.
    ASSERT_EQ(kesto_preferences_open(), 1);
    EXPECT_EQ(&popout(settings), &window);
}

TEST_F(PopoutTest, FocusGoesToTheMainWindowOrAPopoutOnly) {
    kesto_popout_open_checked(7, 12, "x", open, open, open, open);
    kesto_popout_focus(7);
    ASSERT_TRUE(fake::WaitUntil([] { return popout(7).isActiveWindow(); }));
    kesto_popout_focus(4);
    kesto_popout_focus(99);
    EXPECT_EQ(kesto::Focus().activeSurface, 7);

    kesto_popout_focus(3);
    EXPECT_TRUE(fake::WaitUntil([] { return kesto::MainWindow()->isActiveWindow(); }));
    EXPECT_EQ(kesto::Focus().activeSurface, 3);
    EXPECT_THAT(fake::core().focused, IsEmpty());

    // The user's own switch is reported.
    popout(7).activateWindow();
    EXPECT_TRUE(fake::WaitUntil([] { return !fake::core().focused.empty(); }));
    EXPECT_THAT(fake::core().focused, ElementsAre(7));
}

} // namespace

// The tests run inside the real application, with its main window up.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::string folder = std::getenv("XDG_CONFIG_HOME");
    const std::string configuration = folder + "/screens.json";
    std::ofstream(configuration) << screens;
    ::setenv("QIV_KESTO_SOCKET", (folder + "/rpc.sock").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + configuration).c_str(), 1);
    kesto::EnsureApplication();
    int result = 1;
    QTimer::singleShot(0, [&result] {
        // The launch's own activation of the main window arrives first.
        fake::WaitUntil([] { return kesto::MainWindow()->isActiveWindow(); });
        result = RUN_ALL_TESTS();
        QCoreApplication::exit(0);
    });
    kesto_run();
    return result;
}
