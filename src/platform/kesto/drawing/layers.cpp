// Layers: a run of drawing calls the core expects to repeat unchanged over many frames (a chart's
// bars and study lines while only the crosshair moves, its liquidity heatmap between book
// snapshots) is drawn into an image of its own once it is asked for twice running under the
// core's fingerprint, and that copy is drawn on later frames. The image covers whole device pixels
// and is painted through the frame's own device transform, so every shape lands on the same
// pixels; it is kept as strips of the pixels it holds and composited with source-over, which
// gives the colours the shapes would have given one by one.
#include "boundary/kesto.h"
#include "platform/kesto/drawing/frame.hpp"
#include "platform/kesto/drawing/recording.hpp"
#include "platform/kesto/drawing/strips.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kesto::drawing {
namespace {

// Copies kept, the least recently used dropped first, and the largest copy kept, device pixels. A
// chart keeps one for its price pane, one for each sub-pane and those of its order-flow layers.
constexpr std::size_t keptLayers = 32;
constexpr qint64 largestLayerPixels = 4096LL * 2048;

// What is known of one place (device rectangle and transform): the key last asked for there and,
// once that key was asked for twice running, the copy of its layer.
struct Kept {
    std::uint64_t key = 0;
    QTransform transform;
    QRect device;
    Strips copy;
    bool copied = false;
    std::uint64_t used = 0;
};

// The layer being drawn: its place, the image and the painter drawing into it (the image is cut
// into strips at the end) and the frame painter it is copied onto.
struct Open {
    Kept place;
    QImage image;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<FrameScope> scope;
    QPainter* frame = nullptr;
};

std::vector<Kept> kept;
std::optional<Open> open;
// The frame painter a layer is drawn straight into while its key is new, until it ends.
const QPainter* straight = nullptr;
std::uint64_t uses = 0;

// The copy's pixels count as drawn for the canvas's memo of its last frame, as the shapes would.
void copyOnto(QPainter& painter, const QRect& device, const Strips& copy) {
    const double ratio = painter.device()->devicePixelRatio();
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    Touched(QRectF(device));
    painter.restore();
    DrawStrips(painter, copy);
}

// The device rectangle a layer at (x, y, w, h) would be kept over through `transform`, at the
// frame's `opacity`; none when it is drawn straight.
std::optional<QRect> deviceOf(const QTransform& transform, double opacity, double x, double y, double w,
                              double h) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0)
        return std::nullopt;
    // A frame faded as a whole would fade the copy as one, not shape by shape.
    if (transform.type() > QTransform::TxScale || opacity < 1) return std::nullopt;
    const QRect device = transform.mapRect(QRectF(x, y, w, h)).toAlignedRect();
    if (device.isEmpty() || static_cast<qint64>(device.width()) * device.height() > largestLayerPixels)
        return std::nullopt;
    return device;
}

Kept* find(const QTransform& transform, const QRect& device) {
    const auto at = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) {
        return k.device == device && k.transform == transform;
    });
    return at == kept.end() ? nullptr : &*at;
}

// The place's entry, made (dropping the least recently used) when there is none.
Kept& placeOf(const QTransform& transform, const QRect& device) {
    if (Kept* known = find(transform, device)) return *known;
    auto at = kept.end();
    if (kept.size() >= keptLayers)
        at = std::min_element(kept.begin(), kept.end(),
                              [](const Kept& a, const Kept& b) { return a.used < b.used; });
    else
        at = kept.insert(kept.end(), Kept{});
    *at = Kept{};
    at->transform = transform;
    at->device = device;
    return *at;
}

} // namespace

bool DrawsLayer(const QPainter& painter) {
    return (open && open->painter.get() == &painter) || straight == &painter;
}

bool LayerKept(std::uint64_t key, const QTransform& transform, double opacity, double x, double y, double w,
               double h) {
    if (open) return false;
    const std::optional<QRect> device = deviceOf(transform, opacity, x, y, w, h);
    Kept* place = device ? find(transform, *device) : nullptr;
    if (place == nullptr || place->key != key || !place->copied) return false;
    // Used now, so that no layer drawn later in the frame takes its place before it is copied.
    place->used = ++uses;
    return true;
}

} // namespace kesto::drawing

using namespace kesto::drawing;

extern "C" int32_t kesto_layer_begin(uint64_t key, double x, double y, double w, double h) {
    // A copy is held as any call; a layer to be drawn hangs on the frame as painted so far.
    if (HoldLayer(key, x, y, w, h)) return 1;
    Release();
    QPainter* frame = Painter();
    // Without a copy to make, the caller draws straight into the frame and its end does nothing.
    if (frame == nullptr || open) return 0;
    const QTransform transform = frame->deviceTransform();
    const std::optional<QRect> placed = deviceOf(transform, frame->opacity(), x, y, w, h);
    if (!placed) return 0;
    const QRect device = *placed;

    Kept& place = placeOf(transform, device);
    const bool known = place.used != 0;
    place.used = ++uses;
    if (place.key == key && place.copied) {
        copyOnto(*frame, device, place.copy);
        return 1;
    }
    // A layer that changed since the last frame may change every frame: it is drawn straight
    // into the frame, and copied only once it is asked for twice running.
    if (!known || place.key != key) {
        place.key = key;
        place.copied = false;
        straight = frame;
        return 0;
    }
    Open& layer = open.emplace();
    layer.place = std::move(place);
    layer.frame = frame;
    layer.image = QImage(device.size(), QImage::Format_ARGB32_Premultiplied);
    layer.image.fill(Qt::transparent);
    layer.painter = std::make_unique<QPainter>(&layer.image);
    layer.painter->setTransform(transform * QTransform::fromTranslate(-device.x(), -device.y()));
    layer.scope = std::make_unique<FrameScope>(*layer.painter);
    return 0;
}

extern "C" void kesto_layer_end(void) {
    straight = nullptr;
    if (!open) return;
    Open& layer = *open;
    layer.scope.reset();
    layer.painter->end();
    layer.painter.reset();
    Kept& place = layer.place;
    place.copy = CutStrips(layer.image, place.device.topLeft());
    if (Painter() == layer.frame) copyOnto(*layer.frame, place.device, place.copy);
    place.copied = true;
    Kept& into = placeOf(place.transform, place.device);
    into = std::move(place);
    open.reset();
}
