// Shapes, clips and opacity. Most shapes are upright rectangles and straight rules: those are
// filled on the device pixel grid without antialiasing, which is both crisp and fast; only round
// and slanted shapes go through antialiased paths, and of an upright rounded rectangle only the
// rows of its corners do. Slanted segments in a row of one colour and width (a study line, point
// to point) are held and stroked in one call; any other drawing or state change strokes what is
// held first, so the order of drawing stands.
#include "boundary/kesto.h"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/drawing/frame.hpp"
#include "platform/kesto/drawing/recording.hpp"
#include "platform/kesto/drawing/run_cache.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <vector>

namespace kesto::drawing {

namespace {

QPainter* framePainter = nullptr;
// Saves made by clip and origin calls in the current frame.
int saveDepth = 0;
// The device size, pixels, of a clear the frame's first drawing call still owes (FrameScope).
std::optional<QSize> pendingClear;

// The memo of the canvas being drawn, and whether its frame began with a fill over the whole
// device, after which what it draws is noted there.
FrameMemo* frameMemo = nullptr;
bool recordingTouches = false;

void touchDevice(const QRectF& pixels, double margin) {
    if (!recordingTouches) return;
    // Two pixels more for antialiased edges.
    const double room = margin + 2;
    frameMemo->touched |= pixels.adjusted(-room, -room, room, room).toAlignedRect();
}

// Makes the frame's device transparent, whatever the state the core has set.
void settleClear() {
    if (!pendingClear || framePainter == nullptr) return;
    const QSize pixels = *pendingClear;
    pendingClear.reset();
    QPainter& painter = *framePainter;
    painter.save();
    painter.setWorldTransform(QTransform());
    painter.setClipping(false);
    painter.setOpacity(1);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // In points: a margin of a pixel stands for any rounding of a fractional pixel ratio.
    painter.fillRect(QRectF(-1, -1, pixels.width() + 2, pixels.height() + 2), Qt::transparent);
    painter.restore();
}

// The slanted segments held for the frame's painter, all of one colour and width. They are
// stroked in one call, each still as its own segment (Qt's line rasterizer, the fast path for
// flat-capped lines, so the pixels are those of one call a segment). Their storage is kept.
struct LineRun {
    std::uint32_t colour = 0;
    double width = 0;
    std::vector<QLineF> lines;
};
LineRun heldRun;

// Strokes the held run, antialiased, and empties it. A long run that the last frames drew the
// same is blended from the pixels kept of it.
void strokeRun(QPainter& painter) {
    if (StrokeKeptRun(painter, heldRun.colour, heldRun.width, heldRun.lines)) {
        heldRun.lines.clear();
        return;
    }
    const QPen pen(ToColor(heldRun.colour), heldRun.width, Qt::SolidLine, Qt::FlatCap);
    if (painter.pen() != pen) painter.setPen(pen);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawLines(heldRun.lines.data(), static_cast<int>(heldRun.lines.size()));
    painter.setRenderHint(QPainter::Antialiasing, false);
    heldRun.lines.clear();
}

void flushRun() {
    if (!heldRun.lines.empty() && framePainter != nullptr) strokeRun(*framePainter);
    heldRun.lines.clear();
}

// Adds a segment to the held run, or strokes the run and starts another with it.
void holdSegment(QPainter& painter, std::uint32_t colour, double width, const QLineF& line) {
    if (!heldRun.lines.empty() && (heldRun.colour != colour || heldRun.width != width)) strokeRun(painter);
    heldRun.colour = colour;
    heldRun.width = width;
    heldRun.lines.push_back(line);
}

bool finite(double a, double b, double c, double d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// The transform keeps rectangles upright (no rotation or shear), so they can be snapped.
bool upright(const QTransform& device) { return device.type() <= QTransform::TxScale; }

// One edge pair moved to device pixel boundaries, at least one device pixel apart, so a thin
// rule never vanishes.
void snapSpan(double& low, double& high) {
    double a = std::round(low);
    double b = std::round(high);
    if (b <= a) b = a + 1;
    low = a;
    high = b;
}

// Device rows a translucent fill covers in one call. Qt hands a blend of more than 95 rows to its
// thread pool, whose hand-off costs far more than blending a thin rule or a bar; bands of this
// height are blended in place, and each pixel is still filled once, so the result is the same.
constexpr double bandRows = 64;

bool opaque(const QPainter& painter, const QColor& colour) {
    return colour.alpha() == 255 && painter.opacity() >= 1;
}
bool opaque(const QPainter&, const QBrush&) { return false; }

// Fills a rectangle given in device pixels, through an upright transform, which is inverted here
// by hand. `Fill` is a QColor (the painter's solid fill, no brush made) or a QBrush.
template <class Fill>
void fillDevice(QPainter& painter, const QTransform& device, double x0, double y0, double x1, double y1,
                const Fill& fill) {
    const double sx = device.m11(), sy = device.m22(), dx = device.dx(), dy = device.dy();
    if (sx == 0 || sy == 0) return;
    const double left = std::min(x0, x1), right = std::max(x0, x1);
    const double top = std::min(y0, y1), bottom = std::max(y0, y1);
    const double step = opaque(painter, fill) ? bottom - top : bandRows;
    for (double band = top; band < bottom; band += step) {
        const double end = std::min(band + step, bottom);
        const double lx0 = (left - dx) / sx, lx1 = (right - dx) / sx, ly0 = (band - dy) / sy,
                     ly1 = (end - dy) / sy;
        painter.fillRect(QRectF(QPointF(std::min(lx0, lx1), std::min(ly0, ly1)),
                                QPointF(std::max(lx0, lx1), std::max(ly0, ly1))),
                         fill);
    }
}

// Runs `draw`, an antialiased shape, once for each band of bandRows device rows from `top` to
// `bottom` (whole rows), clipped to the band and to the columns `left` to `right`.
template <class Draw>
void drawRows(QPainter& painter, double left, double right, double top, double bottom, const Draw& draw) {
    const QTransform& device = painter.deviceTransform();
    const double sx = device.m11(), sy = device.m22(), dx = device.dx(), dy = device.dy();
    const double lx0 = (left - dx) / sx, lx1 = (right - dx) / sx;
    for (double band = top; band < bottom; band += bandRows) {
        const double ly0 = (band - dy) / sy, ly1 = (std::min(band + bandRows, bottom) - dy) / sy;
        painter.save();
        painter.setClipRect(QRectF(QPointF(std::min(lx0, lx1), std::min(ly0, ly1)),
                                   QPointF(std::max(lx0, lx1), std::max(ly0, ly1))),
                            Qt::IntersectClip);
        draw();
        painter.restore();
    }
}

bool bandable(const QPainter& painter, bool opaqueFill) {
    const QTransform& device = painter.deviceTransform();
    return !opaqueFill && upright(device) && device.m11() != 0 && device.m22() != 0;
}

// Runs `draw`, an antialiased translucent shape within `bounds`, band by band (drawRows): the
// rasterizer then hands over few rows at a time. Each pixel lies in one band and takes its
// coverage from the whole shape.
template <class Draw>
void drawInBands(QPainter& painter, const QRectF& bounds, bool opaqueFill, const Draw& draw) {
    if (!bandable(painter, opaqueFill)) {
        draw();
        return;
    }
    const QRectF pixels = painter.deviceTransform().mapRect(bounds);
    // One row and two columns of room for the antialiased edge.
    const double top = std::floor(pixels.top()) - 1, bottom = std::ceil(pixels.bottom()) + 1;
    if (bottom - top <= bandRows) {
        draw();
        return;
    }
    drawRows(painter, pixels.left() - 2, pixels.right() + 2, top, bottom, draw);
}

// Fills an upright rectangle snapped to the device pixel grid.
template <class Fill>
void fillSnapped(QPainter& painter, const QRectF& rect, const Fill& fill) {
    const QTransform& device = painter.deviceTransform();
    const QRectF pixels = device.mapRect(rect);
    double x0 = pixels.left(), x1 = pixels.right(), y0 = pixels.top(), y1 = pixels.bottom();
    snapSpan(x0, x1);
    snapSpan(y0, y1);
    fillDevice(painter, device, x0, y0, x1, y1, fill);
}

// Device rows between a rounded shape's corners from which they are filled as upright
// rectangles; shorter shapes go through the rasterizer whole.
constexpr double splitRows = 16;

// An upright transform that does not flatten: device rows and columns map back to points.
bool uprightScaled(const QTransform& device) {
    return upright(device) && device.m11() != 0 && device.m22() != 0;
}

// `fill` over a share `coverage` in (0, 1] of each pixel, as antialiasing would blend an edge
// that crosses it; none for a brush, which only whole pixels take.
std::optional<QColor> covering(const QColor& colour, double coverage) {
    QColor partial = colour;
    partial.setAlphaF(static_cast<float>(colour.alphaF() * coverage));
    return partial;
}
std::optional<QBrush> covering(const QBrush& brush, double coverage) {
    if (coverage < 1) return std::nullopt;
    return brush;
}

// Fills device rows `top` to `bottom` (whole rows) between the device columns `left` and
// `right`: whole columns at once, a column an edge cuts with the share of it that lies inside.
// False, having drawn nothing, when a cut column would need a brush scaled.
template <class Fill>
bool fillColumns(QPainter& painter, const QTransform& device, double left, double right, double top,
                 double bottom, const Fill& fill) {
    const double innerLeft = std::ceil(left), innerRight = std::floor(right);
    if (innerRight < innerLeft) return false;
    const double leftShare = innerLeft - left, rightShare = right - innerRight;
    const auto leftFill = leftShare > 0 ? covering(fill, leftShare) : std::optional<Fill>{fill};
    const auto rightFill = rightShare > 0 ? covering(fill, rightShare) : std::optional<Fill>{fill};
    if (!leftFill || !rightFill) return false;
    if (leftShare > 0) fillDevice(painter, device, innerLeft - 1, top, innerLeft, bottom, *leftFill);
    if (innerRight > innerLeft) fillDevice(painter, device, innerLeft, top, innerRight, bottom, fill);
    if (rightShare > 0) fillDevice(painter, device, innerRight, top, innerRight + 1, bottom, *rightFill);
    return true;
}

// The device rows of an upright rounded rectangle `rect` (radius r) whose sides are straight:
// the rows between its corners, whole rows; none when too few.
struct StraightRows {
    double top = 0;
    double bottom = 0;
};
std::optional<StraightRows> straightRows(const QTransform& device, const QRectF& rect, double r) {
    if (!uprightScaled(device)) return std::nullopt;
    const QRectF sides =
        device.mapRect(QRectF(rect.left(), rect.top() + r, rect.width(), rect.height() - 2 * r));
    const StraightRows rows{std::ceil(sides.top()), std::floor(sides.bottom())};
    if (!(rows.bottom - rows.top >= splitRows)) return std::nullopt;
    return rows;
}

template <class Fill>
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const Fill& fill) {
    if (radius <= 0 && upright(painter.deviceTransform())) {
        fillSnapped(painter, rect, fill);
        return;
    }
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    const auto draw = [&] {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, r, r);
        painter.setRenderHint(QPainter::Antialiasing, false);
    };
    const QTransform device = painter.deviceTransform();
    if (const std::optional<StraightRows> rows = straightRows(device, rect, r)) {
        // Between the corners the shape is an upright rectangle: its rows are filled as one, and
        // only the corner rows go through the rasterizer.
        const QRectF pixels = device.mapRect(rect);
        if (fillColumns(painter, device, pixels.left(), pixels.right(), rows->top, rows->bottom, fill)) {
            const double left = pixels.left() - 2, right = pixels.right() + 2;
            drawRows(painter, left, right, std::floor(pixels.top()) - 1, rows->top, draw);
            drawRows(painter, left, right, rows->bottom, std::ceil(pixels.bottom()) + 1, draw);
            return;
        }
    }
    drawInBands(painter, rect, opaque(painter, fill), draw);
}

// The outline of an upright rounded rectangle, antialiased: the corner rows through the
// rasterizer, and between them the two sides as the columns they cover.
void strokeRounded(QPainter& painter, const QRectF& rect, double r, double lineWidth, const QColor& colour) {
    const QPen pen(colour, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    const double half = lineWidth / 2;
    const auto draw = [&] {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(pen);
        painter.drawRoundedRect(rect, r, r);
        painter.setRenderHint(QPainter::Antialiasing, false);
    };
    const QRectF outer = rect.adjusted(-half, -half, half, half);
    const QTransform device = painter.deviceTransform();
    // A corner tighter than the line would turn its inner edge over past the corner rows; a line
    // of width 0 is Qt's one-pixel cosmetic pen.
    const std::optional<StraightRows> rows =
        lineWidth > 0 && r >= half ? straightRows(device, outer, r + half) : std::nullopt;
    const QRectF leftSide = device.mapRect(QRectF(rect.left() - half, rect.top(), lineWidth, rect.height()));
    const QRectF rightSide =
        device.mapRect(QRectF(rect.right() - half, rect.top(), lineWidth, rect.height()));
    if (!rows || leftSide.right() >= rightSide.left()) {
        drawInBands(painter, outer, opaque(painter, colour), draw);
        return;
    }
    const QRectF pixels = device.mapRect(outer);
    const double left = pixels.left() - 2, right = pixels.right() + 2;
    drawRows(painter, left, right, std::floor(pixels.top()) - 1, rows->top, draw);
    fillColumns(painter, device, leftSide.left(), leftSide.right(), rows->top, rows->bottom, colour);
    fillColumns(painter, device, rightSide.left(), rightSide.right(), rows->top, rows->bottom, colour);
    drawRows(painter, left, right, rows->bottom, std::ceil(pixels.bottom()) + 1, draw);
}

// The outline of an upright rectangle as four snapped bands between its outer and inner edges,
// which never overlap, so translucent outlines are even.
void strokeSnapped(QPainter& painter, const QRectF& rect, double lineWidth, const QColor& colour) {
    const QTransform& device = painter.deviceTransform();
    const double half = lineWidth / 2;
    const QRectF outer = device.mapRect(rect.adjusted(-half, -half, half, half));
    const QRectF inner = device.mapRect(rect.adjusted(half, half, -half, -half));
    double ox0 = outer.left(), ox1 = outer.right(), oy0 = outer.top(), oy1 = outer.bottom();
    snapSpan(ox0, ox1);
    snapSpan(oy0, oy1);
    const double ix0 = std::max(std::round(inner.left()), ox0 + 1);
    const double ix1 = std::min(std::round(inner.right()), ox1 - 1);
    const double iy0 = std::max(std::round(inner.top()), oy0 + 1);
    const double iy1 = std::min(std::round(inner.bottom()), oy1 - 1);
    if (ix1 <= ix0 || iy1 <= iy0) {
        fillDevice(painter, device, ox0, oy0, ox1, oy1, colour);
        return;
    }
    fillDevice(painter, device, ox0, oy0, ox1, iy0, colour);
    fillDevice(painter, device, ox0, iy1, ox1, oy1, colour);
    fillDevice(painter, device, ox0, iy0, ix0, iy1, colour);
    fillDevice(painter, device, ix1, iy0, ox1, iy1, colour);
}

// True when filling `rect` over a clear device of `pixels` gives every pixel the fill's colour:
// at full opacity, unclipped, over the whole snapped device rectangle, at a whole pixel ratio.
bool coversDevice(const QPainter& painter, const QRectF& rect, const QSize& pixels) {
    const QTransform& device = painter.deviceTransform();
    const double ratio = painter.device()->devicePixelRatio();
    if (painter.opacity() < 1 || painter.hasClipping() || !upright(device) || ratio != std::floor(ratio) ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QRectF covered = device.mapRect(rect);
    return std::round(covered.left()) <= 0 && std::round(covered.top()) <= 0 &&
           std::round(covered.right()) >= pixels.width() && std::round(covered.bottom()) >= pixels.height();
}

// The frame's first call fills the whole device with `colour` in place of the clear it owed: the
// device takes the colour outright (as it would blended over nothing), but only where the last
// frame of the canvas did not leave it so.
void fillFirst(QPainter& painter, const QColor& colour, const QSize& pixels) {
    QRect area(QPoint(0, 0), pixels);
    if (frameMemo && frameMemo->fill == colour.rgba() && frameMemo->pixels == pixels)
        area &= frameMemo->touched;
    if (!area.isEmpty()) {
        const double ratio = painter.device()->devicePixelRatio();
        painter.save();
        painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, colour);
        painter.restore();
    }
    if (frameMemo) {
        *frameMemo = {colour.rgba(), pixels, QRect()};
        recordingTouches = true;
    }
}

} // namespace

void Touched(const QRectF& rect, double margin) {
    if (recordingTouches && framePainter != nullptr)
        touchDevice(framePainter->deviceTransform().mapRect(rect), margin);
}

void TouchedAll() {
    // Of an extent not known, the drawing may reach past the device too.
    if (recordingTouches) frameMemo->touched = QRect(QPoint(-1, -1), frameMemo->pixels + QSize(2, 2));
}

QPainter* Painter() {
    flushRun();
    settleClear();
    return framePainter;
}

FrameScope::FrameScope(QPainter& painter, std::optional<QSize> clear, FrameMemo* memo)
    : previousPainter_(framePainter), previousDepth_(saveDepth), previousOpacity_(painter.opacity()),
      previousClear_(pendingClear), previousMemo_(frameMemo), previousRecording_(recordingTouches) {
    flushRun();
    framePainter = &painter;
    saveDepth = 0;
    pendingClear = clear;
    frameMemo = clear ? memo : nullptr;
    recordingTouches = false;
}

FrameScope::~FrameScope() {
    flushRun();
    settleClear();
    while (saveDepth > 0) RestoreState();
    framePainter->setOpacity(previousOpacity_);
    // A frame that did not begin with a fill over the device leaves nothing to go by.
    if (frameMemo && !recordingTouches && !kept_) *frameMemo = {};
    framePainter = previousPainter_;
    saveDepth = previousDepth_;
    pendingClear = previousClear_;
    frameMemo = previousMemo_;
    recordingTouches = previousRecording_;
    AgeKeptRuns();
}

void FrameScope::keepImage() {
    pendingClear.reset();
    kept_ = true;
}

void FillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& colour) {
    fillRounded(painter, rect, radius, colour);
}

void SaveState() {
    flushRun();
    framePainter->save();
    ++saveDepth;
}

void RestoreState() {
    flushRun();
    if (framePainter == nullptr || saveDepth == 0) return;
    framePainter->restore();
    --saveDepth;
}

} // namespace kesto::drawing

using namespace kesto;
using namespace kesto::drawing;

extern "C" void kesto_rect(uint32_t color, double x, double y, double w, double h, double radius) {
    if (Hold(Call::rect, color, {x, y, w, h, radius})) return;
    if (framePainter == nullptr || !finite(x, y, w, h) || w <= 0 || h <= 0) return;
    const QRectF rect(x, y, w, h);
    const QColor colour = ToColor(color);
    if (pendingClear && !(radius > 0) && coversDevice(*framePainter, rect, *pendingClear)) {
        const QSize pixels = *pendingClear;
        pendingClear.reset();
        fillFirst(*framePainter, colour, pixels);
        return;
    }
    QPainter* painter = Painter();
    Touched(rect);
    fillRounded(*painter, rect, std::isfinite(radius) ? radius : 0, colour);
}

extern "C" void kesto_stroke(uint32_t color, double x, double y, double w, double h, double radius,
                             double lineWidth) {
    if (Hold(Call::stroke, color, {x, y, w, h, radius, lineWidth})) return;
    QPainter* painter = Painter();
    if (painter == nullptr || !finite(x, y, w, h) || !std::isfinite(lineWidth)) return;
    const QRectF rect(x, y, std::max(w, 0.0), std::max(h, 0.0));
    const double width = std::max(lineWidth, 0.0);
    Touched(rect.adjusted(-width, -width, width, width));
    if ((!std::isfinite(radius) || radius <= 0) && upright(painter->deviceTransform())) {
        strokeSnapped(*painter, rect, width, ToColor(color));
        return;
    }
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    strokeRounded(*painter, rect, r, width, ToColor(color));
}

extern "C" void kesto_line(uint32_t color, double x1, double y1, double x2, double y2, double lineWidth) {
    if (Hold(Call::line, color, {x1, y1, x2, y2, lineWidth})) return;
    QPainter* painter = framePainter;
    if (painter == nullptr || !finite(x1, y1, x2, y2) || !std::isfinite(lineWidth)) return;
    settleClear();
    const double width = std::max(lineWidth, 0.0);
    Touched(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized().adjusted(-width, -width, width, width), 1);
    const bool straight = (x1 == x2) != (y1 == y2);
    if (straight && upright(painter->deviceTransform())) {
        flushRun();
        // A rule with butt ends is the rectangle it covers.
        const QRectF band = y1 == y2 ? QRectF(std::min(x1, x2), y1 - width / 2, std::abs(x2 - x1), width)
                                     : QRectF(x1 - width / 2, std::min(y1, y2), width, std::abs(y2 - y1));
        fillSnapped(*painter, band, ToColor(color));
        return;
    }
    if (x1 == x2 && y1 == y2) return;
    holdSegment(*painter, color, width, QLineF(x1, y1, x2, y2));
}

extern "C" void kesto_gradient(uint32_t top, uint32_t bottom, double x, double y, double w, double h,
                               double radius) {
    if (Hold(Call::gradient, top | std::uint64_t{bottom} << bottomColourShift, {x, y, w, h, radius})) return;
    QPainter* painter = Painter();
    if (painter == nullptr || !finite(x, y, w, h) || w <= 0 || h <= 0) return;
    QLinearGradient gradient(QPointF(0, y), QPointF(0, y + h));
    gradient.setColorAt(0, ToColor(top));
    gradient.setColorAt(1, ToColor(bottom));
    Touched(QRectF(x, y, w, h));
    fillRounded(*painter, QRectF(x, y, w, h), std::isfinite(radius) ? radius : 0, QBrush(gradient));
}

extern "C" void kesto_clip(double x, double y, double w, double h) {
    if (Hold(Call::clip, 0, {x, y, w, h})) return;
    QPainter* painter = Painter();
    if (painter == nullptr) return;
    SaveState();
    if (!finite(x, y, w, h)) return;
    painter->setClipRect(QRectF(x, y, std::max(w, 0.0), std::max(h, 0.0)), Qt::IntersectClip);
}

extern "C" void kesto_clip_rounded(double x, double y, double w, double h, double radius) {
    if (Hold(Call::clipRounded, 0, {x, y, w, h, radius})) return;
    QPainter* painter = Painter();
    if (painter == nullptr) return;
    SaveState();
    if (!finite(x, y, w, h)) return;
    const QRectF rect(x, y, std::max(w, 0.0), std::max(h, 0.0));
    if (!std::isfinite(radius) || radius <= 0) {
        painter->setClipRect(rect, Qt::IntersectClip);
        return;
    }
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    painter->setClipPath(path, Qt::IntersectClip);
}

extern "C" void kesto_unclip(void) {
    if (!Hold(Call::unclip, 0, {})) RestoreState();
}

extern "C" void kesto_push_origin(double x, double y, double w, double h) {
    if (Hold(Call::pushOrigin, 0, {x, y, w, h})) return;
    QPainter* painter = Painter();
    if (painter == nullptr) return;
    SaveState();
    if (!finite(x, y, w, h)) return;
    painter->translate(x, y);
    painter->setClipRect(QRectF(0, 0, std::max(w, 0.0), std::max(h, 0.0)), Qt::IntersectClip);
}

extern "C" void kesto_pop_origin(void) {
    if (!Hold(Call::popOrigin, 0, {})) RestoreState();
}

extern "C" void kesto_set_opacity(double opacity) {
    const double value = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
    // Controls declared from here on take the opacity at once, held or not.
    SetDrawOpacity(value);
    if (Hold(Call::opacity, 0, {value})) return;
    if (QPainter* painter = Painter()) painter->setOpacity(value);
}

// Linux desktops offer no reduce-motion setting that a plain X11 session can read.
extern "C" int32_t kesto_reduce_motion(void) { return 0; }
