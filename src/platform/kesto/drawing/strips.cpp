#include "platform/kesto/drawing/strips.hpp"

#include <QPainter>

#include <algorithm>

namespace kesto::drawing {
namespace {

// Device columns a strip spans: narrow enough that a slanted line's strips stay thin, wide enough
// that a plot takes few draws.
constexpr int stripColumns = 64;

} // namespace

Strips CutStrips(const QImage& image, QPoint at) {
    Strips cut;
    for (int stripLeft = 0; stripLeft < image.width(); stripLeft += stripColumns) {
        const int stripRight = std::min(stripLeft + stripColumns, image.width());
        int first = stripRight, last = stripLeft - 1, firstRow = -1, lastRow = -1;
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = stripLeft; x < stripRight; ++x) {
                if (row[x] == 0) continue;
                if (firstRow < 0) firstRow = y;
                lastRow = y;
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
        if (firstRow < 0) continue;
        const QRect held(first, firstRow, last - first + 1, lastRow - firstRow + 1);
        cut.strips.push_back({at + held.topLeft(), image.copy(held)});
        cut.pixels += static_cast<std::size_t>(held.width()) * static_cast<std::size_t>(held.height());
    }
    return cut;
}

void DrawStrips(QPainter& painter, const Strips& strips) {
    const double ratio = painter.device()->devicePixelRatio();
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    for (const Strip& strip : strips.strips) painter.drawImage(QPointF(strip.at), strip.pixels);
    painter.restore();
}

} // namespace kesto::drawing
