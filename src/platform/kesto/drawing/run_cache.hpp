// Runs of slanted segments kept between frames. A study line drawn unchanged again is kept as the
// pixels it rasterized to and blended from them on later frames instead of being rasterized again,
// which is most of a chart frame while only the crosshair or a label changes; a line seen once is
// only noted, as a line through the live bar is new every frame. A run is known by
// all that decides its pixels: colour, width, device transform and size, and every segment, so a
// run that changed in any way is rasterized anew.
#pragma once

#include <QLineF>

#include <cstdint>
#include <span>

class QPainter;

namespace kesto::drawing {

// Strokes `lines` antialiased with a flat-capped solid pen of `colour` (0xRRGGBBAA) and `width`,
// as one drawLines call does, to within rounding. False, having drawn nothing, when the painter
// is in a state whose result a kept run cannot give (partly opaque, another composition, a
// rotating or fractional-ratio transform, a device that is not an image) or the run is short.
bool StrokeKeptRun(QPainter& painter, std::uint32_t colour, double width, std::span<const QLineF> lines);

// Called as each frame ends: runs no recent frame drew are let go.
void AgeKeptRuns();

} // namespace kesto::drawing
