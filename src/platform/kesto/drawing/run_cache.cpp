#include "platform/kesto/drawing/run_cache.hpp"

#include "base/hash.hpp"
#include "platform/kesto/drawing/frame.hpp"
#include "platform/kesto/drawing/strips.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kesto::drawing {
namespace {

// Shorter runs are rasterized directly: keeping them would cost more than it saves.
constexpr std::size_t minKeptSegments = 16;
// Frames, of any canvas, that a run stays kept without being drawn; the most runs and pixels kept.
constexpr std::uint64_t keptFrames = 64;
constexpr std::size_t maxRuns = 512;
constexpr std::size_t maxKeptPixels = std::size_t{4} << 20;

// Everything a run's pixels follow from, then the pixels.
struct Run {
    std::uint32_t colour = 0;
    double width = 0;
    std::array<double, 4> device{}; // m11, m22, dx, dy of the upright device transform
    QSize deviceSize;
    std::vector<QLineF> lines;
    Strips strips;
    std::uint64_t lastDrawn = 0;
    bool kept = false; // its strips are cut, once it was drawn again unchanged
};

std::unordered_map<std::uint64_t, Run> runs;
std::size_t keptPixels = 0;
std::uint64_t frameCount = 0;

std::string_view bytesOf(std::span<const QLineF> lines) {
    return {reinterpret_cast<const char*>(lines.data()), lines.size_bytes()};
}

std::array<double, 4> uprightParts(const QTransform& device) {
    return {device.m11(), device.m22(), device.dx(), device.dy()};
}

std::uint64_t keyOf(std::uint32_t colour, double width, const std::array<double, 4>& device,
                    const QSize& size, std::span<const QLineF> lines) {
    const std::array<double, 7> header = {static_cast<double>(colour),
                                          width,
                                          device[0],
                                          device[1],
                                          device[2],
                                          device[3],
                                          static_cast<double>(size.width()) * 65536 + size.height()};
    const std::uint64_t seed =
        base::wyhash({reinterpret_cast<const char*>(header.data()), sizeof(double) * header.size()});
    return base::wyhash(bytesOf(lines), seed);
}

// Exact, bit for bit: a run that moved by any amount is another run.
bool sameRun(const Run& run, std::uint32_t colour, double width, const std::array<double, 4>& device,
             const QSize& size, std::span<const QLineF> lines) {
    return run.colour == colour &&
           std::bit_cast<std::uint64_t>(run.width) == std::bit_cast<std::uint64_t>(width) &&
           std::memcmp(run.device.data(), device.data(), sizeof(double) * device.size()) == 0 &&
           run.deviceSize == size && run.lines.size() == lines.size() &&
           std::memcmp(run.lines.data(), lines.data(), lines.size_bytes()) == 0;
}

void forget(std::unordered_map<std::uint64_t, Run>::iterator run) {
    keptPixels -= run->second.strips.pixels;
    runs.erase(run);
}

void forgetOldest() {
    const auto oldest = std::ranges::min_element(
        runs, [](const auto& a, const auto& b) { return a.second.lastDrawn < b.second.lastDrawn; });
    if (oldest != runs.end()) forget(oldest);
}

// Rasterizes the run into an image of its device bounds (within the device), as the frame's
// painter would; its top left lies at the device pixel returned beside it. Null when the run lies
// outside the device.
std::pair<QImage, QPoint> rasterize(const Run& run, const QTransform& device, std::span<const QLineF> lines) {
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    double left = unbounded, top = unbounded, right = -unbounded, bottom = -unbounded;
    for (const QLineF& line : lines) {
        for (const QPointF point : {device.map(line.p1()), device.map(line.p2())}) {
            left = std::min(left, point.x());
            right = std::max(right, point.x());
            top = std::min(top, point.y());
            bottom = std::max(bottom, point.y());
        }
    }
    // Room for half the pen and the antialiased edge.
    const double room = run.width * std::max(std::abs(device.m11()), std::abs(device.m22())) / 2 + 2;
    const QRect box =
        QRectF(QPointF(left - room, top - room), QPointF(right + room, bottom + room)).toAlignedRect() &
        QRect(QPoint(0, 0), run.deviceSize);
    if (box.isEmpty()) return {};
    QImage scratch(box.size(), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
        QPainter painter(&scratch);
        // A whole number of device pixels away: the rasterizer covers the same pixels.
        painter.setTransform(device * QTransform::fromTranslate(-box.x(), -box.y()));
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(ToColor(run.colour), run.width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
    return {std::move(scratch), box.topLeft()};
}

// Rasterizes the run and blends the image whole, keeping nothing of it: where the image holds
// nothing, blending leaves what lies beneath, so the pixels are those its strips would give.
void blendOnce(QPainter& painter, const Run& run, const QTransform& device, std::span<const QLineF> lines) {
    auto [pixels, at] = rasterize(run, device, lines);
    if (!pixels.isNull()) DrawStrips(painter, {{{at, std::move(pixels)}}, 0});
}

} // namespace

bool StrokeKeptRun(QPainter& painter, std::uint32_t colour, double width, std::span<const QLineF> lines) {
    if (lines.size() < minKeptSegments) return false;
    QPaintDevice* target = painter.device();
    if (target == nullptr || target->devType() != QInternal::Image) return false;
    const double ratio = target->devicePixelRatio();
    const QTransform& device = painter.deviceTransform();
    // Blending a kept run at part opacity would not match segments each blended at it.
    if (painter.opacity() < 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        device.type() > QTransform::TxScale || ratio < 1 || ratio != std::floor(ratio))
        return false;
    const QSize size = static_cast<const QImage*>(target)->size();
    const std::array<double, 4> parts = uprightParts(device);
    if (DrawsLayer(painter)) {
        // A layer whose key repeats is copied whole, and one whose key changes has changed its
        // runs too, so its runs are not kept beside it. They are still rasterized on their own
        // and blended, for the pixels a kept run gives.
        blendOnce(painter, {colour, width, parts, size, {}, {}, 0}, device, lines);
        return true;
    }
    const std::uint64_t key = keyOf(colour, width, parts, size, lines);
    auto found = runs.find(key);
    if (found == runs.end() || !sameRun(found->second, colour, width, parts, size, lines)) {
        // A run seen for the first time may change every frame, as a line through the live bar
        // does: it is only noted, and blended once, as under a layer.
        if (found != runs.end()) forget(found);
        while (!runs.empty() && (runs.size() >= maxRuns || keptPixels > maxKeptPixels)) forgetOldest();
        const Run& noted =
            runs.emplace(key, Run{colour, width, parts, size, {lines.begin(), lines.end()}, {}, frameCount})
                .first->second;
        blendOnce(painter, noted, device, lines);
        return true;
    }
    Run& run = found->second;
    if (!run.kept) {
        // Drawn again unchanged: from now on it is blended from the strips it is kept as.
        const auto [pixels, at] = rasterize(run, device, lines);
        if (!pixels.isNull()) run.strips = CutStrips(pixels, at);
        keptPixels += run.strips.pixels;
        run.kept = true;
    }
    run.lastDrawn = frameCount;
    DrawStrips(painter, run.strips);
    return true;
}

void AgeKeptRuns() {
    ++frameCount;
    for (auto run = runs.begin(); run != runs.end();) {
        const auto next = std::next(run);
        if (frameCount - run->second.lastDrawn > keptFrames) forget(run);
        run = next;
    }
}

} // namespace kesto::drawing
