// Hover tips, pulses and flashes: effects a frame declares and later frames keep only by
// declaring them again. Pulses and flashes are painted over the canvas's image when Qt paints,
// so they animate without another frame through the core.
#include "boundary/kesto.h"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/drawing/frame.hpp"
#include "platform/kesto/drawing/recording.hpp"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>

namespace kesto {

namespace {

constexpr std::size_t maxTipBytes = 1024;

// Pulses breathe from 0.6 to 1.0 and back every π/3 s, in phase on every canvas (locked to the
// wall clock), at ten steps a second; flashes fade from 1 to 0 at up to sixty.
constexpr double pulsePeriod = std::numbers::pi / 3;
constexpr double pulseLow = 0.6;
constexpr double pulseSwing = 0.4;
constexpr auto pulseStep = std::chrono::milliseconds{100};
constexpr auto flashStep = std::chrono::milliseconds{16};
constexpr double sameFlashStart = 0.001;

double pulseOpacity() {
    using namespace std::chrono;
    const double now = duration<double>(system_clock::now().time_since_epoch()).count();
    const double phase = std::fmod(now, pulsePeriod) / pulsePeriod;
    return pulseLow + pulseSwing * std::sin(phase * std::numbers::pi);
}

double flashOpacity(const KestoCanvas::Flash& flash, double now) {
    if (now < flash.start || now >= flash.start + flash.duration) return 0;
    return 1.0 - (now - flash.start) / flash.duration;
}

QColor withAlpha(QColor colour, int alpha) {
    colour.setAlpha(std::clamp(alpha, 0, 255));
    return colour;
}

// Repaints canvases while their effects move; stops when none do.
class EffectsTicker {
public:
    void wake() {
        if (!timer_) {
            timer_ = std::make_unique<QTimer>();
            timer_->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer_.get(), &QTimer::timeout, [this] { tick(); });
        }
        tick();
    }

private:
    void tick() {
        const double now = MediaSeconds();
        bool fading = false;
        bool pulsing = false;
        std::set<std::int32_t> animated;
        for (const auto& [surface, canvas] : Canvases()) {
            if (canvas == nullptr) continue;
            const bool canvasFading = canvas->fading(now);
            const bool canvasPulsing = canvas->pulsing();
            // A canvas whose effects just ended is painted once more, without them.
            if (canvasFading || canvasPulsing || animated_.contains(surface)) canvas->update();
            if (canvasFading || canvasPulsing) animated.insert(surface);
            fading = fading || canvasFading;
            pulsing = pulsing || canvasPulsing;
        }
        animated_ = std::move(animated);
        if ((!pulsing && !fading) || nativeShuttingDown) {
            timer_->stop();
            return;
        }
        const auto step = fading ? flashStep : pulseStep;
        if (!timer_->isActive() || timer_->intervalAsDuration() != step) timer_->start(step);
    }

    std::unique_ptr<QTimer> timer_;
    std::set<std::int32_t> animated_;
};

EffectsTicker& ticker() {
    static EffectsTicker instance;
    return instance;
}

bool finite(std::initializer_list<double> values) {
    double sum = 0;
    for (const double value : values) sum += value;
    return std::isfinite(sum);
}

} // namespace

void KestoCanvas::declareHoverTip(const QRectF& rect, const QString& text) {
    const std::size_t slot = hoverTipCount_++;
    if (slot < hoverTips_.size()) {
        hoverTips_[slot] = {rect, text};
    } else {
        hoverTips_.push_back({rect, text});
    }
}

void KestoCanvas::declarePulse(const QRectF& rect, double radius, const QColor& colour) {
    const std::size_t slot = pulseCount_++;
    if (slot >= pulses_.size()) pulses_.emplace_back();
    Pulse& pulse = pulses_[slot];
    pulse.rect = rect;
    pulse.radius = std::max(0.0, std::min(radius, std::min(rect.width(), rect.height()) / 2));
    pulse.colour = colour;
    pulse.visible = true;
    ticker().wake();
}

void KestoCanvas::declareFlash(const Flash& declared) {
    const std::size_t slot = flashCount_++;
    if (slot >= flashes_.size()) flashes_.emplace_back();
    Flash& flash = flashes_[slot];
    // The same flash declared again keeps its fade running instead of starting over.
    const bool same =
        flash.duration == declared.duration && std::abs(flash.start - declared.start) <= sameFlashStart;
    const double start = same ? flash.start : declared.start;
    flash = declared;
    flash.start = start;
    flash.radius =
        std::max(0.0, std::min(declared.radius, std::min(declared.rect.width(), declared.rect.height()) / 2));
    flash.visible = true;
    ticker().wake();
}

bool KestoCanvas::pulsing() const {
    return std::any_of(pulses_.begin(), pulses_.end(), [](const Pulse& pulse) { return pulse.visible; });
}

bool KestoCanvas::fading(double now) const {
    return std::any_of(flashes_.begin(), flashes_.end(), [now](const Flash& flash) {
        return flash.visible && now < flash.start + flash.duration;
    });
}

void KestoCanvas::paintEffects(QPainter& painter) {
    const double now = MediaSeconds();
    bool any = false;
    for (const Pulse& pulse : pulses_) any = any || pulse.visible;
    for (const Flash& flash : flashes_) any = any || (flash.visible && flashOpacity(flash, now) > 0);
    if (!any) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double breathing = pulseOpacity();
    for (const Pulse& pulse : pulses_) {
        if (!pulse.visible) continue;
        painter.setOpacity(breathing);
        painter.setBrush(pulse.colour);
        painter.drawRoundedRect(pulse.rect, pulse.radius, pulse.radius);
    }
    for (const Flash& flash : flashes_) {
        const double opacity = flash.visible ? flashOpacity(flash, now) : 0;
        if (opacity <= 0) continue;
        painter.setOpacity(opacity);
        painter.setBrush(flash.colour);
        painter.drawRoundedRect(flash.rect, flash.radius, flash.radius);
    }
    painter.setOpacity(1);
}

} // namespace kesto

using namespace kesto;

extern "C" void kesto_hover_tip(int32_t surface, const char* text, double x, double y, double w, double h) {
    if (surface < 0 || nativeShuttingDown || text == nullptr) return;
    KestoCanvas* canvas = CanvasForSurface(surface);
    if (canvas == nullptr) return;
    const std::size_t length = ::strnlen(text, maxTipBytes + 1);
    if (length > maxTipBytes || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || w <= 0 ||
        !std::isfinite(h) || h <= 0) {
        return;
    }
    const QByteArray bytes(text, static_cast<qsizetype>(length));
    const QString tip = QString::fromUtf8(bytes);
    // Text that is not UTF-8 would come back changed.
    if (tip.isEmpty() || tip.toUtf8() != bytes) return;
    canvas->declareHoverTip(QRectF(x, y, w, h), tip);
}

extern "C" void kesto_pulse(int32_t surface, uint32_t color, double x, double y, double w, double h,
                            double radius) {
    KestoCanvas* canvas = ActiveDrawCanvas();
    if (nativeShuttingDown || canvas == nullptr || canvas->surface() != surface || w <= 0 || h <= 0 ||
        !finite({x, y, w, h, radius})) {
        return;
    }
    // The colour's own alpha gives way to the frame's opacity.
    const QColor colour =
        withAlpha(drawing::ToColor(color), static_cast<int>(std::lround(DrawOpacity() * 255)));
    canvas->declarePulse(QRectF(x, y, w, h), radius, colour);
}

extern "C" int32_t kesto_flash(uint32_t color, double x, double y, double w, double h, double radius,
                               double start, double duration) {
    KestoCanvas* canvas = ActiveDrawCanvas();
    // The flash is cut to the clip and placed by the transform of the frame as painted so far.
    drawing::Release();
    QPainter* painter = drawing::Painter();
    if (nativeShuttingDown || canvas == nullptr || painter == nullptr || duration <= 0 ||
        !finite({x, y, w, h, radius, start, duration})) {
        return 0;
    }
    QRectF rect(x, y, std::max(w, 0.0), std::max(h, 0.0));
    if (painter->hasClipping()) rect = rect.intersected(painter->clipBoundingRect());
    if (rect.isEmpty()) return 1;
    const QColor base = drawing::ToColor(color);
    KestoCanvas::Flash flash;
    flash.rect = canvas->toCanvas(rect, painter->deviceTransform());
    flash.radius = radius;
    flash.colour = withAlpha(base, static_cast<int>(std::lround(DrawOpacity() * base.alpha())));
    flash.start = start;
    flash.duration = duration;
    canvas->declareFlash(flash);
    return 1;
}
