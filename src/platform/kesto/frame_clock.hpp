// The frame clock: while the core asks for frame timing, every visible canvas is redrawn sixty
// times a second and each pass's duration and spacing go to the core (qiv_frame_timing).
#pragma once

namespace kesto::frame_clock {

// Starts the clock when timing was asked for before the main window existed.
void StartIfRequested();
// Clears the request and stops the clock (when quitting).
void Stop();

} // namespace kesto::frame_clock
