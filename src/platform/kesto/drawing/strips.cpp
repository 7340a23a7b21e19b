#include "platform/kesto/drawing/strips.hpp"

#include <QPainter>

#include <algorithm>
#include <limits>
#include <vector>

namespace kesto::drawing {
namespace {

// Device columns a strip spans at most: a plot takes few draws, and the cut below stays a short
// walk per column.
constexpr int maxStripColumns = 64;
// What one more strip costs against blending more pixels, in pixels: each draw pays the engine's
// set-up once, so a thin line's columns are gathered while their boxes stay close to its pixels.
constexpr qint64 pixelsPerStrip = 256;

// The rows of one device column that hold pixels; none when first > last.
struct Column {
    int first = std::numeric_limits<int>::max();
    int last = -1;
    bool empty() const { return last < 0; }
};

} // namespace

// The columns are cut into the runs whose boxes cost least, a strip each: the pixels they hold
// plus pixelsPerStrip for each, over every way of cutting them into runs of up to
// maxStripColumns. Empty columns cost nothing, so they fall between strips.
Strips CutStrips(const QImage& image, QPoint at) {
    const int width = image.width();
    std::vector<Column> columns(static_cast<std::size_t>(width));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (row[x] == 0) continue;
            Column& column = columns[static_cast<std::size_t>(x)];
            column.first = std::min(column.first, y);
            column.last = y;
        }
    }
    // cost[i]: the least the first i columns cost; from[i]: where the last strip of that cut
    // begins, and box[i] the pixels that strip holds (none for a run of empty columns).
    std::vector<qint64> cost(static_cast<std::size_t>(width) + 1, 0);
    std::vector<int> from(static_cast<std::size_t>(width) + 1, 0);
    std::vector<QRect> box(static_cast<std::size_t>(width) + 1);
    for (int end = 1; end <= width; ++end) {
        qint64 best = std::numeric_limits<qint64>::max();
        Column rows;
        int right = -1, left = -1;
        for (int begin = end - 1; begin >= std::max(0, end - maxStripColumns); --begin) {
            const Column& column = columns[static_cast<std::size_t>(begin)];
            if (!column.empty()) {
                if (right < 0) right = begin;
                left = begin;
                rows.first = std::min(rows.first, column.first);
                rows.last = std::max(rows.last, column.last);
            }
            const QRect held =
                right < 0 ? QRect() : QRect(QPoint(left, rows.first), QPoint(right, rows.last));
            const qint64 total = cost[static_cast<std::size_t>(begin)] +
                                 (held.isNull() ? 0 : pixelsPerStrip + qint64{held.width()} * held.height());
            if (total < best) {
                best = total;
                from[static_cast<std::size_t>(end)] = begin;
                box[static_cast<std::size_t>(end)] = held;
            }
        }
        cost[static_cast<std::size_t>(end)] = best;
    }

    std::vector<QRect> held;
    for (int end = width; end > 0; end = from[static_cast<std::size_t>(end)]) {
        if (!box[static_cast<std::size_t>(end)].isNull()) held.push_back(box[static_cast<std::size_t>(end)]);
    }
    // The walk back found the strips right to left.
    std::ranges::reverse(held);
    Strips cut;
    cut.strips.reserve(held.size());
    for (const QRect& strip : held) {
        cut.strips.push_back({at + strip.topLeft(), image.copy(strip)});
        cut.pixels += static_cast<std::size_t>(strip.width()) * static_cast<std::size_t>(strip.height());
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
