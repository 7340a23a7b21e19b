// Text drawing and measuring. A frame draws many short single-line texts, so each (text, style)
// pair is laid out once and kept with its measured size in a fixed table of 8192 lines (2048 sets
// of 4, least recently used first out). The colour is not part of the key: the pen gives it at
// draw time, so one laid-out line serves every colour.
#include "boundary/kesto.h"
#include "platform/kesto/drawing/fonts.hpp"
#include "platform/kesto/drawing/frame.hpp"
#include "platform/kesto/drawing/recording.hpp"

#include "base/utf8.hpp"

#include <QPainter>
#include <QStaticText>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace kesto::fonts {

namespace {

constexpr std::size_t maxCachedBytes = 1024;
constexpr std::size_t setCount = 2048;
constexpr std::size_t wayCount = 4;
// Text tops snap to device pixel rows; the nudge keeps a top already on a row where it is.
constexpr double rowNudge = 1e-6;

struct Line {
    bool occupied = false;
    std::uint64_t hash = 0;
    double size = 0;
    std::int32_t weight = 0;
    std::int32_t mono = 0;
    std::string text;
    bool measured = false;
    double width = 0;
    double height = 0;
    bool lineBuilt = false;
    std::optional<QStaticText> line;
    std::uint64_t stamp = 0;
};

// A set is made when a line first falls into it, so the table takes memory for the sets in use
// rather than for all 8192 lines from the first text on.
using Set = std::array<Line, wayCount>;
std::array<std::unique_ptr<Set>, setCount> sets;
std::uint64_t textClock = 0;

std::int64_t styleBits(std::int32_t weight, std::int32_t mono) {
    return static_cast<std::int64_t>((weight << 1) | (mono != 0 ? 1 : 0));
}

std::uint64_t keyHash(std::string_view text, double size, std::int32_t weight, std::int32_t mono) {
    constexpr std::uint64_t prime = 0x100000001B3ull;
    std::uint64_t h = 0x14650FB0739D0383ull;
    for (const char byte : text) h = (h ^ static_cast<unsigned char>(byte)) * prime;
    h = (h ^ std::bit_cast<std::uint64_t>(size)) * prime;
    h = (h ^ static_cast<std::uint64_t>(styleBits(weight, mono))) * prime;
    return h;
}

// The hash's multiplications carry bits upwards only, and a size's low mantissa bits are mostly
// zero, so one text at many sizes differs in the high bits alone: they are folded down (the
// finaliser of MurmurHash3) before the set is chosen, or those sizes would share one set.
std::size_t setIndex(std::uint64_t hash) {
    constexpr std::uint64_t mixer = 0xFF51AFD7ED558CCDull;
    constexpr int fold = 33;
    hash ^= hash >> fold;
    hash *= mixer;
    hash ^= hash >> fold;
    return static_cast<std::size_t>(hash & (setCount - 1));
}

bool breaksLine(std::string_view text) { return text.find_first_of("\t\n\r") != std::string_view::npos; }

Line* cachedLine(std::string_view text, std::int32_t weight, std::int32_t mono, double size) {
    if (text.size() > maxCachedBytes) return nullptr;
    const std::uint64_t hash = keyHash(text, size, weight, mono);
    std::unique_ptr<Set>& kept = sets[setIndex(hash)];
    if (!kept) kept = std::make_unique<Set>();
    Line* set = kept->data();
    Line* victim = set;
    for (std::size_t way = 0; way < wayCount; ++way) {
        Line& line = set[way];
        if (line.occupied && line.hash == hash && line.size == size && line.weight == weight &&
            line.mono == mono && line.text == text) {
            line.stamp = ++textClock;
            return &line;
        }
        if (!line.occupied || (victim->occupied && line.stamp < victim->stamp)) victim = &line;
    }
    *victim = Line{};
    victim->occupied = true;
    victim->hash = hash;
    victim->size = size;
    victim->weight = weight;
    victim->mono = mono;
    victim->text = std::string{text};
    victim->stamp = ++textClock;
    return victim;
}

struct Size {
    double width = 0;
    double height = 0;
};

Size measure(std::string_view text, std::int32_t weight, std::int32_t mono, double size) {
    if (!base::utf8::valid(text)) return {};
    const QFontMetricsF& metrics = Cached(weight, mono, size).metrics;
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (breaksLine(text)) {
        const QRectF box = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6),
                                                Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, string);
        return {box.width(), box.height()};
    }
    return {metrics.horizontalAdvance(string), metrics.height()};
}

Size measureText(const char* text, std::int32_t weight, std::int32_t mono, double size) {
    const std::string_view bytes{text, ::strnlen(text, maxCachedBytes + 1)};
    Line* line = bytes.size() <= maxCachedBytes ? cachedLine(bytes, weight, mono, size) : nullptr;
    if (line == nullptr) return measure(std::string_view{text}, weight, mono, size);
    if (!line->measured) {
        const Size measured = measure(bytes, weight, mono, size);
        line->width = measured.width;
        line->height = measured.height;
        line->measured = true;
    }
    return {line->width, line->height};
}

// Setting the painter's pen or font makes a new one and marks the state for the paint engine;
// texts in a row mostly share both, so they are set only when they differ.
void usePen(QPainter& painter, const QColor& colour) {
    const QPen& pen = painter.pen();
    if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern || pen.color() != colour)
        painter.setPen(colour);
}

void useFont(QPainter& painter, const QFont& font) {
    if (painter.font() != font) painter.setFont(font);
}

// Draws through the layout engine each time: multi-line text, tabs and texts too long to keep.
void drawPlain(QPainter& painter, std::string_view text, std::int32_t weight, std::int32_t mono,
               const QColor& colour, double x, double y, double size) {
    if (!base::utf8::valid(text)) return;
    useFont(painter, Cached(weight, mono, size).font);
    usePen(painter, colour);
    painter.drawText(QRectF(x, y, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs,
                     QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace

void ClearTextCache() {
    for (std::unique_ptr<Set>& set : sets) set.reset();
}

} // namespace kesto::fonts

using namespace kesto;
using namespace kesto::fonts;

extern "C" void kesto_text(int32_t weight, int32_t mono, uint32_t color, const char* text, double x, double y,
                           double size) {
    if (text != nullptr &&
        drawing::Hold(drawing::Call::text, color,
                      {x, y, size, static_cast<double>(weight), static_cast<double>(mono)}, text))
        return;
    QPainter* painter = drawing::Painter();
    if (painter == nullptr || text == nullptr || !std::isfinite(x) || !std::isfinite(y) ||
        !std::isfinite(size))
        return;
    const std::string_view bytes{text, ::strnlen(text, maxCachedBytes + 1)};
    const QColor colour = drawing::ToColor(color);
    Line* line = bytes.size() <= maxCachedBytes && !breaksLine(bytes) ? cachedLine(bytes, weight, mono, size)
                                                                      : nullptr;
    if (line == nullptr) {
        drawing::TouchedAll();
        drawPlain(*painter, std::string_view{text}, weight, mono, colour, x, y, size);
        return;
    }
    if (!line->lineBuilt) {
        line->lineBuilt = true;
        if (base::utf8::valid(bytes)) {
            QStaticText laidOut(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
            // Outside text is shown as written, never as markup.
            laidOut.setTextFormat(Qt::PlainText);
            laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
            line->line = std::move(laidOut);
        }
    }
    if (!line->line) return;
    const QTransform& device = painter->deviceTransform();
    double top = y;
    if (device.type() <= QTransform::TxScale && device.m22() != 0) {
        // Upright, the common case: the row is found without inverting the transform.
        const double deviceTop = y * device.m22() + device.dy();
        const double snapped =
            device.m22() < 0 ? std::floor(deviceTop + rowNudge) : std::ceil(deviceTop - rowNudge);
        top = (snapped - device.dy()) / device.m22();
    } else {
        const double deviceTop = device.map(QPointF(x, y)).y();
        const double snapped =
            device.m22() < 0 ? std::floor(deviceTop + rowNudge) : std::ceil(deviceTop - rowNudge);
        top = device.inverted().map(QPointF(0, snapped)).y();
    }
    usePen(*painter, colour);
    useFont(*painter, Cached(weight, mono, size).font);
    // Glyphs may reach past the laid-out box: a margin of the font's size around it.
    drawing::Touched(QRectF(QPointF(x, top), line->line->size()),
                     size * std::max(std::abs(device.m11()), std::abs(device.m22())));
    painter->drawStaticText(QPointF(x, top), *line->line);
}

extern "C" double kesto_text_width(int32_t weight, int32_t mono, const char* text, double size) {
    if (text == nullptr || !std::isfinite(size)) return 0;
    return measureText(text, weight, mono, size).width;
}

extern "C" double kesto_text_height(int32_t weight, int32_t mono, double size) {
    if (!std::isfinite(size)) return 0;
    // A single line's height is the font's, whatever its text: nothing to lay out.
    return Cached(weight, mono, size).metrics.height();
}
