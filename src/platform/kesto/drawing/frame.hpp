// The frame being drawn: the painter the drawing calls paint with while a canvas is inside
// qiv_draw, and the graphics-state stack that clip and origin calls share.
#pragma once

#include <QColor>

#include <cstdint>

class QPainter;

namespace kesto::drawing {

// The painter of the frame being drawn, or null outside a frame. Segments the line calls hold are
// stroked first, so whatever the caller draws lands on top of them.
QPainter* Painter();

// Makes `painter` the frame's painter for the scope's life. Frames nest (a frame may flush
// another canvas); the outer frame's painter returns afterwards. States the core saved and did
// not restore are restored when the scope ends.
class FrameScope {
public:
    explicit FrameScope(QPainter& painter);
    ~FrameScope();
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    QPainter* previousPainter_;
    int previousDepth_;
    double previousOpacity_;
};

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
