#include "platform/kesto/popouts.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/controls_registry.hpp"
#include "platform/kesto/focus.hpp"
#include "platform/kesto/inputs.hpp"
#include "platform/kesto/theme.hpp"

#include <QCloseEvent>
#include <QMainWindow>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace kesto {
namespace {

// While a window moves, the core hears of it at most this often.
constexpr auto geometryThrottle = std::chrono::milliseconds{200};
constexpr double floatingCornerRadius = 8;

constexpr QSize popoutMinimumContent{320, 240};
constexpr QSize settingsMinimumContent{720, 600};
constexpr QSizeF settingsContent{780, 680};
constexpr const char* defaultTitle = "qiv Pane";
constexpr const char* settingsTitle = "qiv Settings";

std::map<std::int32_t, QPointer<KestoPopout>>& Registry() {
    static std::map<std::int32_t, QPointer<KestoPopout>> popouts;
    return popouts;
}

bool Reporting(const KestoPopout& popout) {
    return popout.isCurrent() && !popout.suppressed && !popout.closing && !nativeShuttingDown;
}

// Keyboard and command focus return to the workspace when they named a window that goes.
void ForgetFocus(std::int32_t surface) {
    FocusState& focus = Focus();
    if (focus.activeSurface == surface) focus.activeSurface = QIV_SURFACE_WORKSPACE;
    if (focus.commandSurface == surface) focus.commandSurface = QIV_SURFACE_WORKSPACE;
}

QString TitleText(const char* title) {
    if (!title || title[0] == '\0' || !base::utf8::valid(title)) return QString::fromUtf8(defaultTitle);
    return QString::fromUtf8(title);
}

// The request as compared with the real geometry: an open position or size never matches.
WindowGeometry Comparable(const WindowGeometry& request) {
    const auto position = [](double value) {
        return std::isfinite(value) ? value : std::numeric_limits<double>::max();
    };
    const auto size = [](double value) { return std::isfinite(value) ? value : -1.0; };
    return {position(request.x), position(request.y), size(request.w), size(request.h)};
}

KestoPopout* OpenWindow(std::int32_t surface, std::uint64_t pane) {
    std::unique_ptr<KestoPopout> popout;
    try {
        popout = std::make_unique<KestoPopout>(surface, pane);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // A new pane on a surface replaces its window; the core knows, so nothing is reported.
    if (KestoPopout* previous = PopoutForSurface(surface)) previous->closeSilently();
    RegisterCanvas(popout->canvas());
    Registry()[surface] = popout.get();
    return popout.release();
}

template <typename Visit>
void ForEachPopout(Visit visit) {
    // A copy: visiting may close windows.
    const auto popouts = Registry();
    for (const auto& [surface, popout] : popouts) {
        if (popout) visit(*popout);
    }
}

void ReportFinalGeometry() {
    ForEachPopout([](KestoPopout& popout) { popout.reportGeometry(); });
}

void CloseAll() {
    ForEachPopout([](KestoPopout& popout) { kesto_popout_close(popout.surface); });
}

void ApplyThemes() {
    ForEachPopout([](KestoPopout& popout) { popout.applyTheme(); });
}

[[maybe_unused]] const bool hooksRegistered = [] {
    RegisterLifecycleHooks(
        {.terminating = ReportFinalGeometry, .terminated = CloseAll, .themeChanged = ApplyThemes});
    return true;
}();

} // namespace

KestoPopout::KestoPopout(std::int32_t surfaceId, std::uint64_t pane)
    : QWidget(nullptr, Qt::Window), surface(surfaceId), paneID(pane),
      canvas_(new KestoCanvas(surfaceId, this)) {
    const bool settings = surface == QIV_SURFACE_SETTINGS;
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(settings ? settingsMinimumContent : popoutMinimumContent);
    resize(defaultContentSize.toSize());
    setObjectName(settings ? QStringLiteral("qiv.settings") : QStringLiteral("qiv.pane.%1").arg(pane));
    canvas_->setGeometry(rect());
    geometryTimer_.setSingleShot(true);
    geometryTimer_.setTimerType(Qt::PreciseTimer);
    geometryTimer_.setInterval(geometryThrottle);
    connect(&geometryTimer_, &QTimer::timeout, this, [this] { reportMove(); });
    applyTheme();
}

bool KestoPopout::isCurrent() const {
    const auto found = Registry().find(surface);
    return found != Registry().end() && found->second == this && CanvasForSurface(surface) == canvas_ &&
           canvas_->window() == this;
}

void KestoPopout::configure(const char* title, const WindowGeometry& request, bool created) {
    suppressed = true;
    const QString text = TitleText(title);
    setWindowTitle(PlainWindowTitle(text));
    setAccessibleName(text);
    applyTheme();

    // A request that maps to the frame asked for before moves nothing: a window the user moved
    // stays where the user put it until the core asks for another place.
    const QRectF frame = ClampedWindowFrame(*this, request, QSizeF(minimumSize()));
    if (!requestedFrame_ || frame != *requestedFrame_) {
        if (!geometryPending() && frame != CurrentWindowFrame(*this)) setFrame(frame);
        requestedFrame_ = frame;
    }
    canvas_->setGeometry(rect());
    canvas_->setNeedsDisplay();
    if (created || !isVisible()) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        show();
        raise();
    }
    suppressed = false;

    // A clamped request, or one that left the geometry open, is answered once with the real one.
    const WindowGeometry wanted = Comparable(request);
    const WindowGeometry actual = CurrentWindowGeometry(*this);
    if (actual == wanted) {
        correctionRequest_.reset();
        return;
    }
    if (geometryPending() || correctionRequest_ == wanted) return;
    correctionRequest_ = wanted;
    qiv_popout_geometry(surface, actual.x, actual.y, actual.w, actual.h);
}

void KestoPopout::applyTheme() {
    if (surface != QIV_SURFACE_SETTINGS) FloatingSurface(*canvas_);
    update();
}

void KestoPopout::setFrame(const QRectF& frame) {
    const QRect content = ContentForFrame(*this, frame);
    programGeometry_ = content;
    setGeometry(content);
}

void KestoPopout::takeFrame(const QRectF& frame) {
    suppressed = true;
    geometryTimer_.stop();
    setFrame(frame);
    requestedFrame_ = frame;
    correctionRequest_.reset();
    suppressed = false;
    reportGeometry();
}

void KestoPopout::reportGeometry() {
    geometryTimer_.stop();
    if (!Reporting(*this)) return;
    const WindowGeometry geometry = CurrentWindowGeometry(*this);
    qiv_popout_geometry(surface, geometry.x, geometry.y, geometry.w, geometry.h);
}

void KestoPopout::scheduleGeometry() {
    if (!Reporting(*this) || geometryPending()) return;
    geometryTimer_.start();
}

// The window system confirms the program's own frame changes later, on X11 after the call that
// made them has returned, and may pass through other frames on the way; a window that settles on
// the frame the program gave it has not been moved by the user.
void KestoPopout::frameChanged() {
    if (programGeometry_ && geometry() == *programGeometry_) return;
    scheduleGeometry();
}

void KestoPopout::reportMove() {
    if (programGeometry_ && geometry() == *programGeometry_) return;
    programGeometry_.reset();
    reportGeometry();
}

void KestoPopout::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    frameChanged();
}

void KestoPopout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    canvas_->setGeometry(rect());
    frameChanged();
}

void KestoPopout::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::Current().windowBackground);
}

void KestoPopout::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) becameKey();
}

void KestoPopout::becameKey() {
    // kesto_popout_focus already made the surface active when it asked for this.
    if (TakeExpectedActivation(this)) return;
    if (Reporting(*this)) ActivateSurface(surface);
}

void KestoPopout::closeEvent(QCloseEvent* event) {
    if (!isCurrent()) {
        event->accept();
        unregister();
        deleteLater();
        return;
    }
    if (NativeConfirmationOpen()) {
        event->ignore();
        return;
    }
    if (!suppressed && !closing && !nativeShuttingDown) {
        // The settings window's last edits count.
        if (surface == QIV_SURFACE_SETTINGS) kesto_commit_inputs();
        if (!closing) {
            closing = true;
            suppressed = true;
            geometryTimer_.stop();
            if (QMainWindow* main = MainWindow()) {
                if (!main->isActiveWindow()) {
                    ExpectActivation(main);
                    main->activateWindow();
                }
                main->raise();
            }
            if (!NativeConfirmationOpen()) {
                FocusState& focus = Focus();
                focus.activeSurface = QIV_SURFACE_WORKSPACE;
                focus.commandSurface = QIV_SURFACE_WORKSPACE;
                focus.transferringCommandFocus = false;
                if (!nativeShuttingDown && focus.programmaticFocusDepth == 0)
                    qiv_popout_focused(QIV_SURFACE_WORKSPACE);
            }
            qiv_popout_closed(surface);
        }
    }
    event->accept();
    unregister();
    deleteLater();
}

void KestoPopout::closeSilently() {
    // Edits the core has not heard of yet go with the window.
    if (CanvasControls* controls = FindControls(surface); controls && controls->canvas == canvas_) {
        for (auto& [action, input] : controls->inputs) {
            if (input) input->cancelPending();
        }
    }
    suppressed = true;
    closing = true;
    geometryTimer_.stop();
    hide();
    unregister();
    deleteLater();
}

void KestoPopout::unregister() {
    geometryTimer_.stop();
    auto& registry = Registry();
    const auto found = registry.find(surface);
    if (found == registry.end() || found->second != this) return;
    registry.erase(found);
    UnregisterCanvas(surface, canvas_);
    ForgetFocus(surface);
}

const std::map<std::int32_t, QPointer<KestoPopout>>& PopoutRegistry() { return Registry(); }

KestoPopout* PopoutForSurface(std::int32_t surface) {
    const auto found = Registry().find(surface);
    return found == Registry().end() ? nullptr : found->second.data();
}

void FloatingSurface(KestoCanvas& canvas) {
    canvas.setPanelBackground(theme::Current().solidPanel, floatingCornerRadius);
}

QString PlainWindowTitle(const QString& title) {
    QString plain = title;
    // Doubled, the mark shows as itself.
    plain.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    return plain;
}

} // namespace kesto

// ---- The C interface ---------------------------------------------------------------------------

using namespace kesto;

extern "C" int32_t kesto_popout_open_checked(int32_t surface, uint64_t pane, const char* title, double x,
                                             double y, double w, double h) {
    if (surface < QIV_SURFACE_FIRST_POPOUT || pane == 0 || !MainWindow() || nativeShuttingDown) return 0;
    KestoPopout* popout = PopoutForSurface(surface);
    const bool created = !popout || popout->paneID != pane;
    if (created) popout = OpenWindow(surface, pane);
    if (!popout) return 0;
    popout->configure(title, {x, y, w, h}, created);
    return 1;
}

extern "C" void kesto_popout_close(int32_t surface) {
    if (surface < QIV_SURFACE_FIRST_POPOUT) return;
    if (KestoPopout* popout = PopoutForSurface(surface)) popout->closeSilently();
}

extern "C" void kesto_popout_focus(int32_t surface) {
    if (nativeShuttingDown || NativeConfirmationOpen()) return;
    QWidget* window = nullptr;
    if (surface == QIV_SURFACE_WORKSPACE) window = MainWindow();
    if (surface >= QIV_SURFACE_FIRST_POPOUT) window = PopoutForSurface(surface);
    KestoCanvas* canvas = CanvasForSurface(surface);
    if (!window || !canvas) return;
    FocusState& focus = Focus();
    ++focus.programmaticFocusDepth;
    const bool wasKey = window->isActiveWindow();
    ActivateSurface(surface);
    window->raise();
    if (!wasKey) {
        // The activation arrives later on X11; it is this call's, not the user's.
        ExpectActivation(window);
        window->activateWindow();
        canvas->setFocus(Qt::OtherFocusReason);
    }
    --focus.programmaticFocusDepth;
}

extern "C" int32_t kesto_preferences_open(void) {
    if (!PopoutForSurface(QIV_SURFACE_SETTINGS)) {
        constexpr double open = std::numeric_limits<double>::quiet_NaN();
        if (kesto_popout_open_checked(QIV_SURFACE_SETTINGS, QIV_SETTINGS_PANE, settingsTitle, open, open,
                                      settingsContent.width(), settingsContent.height()) == 0) {
            return 0;
        }
    }
    kesto_popout_focus(QIV_SURFACE_SETTINGS);
    return 1;
}
