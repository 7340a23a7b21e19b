#include "platform/kesto/redraw.hpp"

#include "boundary/kesto.h"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/posted_once.hpp"
#include "platform/kesto/rpc.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kesto {

namespace {

bool hiddenRedrawPending = false;
DelayedRedraw delayedRedraw;

// A posted event of normal priority runs before Qt's own low-priority paint requests, so a frame
// rendered here is on screen in the same turn of the event loop.
PostedOnce* displayPass() {
    static PostedOnce* pass = new PostedOnce(Qt::NormalEventPriority, [] {
        DisplayMarkedCanvases();
        ServeWaitingRpc();
    });
    return pass;
}

// Redraws held back for a window that could not be seen happen once it can. Window states arrive
// late on X11, so the test runs after the event, not inside it.
class VisibilityWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (!hiddenRedrawPending ||
            (type != QEvent::Show && type != QEvent::WindowStateChange && type != QEvent::Expose)) {
            return false;
        }
        QTimer::singleShot(0, this, [window = QPointer<QWidget>(qobject_cast<QWidget*>(watched))] {
            if (!hiddenRedrawPending || window == nullptr || !WindowCanBeSeen(window)) return;
            hiddenRedrawPending = false;
            kesto_redraw();
        });
        return false;
    }
};

VisibilityWatch* visibilityWatch() {
    static VisibilityWatch* watch = new VisibilityWatch;
    return watch;
}

void markIfVisible(KestoCanvas& canvas) {
    if (WindowCanBeSeen(canvas.window())) {
        canvas.setNeedsDisplay();
        return;
    }
    hiddenRedrawPending = true;
    canvas.window()->removeEventFilter(visibilityWatch());
    canvas.window()->installEventFilter(visibilityWatch());
}

} // namespace

bool DelayedRedraw::request(std::optional<std::int32_t> drawingSurface) {
    if (drawingSurface) {
        surfaces_.insert(*drawingSurface);
    } else {
        all_ = true;
    }
    if (scheduled_) return false;
    scheduled_ = true;
    return true;
}

DelayedRedraw::Due DelayedRedraw::take() {
    Due due{all_, std::move(surfaces_)};
    scheduled_ = false;
    all_ = false;
    surfaces_.clear();
    return due;
}

void ScheduleDisplay() {
    if (QCoreApplication::instance() == nullptr) return;
    displayPass()->post();
}

void DisplayMarkedCanvases() {
    if (nativeShuttingDown) return;
    // A frame may register or remove canvases.
    const auto canvases = CanvasesSnapshot();
    for (const auto& [surface, canvas] : canvases) {
        if (canvas != nullptr) canvas->displayIfNeeded();
    }
}

} // namespace kesto

using namespace kesto;

extern "C" void kesto_redraw(void) {
    if (QCoreApplication::instance() == nullptr) return;
    for (const auto& [surface, canvas] : Canvases()) {
        if (canvas != nullptr) markIfVisible(*canvas);
    }
}

extern "C" void kesto_redraw_after(uint32_t milliseconds) {
    if (nativeShuttingDown || QCoreApplication::instance() == nullptr) return;
    KestoCanvas* drawing = ActiveDrawCanvas();
    const auto surface = drawing != nullptr ? std::optional<std::int32_t>{drawing->surface()} : std::nullopt;
    if (!delayedRedraw.request(surface)) return;
    QTimer::singleShot(std::chrono::milliseconds{milliseconds}, Qt::PreciseTimer,
                       QCoreApplication::instance(), [] {
                           const DelayedRedraw::Due due = delayedRedraw.take();
                           if (nativeShuttingDown) return;
                           if (due.all) {
                               kesto_redraw();
                               return;
                           }
                           for (const std::int32_t surface : due.surfaces) {
                               if (KestoCanvas* canvas = CanvasForSurface(surface)) markIfVisible(*canvas);
                           }
                       });
}
