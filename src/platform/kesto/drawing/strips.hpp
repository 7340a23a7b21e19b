// Pixels kept between frames as strips: an image drawn once is cut into strips of device columns,
// each trimmed to the pixels it holds, so that drawing it again blends only those, and a thin
// line across a plot keeps a band of pixels rather than the plot. A slanted line's columns are
// gathered into strips only while their box stays close to the line's own pixels.
#pragma once

#include <QImage>
#include <QPoint>

#include <cstddef>
#include <vector>

class QPainter;

namespace kesto::drawing {

struct Strip {
    QPoint at; // device pixels
    QImage pixels;
};

struct Strips {
    std::vector<Strip> strips;
    std::size_t pixels = 0; // held by all strips
};

// The strips of `image` that hold pixels that are not transparent; its top left lies at device
// pixel `at`.
Strips CutStrips(const QImage& image, QPoint at);

// Blends the strips at their device pixels, one to one, through the painter's clip.
void DrawStrips(QPainter& painter, const Strips& strips);

} // namespace kesto::drawing
