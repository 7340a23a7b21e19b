// When canvases draw: at once for every visible canvas, or once after a delay with every request
// made meanwhile folded in. Frames are rendered on the next turn of the event loop, before Qt
// paints, and never for windows that cannot be seen; one catch-up frame follows when they can.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

namespace kesto {

// The requests folded into one delayed redraw.
class DelayedRedraw {
public:
    // Records a request from inside the frame of `drawingSurface`, or from outside any frame.
    // True when no delayed redraw is waiting yet, so the caller must schedule one.
    bool request(std::optional<std::int32_t> drawingSurface);

    struct Due {
        bool all = false;
        std::set<std::int32_t> surfaces;
    };
    // What the waiting redraw must mark; afterwards nothing waits.
    Due take();

    bool scheduled() const { return scheduled_; }

private:
    bool scheduled_ = false;
    bool all_ = false;
    std::set<std::int32_t> surfaces_;
};

// Renders every canvas marked for display on the next turn of the event loop.
void ScheduleDisplay();
// Renders every marked canvas now, in ascending SurfaceId order.
void DisplayMarkedCanvases();

} // namespace kesto
