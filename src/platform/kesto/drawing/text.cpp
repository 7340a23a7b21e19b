// Text drawing and measuring. A frame draws many short single-line texts, so each (text, style)
// pair is laid out once, on its first measure or draw, and kept with its measured size and its
// glyphs in a fixed table of 8192 lines (2048 sets of 4, least recently used first out). The
// colour is not part of the key: the pen gives it at draw time, so one laid-out line serves every
// colour.
#include "boundary/kesto.h"
#include "platform/kesto/drawing/fonts.hpp"
#include "platform/kesto/drawing/frame.hpp"
#include "platform/kesto/drawing/recording.hpp"

#include "base/utf8.hpp"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace kesto::fonts {

namespace {

constexpr std::size_t maxCachedBytes = 1024;
constexpr std::size_t setCount = 2048;
constexpr std::size_t wayCount = 4;
// Text tops snap to device pixel rows; the nudge keeps a top already on a row where it is.
constexpr double rowNudge = 1e-6;
// Glyphs are placed on a grid of 64 steps to the device pixel.
constexpr double glyphGrid = 64;
// A line width past the layout's widest: a line never wraps, and its box is its text's.
constexpr double unboundedWidth = std::numeric_limits<double>::max();
// The font metrics measure a text only up to this character, which separates length variants.
constexpr char16_t lengthVariantsSeparator = 0x9C;

struct Line {
    bool occupied = false;
    std::uint64_t hash = 0;
    double size = 0;
    std::int32_t weight = 0;
    std::int32_t mono = 0;
    std::string text;
    bool laidOut = false;
    double width = 0;
    double height = 0;
    // What drawing needs: the glyphs placed from the top left and the box they were laid out in.
    // None for a text that is not valid, has no glyphs, or is drawn through the layout engine.
    QList<QGlyphRun> glyphs;
    QSizeF box;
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

// Shapes a kept line once for both its measure and its drawing, laid out as a static text lays
// out plain text: leading included, lines unbounded, each below the last. Its width is the one
// line's advance, which is what the font metrics measure. A text with tabs or line breaks is only
// measured here: it is drawn through the layout engine each time.
void layOut(Line& line) {
    line.laidOut = true;
    if (!base::utf8::valid(line.text) || breaksLine(line.text)) {
        const Size measured = measure(line.text, line.weight, line.mono, line.size);
        line.width = measured.width;
        line.height = measured.height;
        return;
    }
    const CachedFont& cached = Cached(line.weight, line.mono, line.size);
    const QString string = QString::fromUtf8(line.text.data(), static_cast<qsizetype>(line.text.size()));
    QTextLayout layout(string, cached.font);
    // Keeps the shaped glyphs past the end of the layout, for the glyph runs.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    double top = 0;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLeadingIncluded(true);
        row.setLineWidth(unboundedWidth);
        row.setPosition(QPointF(0, top));
        top += row.height() + row.leading();
    }
    layout.endLayout();
    line.glyphs = layout.glyphRuns();
    line.box = layout.boundingRect().size();
    // Several lines (a line separator) or a length variant: measured as the metrics measure them.
    line.width = layout.lineCount() == 1 && !string.contains(QChar(lengthVariantsSeparator))
                     ? layout.lineAt(0).horizontalAdvance()
                     : cached.metrics.horizontalAdvance(string);
    line.height = cached.metrics.height();
}

Size measureText(const char* text, std::int32_t weight, std::int32_t mono, double size) {
    const std::string_view bytes{text, ::strnlen(text, maxCachedBytes + 1)};
    Line* line = bytes.size() <= maxCachedBytes ? cachedLine(bytes, weight, mono, size) : nullptr;
    if (line == nullptr) return measure(std::string_view{text}, weight, mono, size);
    if (!line->laidOut) layOut(*line);
    return {line->width, line->height};
}

// A text's origin moved onto the device's glyph grid, cut toward zero, as the paint engine places
// a text it lays out where it is drawn: from there the kept glyph offsets, on the grid themselves,
// land where that text's glyphs would. The nudge keeps the origin, mapped back to the device, from
// falling just short of its grid step.
double onGlyphGrid(double logical, double scale, double offset) {
    const double device = std::trunc((logical * scale + offset) * glyphGrid) / glyphGrid;
    return (device + rowNudge - offset) / scale;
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
    if (!line->laidOut) layOut(*line);
    if (line->glyphs.empty()) return;
    const QTransform& device = painter->deviceTransform();
    QPointF origin;
    if (device.type() <= QTransform::TxScale && device.m11() != 0 && device.m22() != 0) {
        // Upright, the common case: the row is found without inverting the transform.
        const double deviceTop = y * device.m22() + device.dy();
        const double snapped =
            device.m22() < 0 ? std::floor(deviceTop + rowNudge) : std::ceil(deviceTop - rowNudge);
        const double top = (snapped - device.dy()) / device.m22();
        origin = {onGlyphGrid(x, device.m11(), device.dx()), onGlyphGrid(top, device.m22(), device.dy())};
    } else {
        const double deviceTop = device.map(QPointF(x, y)).y();
        const double snapped =
            device.m22() < 0 ? std::floor(deviceTop + rowNudge) : std::ceil(deviceTop - rowNudge);
        origin = {x, device.inverted().map(QPointF(0, snapped)).y()};
    }
    usePen(*painter, colour);
    // Glyphs may reach past the laid-out box: a margin of the font's size around it.
    drawing::Touched(QRectF(origin, line->box),
                     size * std::max(std::abs(device.m11()), std::abs(device.m22())));
    for (const QGlyphRun& run : line->glyphs) painter->drawGlyphRun(origin, run);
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
