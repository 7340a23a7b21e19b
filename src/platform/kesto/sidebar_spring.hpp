// The sidebar's slide: a critically damped spring from its position toward shown (1) or hidden (0),
// stepped by a 1/60 s timer only while it moves.
#pragma once

namespace kesto::sidebar {

struct Spring {
    double position = 0;
    double velocity = 0;
    double target = 0;

    // Advances by `seconds` of media time (clamped to 0..0.1) in steps of at most 1/240 s; snaps
    // to the target once within 0.001 and moving slower than 0.01 per second.
    void advance(double seconds);
    void snap() {
        position = target;
        velocity = 0;
    }
    bool resting() const { return position == target && velocity == 0; }
};

// Stops the slide's timer (when quitting).
void Stop();

} // namespace kesto::sidebar
