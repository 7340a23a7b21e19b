#include "platform/kesto/application.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/drawing/fonts.hpp"
#include "platform/kesto/focus.hpp"
#include "platform/kesto/frame_clock.hpp"
#include "platform/kesto/menu.hpp"
#include "platform/kesto/preferences.hpp"
#include "platform/kesto/root.hpp"
#include "platform/kesto/sidebar_spring.hpp"
#include "platform/kesto/smoke.hpp"
#include "platform/kesto/theme.hpp"
#include "platform/kesto/warm_up.hpp"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QImageReader>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace kesto {

namespace {

constexpr QSize launchSize{1440, 940};
constexpr QSize minimumSize{900, 560};
// Room left around the window for the window manager's title bar and borders, in points.
constexpr QSize decorationAllowance{16, 48};
constexpr QSize smokeCompactSize{1180, 760};
constexpr auto tickInterval = std::chrono::milliseconds{1000};
constexpr double applicationFontSize = 13;

class KestoWindow;

// The eight bytes every PNG file begins with: enough for a reader to ask each format plugin
// whether it reads what follows.
constexpr char pngSignature[] = "\x89PNG\r\n\x1a\n";

struct Shell {
    // Fontconfig reads its configuration and font caches on first use, which the application
    // font is; read while start-up goes on, they cost no wait. The configuration it makes
    // becomes the default one that Qt's own calls then find.
    std::optional<WarmUp> fontconfig;
    QPointer<KestoWindow> window;
    QPointer<KestoRoot> root;
    std::unique_ptr<QTimer> tickTimer;
    // The first image Qt reads by its contents loads every image-format plugin to ask whether
    // one reads it; the menu bar's overflow icon is that image, so the plugins load ahead.
    std::optional<WarmUp> imageFormats;
    bool quitting = false;
    bool terminated = false;
};
Shell shell;

std::vector<LifecycleHooks>& lifecycleHooks() {
    static std::vector<LifecycleHooks> hooks;
    return hooks;
}

template <typename Member>
void runHooks(Member member) {
    for (const LifecycleHooks& hooks : lifecycleHooks()) {
        if (hooks.*member != nullptr) (hooks.*member)();
    }
}

std::vector<QPointer<QWidget>>& expectedActivations() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

// The main window: closing it quits, and its activation tells the core the workspace has focus.
class KestoWindow : public QMainWindow {
protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (NativeConfirmationOpen()) return;
        if (nativeShuttingDown) {
            event->accept();
            return;
        }
        Quit();
    }

    void changeEvent(QEvent* event) override {
        QMainWindow::changeEvent(event);
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) becameKey();
        if (event->type() == QEvent::WindowStateChange) {
            // Full screen and back: the core lays out for the new size.
            kesto_relayout();
        }
    }

private:
    void becameKey() {
        FocusState& focus = Focus();
        const bool expected = TakeExpectedActivation(this);
        if (focus.transferringCommandFocus || nativeShuttingDown || NativeConfirmationOpen()) return;
        if (focus.activeSurface != QIV_SURFACE_WORKSPACE) focus.popoutBeforeMain = focus.activeSurface;
        focus.activeSurface = QIV_SURFACE_WORKSPACE;
        focus.commandSurface = QIV_SURFACE_WORKSPACE;
        if (focus.programmaticFocusDepth == 0 && !expected) qiv_popout_focused(QIV_SURFACE_WORKSPACE);
    }
};

// SIGTERM and SIGINT quit through the same sequence as the menu: the handler only writes a byte
// that the event loop reads.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void watchSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        Quit();
    });
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

const char* panelKind() { return theme::VibrancyEnabled() ? "solid" : "solid (reduced transparency)"; }

// Sets the size of the root view; the window grows by its menu bar and frame around it.
void resizeContent(QSize content) {
    const QSize around = shell.window->size() - shell.root->size();
    shell.window->resize(content + around);
    shell.root->layoutNow();
}

void scheduleSmokeRun(QSize measured) {
    const char* value = std::getenv("QIV_KESTO_SMOKE_SECS");
    if (value == nullptr || value[0] == '\0') return;
    const auto seconds = smoke::parseSeconds(value);
    if (!seconds) {
        std::fputs("Ignoring QIV_KESTO_SMOKE_SECS: expected an integer from 1 to 600.\n", stderr);
        return;
    }
    const smoke::Schedule schedule = smoke::scheduleFor(*seconds);
    const auto after = [](double secondsFromNow) {
        return std::chrono::milliseconds{static_cast<long long>(secondsFromNow * 1000)};
    };
    QTimer::singleShot(after(schedule.compact), Qt::PreciseTimer, qApp, [] {
        if (shell.window == nullptr) return;
        resizeContent(smokeCompactSize);
        std::fprintf(stderr, "qiv smoke-resize: compact %.0fx%.0f\n", double(shell.root->width()),
                     double(shell.root->height()));
    });
    QTimer::singleShot(after(schedule.restore), Qt::PreciseTimer, qApp, [measured] {
        if (shell.window == nullptr) return;
        resizeContent(measured);
        std::fprintf(stderr, "qiv smoke-resize: restored %.0fx%.0f\n", double(shell.root->width()),
                     double(shell.root->height()));
    });
    QTimer::singleShot(after(schedule.quit), Qt::PreciseTimer, qApp, [] { Quit(); });
}

void launch() {
    // The window, its root and the five canvases.
    auto* window = new KestoWindow;
    window->setWindowTitle(QStringLiteral("qiv"));
    shell.window = window;
    std::array<KestoCanvas*, 5> canvases{};
    for (std::int32_t id = QIV_SURFACE_BACKDROP; id <= QIV_SURFACE_WATCHLIST_PANEL; ++id) {
        canvases[static_cast<std::size_t>(id)] = new KestoCanvas(id);
        RegisterCanvas(*canvases[static_cast<std::size_t>(id)]);
    }
    auto* root = new KestoRoot(canvases);
    shell.root = root;
    root->setMinimumSize(minimumSize);
    root->resize(launchSize);
    root->rebuildChrome();
    shell.imageFormats.reset();
    window->setMenuBar(BuildMenuBar(window));
    window->setCentralWidget(root);

    kesto_set_theme(kesto_get_theme());
    runHooks(&LifecycleHooks::launched);

    shell.tickTimer = std::make_unique<QTimer>();
    shell.tickTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(shell.tickTimer.get(), &QTimer::timeout, [] {
        if (!nativeShuttingDown) qiv_tick();
    });
    shell.tickTimer->start(tickInterval);

    // Shown at the launch size, centred, in front, with the workspace taking the keyboard. On a
    // screen too small for it (or a large scale factor) the window shrinks to fit, title bar
    // included, so that it can always be moved and its menus reached.
    QSize size = launchSize + QSize(0, window->menuBar()->sizeHint().height());
    if (const QScreen* screen = window->screen()) {
        const QRect available = screen->availableGeometry();
        size = size.boundedTo(available.size() - decorationAllowance).expandedTo(minimumSize);
        window->resize(size);
        const QPoint centred = available.center() - QPoint(size.width() / 2, size.height() / 2);
        window->move(centred.x() < available.left() ? available.left() : centred.x(),
                     centred.y() < available.top() ? available.top() : centred.y());
    } else {
        window->resize(size);
    }
    window->show();
    root->layoutNow();
    window->raise();
    window->activateWindow();
    canvases[QIV_SURFACE_WORKSPACE]->setFocus(Qt::OtherFocusReason);

    frame_clock::StartIfRequested();

    const QSize measured = root->size();
    std::fprintf(stderr, "qiv ready: window %.0fx%.0f; panels=%s; chart=QPainter\n", double(measured.width()),
                 double(measured.height()), panelKind());
    scheduleSmokeRun(measured);
}

void terminate() {
    shell.tickTimer.reset();
    runHooks(&LifecycleHooks::terminating);
    sidebar::Stop();
    frame_clock::Stop();
    nativeShuttingDown = true;
    qiv_shutdown();
    frame_clock::Stop();
    runHooks(&LifecycleHooks::terminated);
    ClearCanvases();
    preferences::SaveNow();
}

} // namespace

void PrepareApplication() {
    if (!shell.fontconfig) shell.fontconfig.emplace([] { FcInit(); });
}

void EnsureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "qiv";
    static char* argv[] = {name, nullptr};
    QApplication::setApplicationName(QStringLiteral("qiv"));
    QApplication::setDesktopSettingsAware(true);
    PrepareApplication();
    new QApplication(argc, argv);
    // Qt takes the user's locale for the whole C library; the core formats and parses numbers
    // and clock texts in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    QApplication::setStyle(QStringLiteral("Fusion"));
    shell.imageFormats.emplace([] {
        QBuffer signature;
        signature.setData(pngSignature, sizeof pngSignature - 1);
        QImageReader(&signature).format();
    });
    theme::RememberDesktopPalette();
    // Menus, dialogs and controls speak in the interface font too.
    shell.fontconfig->wait();
    QApplication::setFont(fonts::MakeFont(0, 0, applicationFontSize));
    InstallCanvasAccessibility();
}

void EndApplication() {
    runHooks(&LifecycleHooks::ended);
    shell.imageFormats.reset();
    delete shell.window.data();
    delete qApp;
}

QMainWindow* MainWindow() { return shell.window; }
KestoRoot* MainRoot() { return shell.root; }
bool Quitting() { return shell.quitting; }

void Quit() {
    if (shell.quitting) return;
    shell.quitting = true;
    terminate();
    shell.terminated = true;
    QCoreApplication::exit(0);
}

void RegisterLifecycleHooks(LifecycleHooks hooks) { lifecycleHooks().push_back(hooks); }
void RunFontsChangedHooks() { runHooks(&LifecycleHooks::fontsChanged); }
void RunThemeChangedHooks() { runHooks(&LifecycleHooks::themeChanged); }

FocusState& Focus() {
    static FocusState state;
    return state;
}

void ExpectActivation(QWidget* window) { expectedActivations().emplace_back(window); }

bool TakeExpectedActivation(QWidget* window) {
    auto& windows = expectedActivations();
    std::erase_if(windows, [](const QPointer<QWidget>& entry) { return entry == nullptr; });
    const auto found = std::find(windows.begin(), windows.end(), window);
    if (found == windows.end()) return false;
    windows.erase(found);
    return true;
}

} // namespace kesto

using namespace kesto;

extern "C" void kesto_run(void) {
    EnsureApplication();
    QApplication::setQuitOnLastWindowClosed(false);
    watchSignals();
    launch();
    QApplication::exec();
    if (!shell.terminated) return;
    // Quitting ends the process here, as the platform does after its terminate sequence.
    EndApplication();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(0);
}
