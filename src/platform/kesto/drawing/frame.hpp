// The frame being drawn: the painter the drawing calls paint with while a canvas is inside
// qiv_draw, and the graphics-state stack that clip and origin calls share.
#pragma once

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <cstdint>
#include <optional>

class QPainter;

namespace kesto::drawing {

// The painter of the frame being drawn, or null outside a frame. Segments the line calls hold are
// stroked first, so whatever the caller draws lands on top of them.
QPainter* Painter();

// What a canvas's last frame left in its image: the colour that frame first filled the whole
// device with (premultiplied over nothing), and the device pixels that anything after that fill
// touched, which may reach past the device. A frame that starts with the same fill over the same
// device only fills those again.
struct FrameMemo {
    std::optional<QRgb> fill;
    QSize pixels;
    QRect touched;
};

// Makes `painter` the frame's painter for the scope's life. Frames nest (a frame may flush
// another canvas); the outer frame's painter returns afterwards. States the core saved and did
// not restore are restored when the scope ends.
//
// With `clear`, the painter's device (that many pixels) starts transparent. The clear is left to
// the frame's first drawing call, which skips it when it is a fill over every pixel: a surface
// that paints its own background is then filled once, not twice, and with `memo` only where its
// last frame drew over that background.
class FrameScope {
public:
    explicit FrameScope(QPainter& painter, std::optional<QSize> clear = std::nullopt,
                        FrameMemo* memo = nullptr);
    ~FrameScope();
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

    // The frame painted nothing and leaves the image, and the memo of it, as the last frame did.
    void keepImage();

private:
    bool kept_ = false;
    QPainter* previousPainter_;
    int previousDepth_;
    double previousOpacity_;
    std::optional<QSize> previousClear_;
    FrameMemo* previousMemo_;
    bool previousRecording_;
};

// Notes that the frame draws within `rect` (in the painter's current coordinates) and `margin`
// device pixels around it, for the canvas's FrameMemo; TouchedAll when the extent is not known.
void Touched(const QRectF& rect, double margin = 0);
void TouchedAll();

// Whether a layer begun now under `key` at (x, y, w, h), through `transform` at `opacity`, would
// be copied from what is kept (layers.cpp).
bool LayerKept(std::uint64_t key, const QTransform& transform, double opacity, double x, double y, double w,
               double h);

// Whether `painter` draws a layer, into the image to be kept of it or straight into the frame
// while its key is new (layers.cpp). What repeats of it is kept as the layer's copy.
bool DrawsLayer(const QPainter& painter);

// Fills an upright rounded rectangle, antialiased, as the drawing calls fill one: the rows
// between the corners on the device pixel grid, only the corner rows through the rasterizer.
void FillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& colour);

// Saves the graphics state for a clip or origin call.
void SaveState();
// Restores the last saved state; an unmatched restore is ignored.
void RestoreState();

// A Color32 (0xRRGGBBAA) as an sRGB colour.
inline QColor ToColor(std::uint32_t colour) {
    return QColor(static_cast<int>(colour >> 24), static_cast<int>((colour >> 16) & 0xFF),
                  static_cast<int>((colour >> 8) & 0xFF), static_cast<int>(colour & 0xFF));
}

} // namespace kesto::drawing
