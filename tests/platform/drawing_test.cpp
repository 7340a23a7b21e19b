#include "boundary/kesto.h"
#include "platform/core_stub.hpp"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/drawing/mapped_image.hpp"
#include "platform/kesto/drawing/strips.hpp"
#include "platform/kesto/native.hpp"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t red = 0xFF0000FF;
constexpr uint32_t blue = 0x0000FFFF;

// Renders one frame of the workspace surface through `draw` and returns it.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        kesto::EnsureApplication();
        canvas_ = std::make_unique<kesto::KestoCanvas>(QIV_SURFACE_WORKSPACE);
        kesto::RegisterCanvas(*canvas_);
    }
    void TearDown() override {
        platform_test::drawHook() = nullptr;
        canvas_.reset();
    }

    QImage render(int width, int height, std::function<void()> draw) {
        canvas_->resize(width, height);
        platform_test::drawHook() = [draw](int, double, double) { draw(); };
        canvas_->render();
        return canvas_->frame();
    }

    std::unique_ptr<kesto::KestoCanvas> canvas_;
};

// The rows of an image as text: '#' opaque, '.' empty, '~' anything between.
std::string coverage(const QImage& image) {
    std::string rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            rows += alpha == 255 ? '#' : alpha == 0 ? '.' : '~';
        }
        rows += '\n';
    }
    return rows;
}

// The largest difference of any channel of any pixel of two images of one size.
int worstDifference(const QImage& one, const QImage& other) {
    int worst = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y), b = other.pixel(x, y);
            for (const int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        }
    }
    return worst;
}

// Bytes the allocator has handed out, from its heap and from mappings of its own.
long long allocated() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

TEST_F(Frame, ACanvasImageIsMappedApartFromTheHeap) {
    constexpr int width = 1024;
    constexpr int height = 768;
    constexpr long long bytesPerPixel = 4;
    constexpr long long imageBytes = bytesPerPixel * width * height;
    // The frame's own bookkeeping, far below its pixels.
    constexpr long long bookkeeping = imageBytes / 8;
    (void)render(8, 8, [] { kesto_rect(red, 0, 0, 8, 8, 0); });
    const long long before = allocated();
    QImage frame = render(width, height, [] { kesto_rect(red, 0, 0, width, height, 0); });
    EXPECT_LT(allocated() - before, bookkeeping) << "the pixels came from the allocator";
    // The pixels outlive the canvas while a copy of the image holds them.
    canvas_.reset();
    EXPECT_EQ(frame.size(), QSize(width, height));
    EXPECT_EQ(frame.pixel(width - 1, height - 1), qRgb(0xFF, 0, 0));
}

TEST(MappedImage, ALargeImageStartsOnALargePageAndHoldsEveryRow) {
    constexpr std::uintptr_t largePage = std::uintptr_t{2} << 20;
    const QSize size(1000, 700); // 2.8 MB
    QImage image = kesto::drawing::MappedImage(size, QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(image.size(), size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image.constBits()) % largePage, 0u);
    image.fill(Qt::red);
    EXPECT_EQ(image.pixel(size.width() - 1, size.height() - 1), qRgb(0xFF, 0, 0));
    // A small image is mapped as it is.
    QImage small = kesto::drawing::MappedImage(QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::red);
    EXPECT_EQ(small.pixel(15, 15), qRgb(0xFF, 0, 0));
}

TEST_F(Frame, UprightShapesFillWholeDevicePixels) {
    const QImage image = render(10, 8, [] {
        kesto_rect(red, 2.3, 1.6, 3.4, 2.2, 0);  // columns 2..5, rows 2..3
        kesto_line(red, 1, 6.2, 9, 6.2, 0.3);    // a thin rule keeps one whole row
        kesto_stroke(red, 7.5, 0.5, 2, 3, 0, 1); // outline of columns 7..9, rows 0..3
    });
    EXPECT_EQ(coverage(image), ".......###\n"
                               ".......#.#\n"
                               "..####.#.#\n"
                               "..####.###\n"
                               "..........\n"
                               "..........\n"
                               ".########.\n"
                               "..........\n");
}

TEST_F(Frame, CoreLeavesNoClipBehind) {
    render(4, 4, [] {
        kesto_clip(0, 0, 1, 1);
        kesto_push_origin(1, 1, 1, 1);
    });
    const QImage image = render(4, 4, [] {
        kesto_unclip(); // unmatched: ignored
        kesto_rect(red, 0, 0, 4, 4, 0);
    });
    EXPECT_EQ(coverage(image), "####\n####\n####\n####\n");
}

TEST_F(Frame, OpacityIsClampedAndEndsWithTheFrame) {
    std::vector<double> seen;
    render(2, 2, [&seen] {
        for (const double value : {-0.5, 2.0, std::numeric_limits<double>::quiet_NaN(), 0.25}) {
            kesto_set_opacity(value);
            seen.push_back(kesto::DrawOpacity());
        }
    });
    EXPECT_EQ(seen, (std::vector<double>{0, 1, 1, 0.25}));
    EXPECT_EQ(kesto::DrawOpacity(), 1);
}

// Slanted segments are held and stroked together: whatever is drawn next still lands on top, and
// a clip or origin change ends the run where it stands.
TEST_F(Frame, HeldSegmentsKeepTheOrderOfDrawing) {
    const auto covered = [](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 0; };
    const QImage over = render(10, 10, [] {
        kesto_line(red, 0, 0, 10, 10, 3);
        kesto_rect(blue, 3, 3, 4, 4, 0);
        kesto_line(blue, 0, 10, 10, 0, 3);
    });
    EXPECT_EQ(over.pixel(5, 5), qRgba(0, 0, 255, 255)); // the rect, then the second line, over the first
    EXPECT_EQ(over.pixel(1, 1) & 0xFF0000u, 0xFF0000u); // the first line where nothing covers it
    const QImage clipped = render(10, 10, [] {
        kesto_line(red, 0, 5, 10, 4, 2); // drawn before the clip narrows the canvas
        kesto_clip(0, 0, 5, 10);
        kesto_line(red, 0, 8, 10, 7, 2);
        kesto_unclip();
    });
    EXPECT_TRUE(covered(clipped, 8, 4));
    EXPECT_TRUE(covered(clipped, 2, 7));
    EXPECT_FALSE(covered(clipped, 8, 7));
}

// A frame starts transparent, whatever the frame before left, unless its first call is an opaque
// fill over every pixel.
TEST_F(Frame, AFrameStartsClearUnlessItsFirstFillCoversIt) {
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] {}, "....\n....\n"},
        {[] { kesto_rect(blue, 0, 0, 2, 2, 0); }, "##..\n##..\n"},
        {[] { kesto_rect(0xFF000080, 0, 0, 4, 2, 0); }, "~~~~\n~~~~\n"},
        {[] { kesto_line(blue, 0.5, 0, 0.5, 2, 1); }, "#...\n#...\n"},
        {[] { kesto_text(0, 0, blue, "", 0, 0, 10); }, "....\n....\n"},
        {[] {
             kesto_clip(0, 0, 2, 2);
             kesto_rect(blue, 0, 0, 4, 2, 0);
             kesto_unclip();
         },
         "##..\n##..\n"},
        {[] {
             kesto_rect(blue, -1, -1, 6, 4, 0);
             kesto_rect(0xFF000080, 0, 0, 1, 1, 0);
         },
         "####\n####\n"},
    };
    for (const auto& [draw, expected] : cases) {
        render(4, 2, [] { kesto_rect(red, 0, 0, 4, 2, 0); });
        EXPECT_EQ(coverage(render(4, 2, draw)), expected);
    }
}

// A frame that starts with the fill the last one started with fills again only what the last one
// drew over it; any other start fills, or clears, the whole.
TEST_F(Frame, AFrameRefillsWhatTheLastDrewOverItsBackground) {
    const auto background = [] { kesto_rect(blue, 0, 0, 12, 10, 0); };
    render(12, 10, [&] {
        background();
        kesto_rect(red, 1, 1, 1, 1, 0);
        kesto_line(red, 8, 1, 11, 8, 1);
        kesto_text(0, 0, red, "M", 1, 5, 8);
    });
    const QImage again = render(12, 10, background);
    for (int y = 0; y < again.height(); ++y)
        for (int x = 0; x < again.width(); ++x)
            ASSERT_EQ(again.pixel(x, y), qRgba(0, 0, 255, 255)) << x << "," << y;
    render(12, 10, [] { kesto_rect(red, 0, 0, 12, 10, 0); });
    const QImage veiled = render(12, 10, [] { kesto_rect(0x0000FF80, 0, 0, 12, 10, 0); });
    for (int y = 0; y < veiled.height(); ++y)
        for (int x = 0; x < veiled.width(); ++x) ASSERT_EQ(qAlpha(veiled.pixel(x, y)), 0x80) << x << "," << y;
}

// A frame that fills a large canvas with one opaque colour and draws over a strip of it alone
// leaves an image of that band only, and the canvas shows what a whole image would. A frame that
// draws beyond the band, or fills with a colour that lets through, takes the whole canvas again.
TEST_F(Frame, AFrameOverOneOpaqueFillKeepsTheBandItDrewOn) {
    constexpr int width = 800;
    constexpr int height = 600;
    const auto strip = [](double top, std::uint32_t fill) {
        return [=] {
            kesto_rect(fill, 0, 0, width, height, 0);
            kesto_rect(red, 10, top, 300, 12, 0);
            kesto_text(0, 0, red, "Mx", 320, top, 10);
        };
    };
    const auto shown = [this] {
        return canvas_->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const std::tuple<std::function<void()>, bool, const char*> cases[] = {
        {strip(570, blue), true, "the same strip"},
        {strip(20, blue), false, "a strip beyond the band"},
        {strip(570, red), true, "another opaque fill"},
        {strip(570, 0x0000FF80), false, "a fill that lets through"},
    };
    for (const auto& [next, banded, what] : cases) {
        render(width, height, strip(570, blue));
        // The strip and the text beside it, with room for their edges.
        const QSize band = render(width, height, strip(570, blue)).size();
        EXPECT_LT(band.width() * band.height(), width * height / 10) << what;
        EXPECT_EQ(render(width, height, next).size() != QSize(width, height), banded) << what;
        const QImage fromBand = shown();
        // Another size in between leaves nothing to take a band from: the frame is drawn whole.
        render(width + 1, height, next);
        EXPECT_EQ(render(width, height, next).size(), QSize(width, height)) << what;
        EXPECT_EQ(worstDifference(fromBand, shown()), 0) << what;
    }
}

// A panel's drawing is cut to its rounded corners, even where the core fills it edge to edge.
TEST_F(Frame, PanelsCutTheDrawingToTheirCorners) {
    canvas_->setPanelBackground(QColor(0x20, 0x20, 0x20), 8);
    const QImage image = render(40, 30, [] { kesto_rect(red, 0, 0, 40, 30, 0); });
    canvas_->setPanelBackground(std::nullopt, 0);
    for (const QPoint corner : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
    for (const QPoint inside : {QPoint(20, 0), QPoint(0, 15), QPoint(20, 15), QPoint(4, 4)})
        EXPECT_EQ(image.pixel(inside), qRgba(255, 0, 0, 255)) << inside.x() << "," << inside.y();
}

// Tall rounded shapes are filled between their corners as rectangles and blended band by band:
// no row may be left out or blended twice where two parts meet, so each matches the shape drawn
// in one go to within rounding.
TEST_F(Frame, TallRoundedShapesMatchOneDraw) {
    constexpr uint32_t veil = 0x3060C080;
    const QColor colour(0x30, 0x60, 0xC0, 0x80);
    const QColor solid(0x30, 0x60, 0xC0);
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::function<void(QPainter&)> expected;
    };
    const std::vector<Case> cases = {
        {"rule", [] { kesto_line(veil, 5, 2, 5, 290, 1); },
         [&](QPainter& p) { p.fillRect(QRectF(5, 2, 1, 288), colour); }},
        {"rounded fill", [] { kesto_rect(veil, 2.5, 3.25, 20, 280, 6); },
         [&](QPainter& p) {
             p.setRenderHint(QPainter::Antialiasing);
             p.setPen(Qt::NoPen);
             p.setBrush(colour);
             p.drawRoundedRect(QRectF(2.5, 3.25, 20, 280), 6, 6);
         }},
        {"rounded fill on whole columns", [] { kesto_rect(veil, 2, 3.25, 20, 280, 6); },
         [&](QPainter& p) {
             p.setRenderHint(QPainter::Antialiasing);
             p.setPen(Qt::NoPen);
             p.setBrush(colour);
             p.drawRoundedRect(QRectF(2, 3.25, 20, 280), 6, 6);
         }},
        {"opaque rounded fill", [] { kesto_rect(0x3060C0FF, 2.5, 3.25, 20, 280, 6); },
         [&](QPainter& p) {
             p.setRenderHint(QPainter::Antialiasing);
             p.setPen(Qt::NoPen);
             p.setBrush(solid);
             p.drawRoundedRect(QRectF(2.5, 3.25, 20, 280), 6, 6);
         }},
        {"rounded outline", [] { kesto_stroke(veil, 2.5, 3.25, 20, 280, 6, 1.2); },
         [&](QPainter& p) {
             p.setRenderHint(QPainter::Antialiasing);
             p.setPen(QPen(colour, 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
             p.drawRoundedRect(QRectF(2.5, 3.25, 20, 280), 6, 6);
         }},
        {"thin opaque outline on whole pixels", [] { kesto_stroke(0x3060C0FF, 2, 3, 20, 280, 8, 0.7); },
         [&](QPainter& p) {
             p.setRenderHint(QPainter::Antialiasing);
             p.setPen(QPen(solid, 0.7, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
             p.drawRoundedRect(QRectF(2, 3, 20, 280), 8, 8);
         }},
    };
    for (const Case& c : cases) {
        const QImage drawn = render(26, 300, c.draw).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage expected(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            c.expected(painter);
        }
        EXPECT_LE(worstDifference(drawn, expected), 2) << c.name;
    }
}

// A long run of segments that a frame draws as the one before did is blended from the pixels kept
// of it: every frame matches the segments stroked in one go, through a clip too, and a run that
// moved is drawn where it now lies.
TEST_F(Frame, KeptRunsMatchTheSegmentsStroked) {
    constexpr uint32_t colour = 0x3060C0C0;
    const auto zigzag = [](double shift) {
        std::vector<QLineF> lines;
        for (int i = 0; i < 40; ++i)
            lines.emplace_back(i * 3 + shift, 5 + (i % 2) * 25, (i + 1) * 3 + shift, 5 + ((i + 1) % 2) * 25);
        return lines;
    };
    struct Case {
        const char* name;
        double shift;
        QRect clip;
    };
    const Case cases[] = {
        {"first", 0, {}},
        {"again", 0, {}},
        {"kept", 0, {}},
        {"moved", 0.4, {}},
        {"clipped", 0.4, {20, 0, 50, 40}},
    };
    for (const Case& c : cases) {
        const std::vector<QLineF> lines = zigzag(c.shift);
        const QImage drawn = render(130, 40, [&] {
            if (!c.clip.isNull()) kesto_clip(c.clip.x(), c.clip.y(), c.clip.width(), c.clip.height());
            for (const QLineF& line : lines)
                kesto_line(colour, line.x1(), line.y1(), line.x2(), line.y2(), 1.2);
            if (!c.clip.isNull()) kesto_unclip();
        });
        QImage expected(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            if (!c.clip.isNull()) painter.setClipRect(c.clip);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(0x30, 0x60, 0xC0, 0xC0), 1.2, Qt::SolidLine, Qt::FlatCap));
            painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        }
        EXPECT_LE(worstDifference(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied), expected), 2)
            << c.name;
    }
}

// Strips hold every pixel an image holds, so that blending them gives what blending the image
// gives, bit for bit; a thin slanted line keeps a band along itself, not the boxes of its columns.
TEST_F(Frame, StripsHoldEveryPixelAndKeepALineNarrow) {
    QImage image(300, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x30, 0x60, 0xC0, 0xC0), 1.5));
        painter.drawLine(QPointF(2, 118), QPointF(200, 3));
        painter.fillRect(QRect(240, 40, 30, 50), QColor(0xC0, 0x40, 0x20, 0x80));
    }
    const QPoint at(7, 5);
    const kesto::drawing::Strips strips = kesto::drawing::CutStrips(image, at);

    QImage whole(320, 140, QImage::Format_ARGB32_Premultiplied);
    whole.fill(QColor(0x20, 0x28, 0x30));
    QImage cut = whole;
    {
        QPainter painter(&whole);
        painter.drawImage(at, image);
    }
    {
        QPainter painter(&cut);
        kesto::drawing::DrawStrips(painter, strips);
    }
    EXPECT_EQ(worstDifference(cut, whole), 0);

    std::size_t linePixels = 0;
    for (const kesto::drawing::Strip& strip : strips.strips) {
        if (strip.at.x() - at.x() < 220) linePixels += strip.pixels.width() * strip.pixels.height();
    }
    EXPECT_LT(linePixels, std::size_t{200} * 120 / 4) << "a quarter of the line's box";
}

// Lines drawn under a layer give the pixels they give drawn straight, bit for bit, over what lies
// beneath: while the layer is new, while it is copied and from its copy.
TEST_F(Frame, LinesUnderALayerMatchTheLinesDrawnStraight) {
    const auto lines = [] {
        kesto_rect(0x202830FF, 0, 0, 120, 40, 0);
        for (int i = 0; i < 30; ++i)
            kesto_line(0x3060C0C0, 4 + i * 3.7, 6 + (i % 3) * 9.3, 4 + (i + 1) * 3.7, 6 + ((i + 1) % 3) * 9.3,
                       1.3);
    };
    const QImage straight = render(120, 40, lines);
    for (const char* name : {"new", "copying", "copied"}) {
        const QImage layered = render(120, 40, [&] {
            if (kesto_layer_begin(5, 0, 0, 120, 40)) return;
            lines();
            kesto_layer_end();
        });
        EXPECT_EQ(worstDifference(layered, straight), 0) << name;
    }
}

TEST_F(Frame, OneLaidOutTextServesEveryColour) {
    const double width = kesto_text_width(2, 0, "MM", 14);
    const QImage image = render(static_cast<int>(std::ceil(width * 2 + 4)), 20, [width] {
        kesto_text(2, 0, red, "MM", 0, 0, 14);
        kesto_text(2, 0, blue, "MM", width + 4, 0, 14);
    });
    int reds = 0, blues = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < 200) continue;
            if (x < width && qRed(pixel) > 200 && qBlue(pixel) < 50) ++reds;
            if (x >= width && qBlue(pixel) > 200 && qRed(pixel) < 50) ++blues;
        }
    }
    EXPECT_GT(reds, 10);
    EXPECT_GT(blues, 10);
}

// A text's width is the advance of its one laid-out line, which must be what the font's metrics
// measure, whether it was drawn before or not: every layout of the core rests on it.
TEST_F(Frame, ATextMeasuresAsTheFontMetricsMeasureIt) {
    const char* const texts[] = {"Price",
                                 "Bid  ",
                                 "0123456789",
                                 "1,234.50",
                                 "BTC\u00B7USDT",
                                 "Load\u2026",
                                 "Side \u25BE",
                                 "Alpha \u03A9\u03BC\u03AD\u03B3\u03B1",
                                 "a\u2028b",
                                 "a\u009Cb",
                                 ""};
    struct Style {
        int32_t weight;
        int32_t mono;
        double size;
    };
    const Style styles[] = {{0, 0, 11}, {1, 0, 12.5}, {3, 0, 16}, {0, 1, 11}, {2, 1, 9.5}};
    for (const auto& [weight, mono, size] : styles) {
        // Every other text is drawn first, so that its measure comes from the drawn line.
        render(40, 20, [&] {
            for (std::size_t i = 0; i < std::size(texts); i += 2)
                kesto_text(weight, mono, red, texts[i], 0, 0, size);
        });
        const QFontMetricsF metrics(kesto::Font(weight, mono, size));
        for (const char* text : texts)
            EXPECT_EQ(kesto_text_width(weight, mono, text, size),
                      metrics.horizontalAdvance(QString::fromUtf8(text)))
                << text << " in weight " << weight << ", mono " << mono << ", size " << size;
    }
}

// A text drawn from its kept glyphs shows, to the pixel, what the layout engine draws of it laid
// out at the same place: on the pixel grid, between its steps, and partly left of the image.
TEST_F(Frame, AKeptTextDrawsAsATextLaidOutWhereItIs) {
    const char* text = "Wy 4.2\u00B7\u25BE";
    for (const double x : {3.0, 7.77, -0.6, -1.66}) {
        const QImage drawn = render(60, 20, [x, text] { kesto_text(1, 0, red, text, x, 2, 13); });
        QImage expected(drawn.size(), drawn.format());
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        painter.setFont(kesto::Font(1, 0, 13));
        painter.setPen(QColor(0xFF, 0, 0));
        QStaticText laidOut(QString::fromUtf8(text));
        laidOut.setTextFormat(Qt::PlainText);
        painter.drawStaticText(QPointF(x, 2), laidOut);
        painter.end();
        EXPECT_EQ(worstDifference(drawn, expected), 0) << x;
    }
}

// A frame that makes the same calls as the last leaves the image as the last left it; one that
// differs in any call, or holds a layer, is painted whole, as it would be after any other frame.
TEST_F(Frame, AFrameThatRepeatsTheLastIsNotPaintedAgain) {
    const auto frame = [](uint32_t colour, double x, const char* text, double opacity) {
        return [=] {
            kesto_rect(0x202020FF, 0, 0, 40, 20, 0);
            kesto_push_origin(2, 2, 36, 16);
            kesto_set_opacity(opacity);
            kesto_line(colour, x, 1, x + 9, 12, 1.5);
            kesto_text(0, 0, colour, text, 14, 2, 9);
            kesto_set_opacity(1);
            kesto_pop_origin();
        };
    };
    const auto base = frame(red, 1, "Mx", 1);
    const auto layered = [] {
        kesto_rect(0x202020FF, 0, 0, 40, 20, 0);
        if (!kesto_layer_begin(3, 0, 0, 40, 20)) {
            kesto_rect(red, 4, 4, 8, 8, 0);
            kesto_layer_end();
        }
    };
    // A pixel the frames paint over, set from outside: only painting a frame changes it.
    const auto mark = [this] {
        QPainter painter(&const_cast<QImage&>(canvas_->frame()));
        painter.fillRect(QRect(20, 9, 1, 1), Qt::white);
    };
    const auto marked = [this] { return canvas_->frame().pixel(20, 9) == qRgba(255, 255, 255, 255); };

    const QImage clean = render(40, 20, base);
    render(40, 20, base);
    mark();
    render(40, 20, base);
    EXPECT_TRUE(marked()) << "the same calls again";
    const QImage wider = render(41, 20, base);
    render(41, 20, [] {});
    EXPECT_EQ(worstDifference(wider, render(41, 20, base)), 0) << "a new size";

    struct Change {
        std::function<void()> draw;
        const char* what;
        bool keptAgain;
    };
    // The layer comes last: a canvas that holds one is painted straight for a while after.
    const Change changes[] = {
        {frame(blue, 1, "Mx", 1), "a colour", true},
        {frame(red, 1.5, "Mx", 1), "a value", true},
        {frame(red, 1, "Mi", 1), "a text", true},
        {frame(red, 1, "Mx", 0.5), "the opacity", true},
        {[] { kesto_rect(red, 1, 1, 4, 4, 0); }, "fewer calls", true},
        {layered, "a layer", false},
    };
    for (const auto& [change, what, keptAgain] : changes) {
        const QImage direct = render(40, 20, change);
        render(40, 20, base);
        render(40, 20, base);
        mark();
        const QImage painted = render(40, 20, change);
        EXPECT_FALSE(marked()) << what;
        EXPECT_EQ(worstDifference(painted, direct), 0) << what;
        mark();
        render(40, 20, change);
        EXPECT_EQ(marked(), keptAgain) << what << " again";
    }
    // Once its layer is kept, a frame that copies it repeats like any other, in its own pixels.
    constexpr int pastPaintedStraight = 64; // frames
    const QImage layeredDirect = render(40, 20, layered);
    for (int i = 0; i < pastPaintedStraight; ++i) render(40, 20, layered);
    mark();
    render(40, 20, layered);
    EXPECT_TRUE(marked()) << "a copied layer";
    render(40, 20, base);
    EXPECT_LE(worstDifference(render(40, 20, layered), layeredDirect), 2) << "rounding only";
    EXPECT_EQ(worstDifference(render(40, 20, base), clean), 0);
}

// A layer lands on the pixels its shapes would have covered, in the colours they would have
// given one by one over what lies beneath, however it is drawn; its copy serves the same key only.
TEST_F(Frame, LayersMatchTheirShapesAndAreCopiedUnderTheirKey) {
    const auto background = [] { kesto_rect(0x202020FF, 0, 0, 40, 30, 0); };
    const auto shapes = [] {
        kesto_rect(0xFF000080, 3.3, 2.6, 10.2, 7.1, 0);
        kesto_rect(0x00FF0060, 8.5, 5.2, 12, 9, 0); // over the first
        kesto_rect(0x0000FFC0, 20, 12, 9, 9, 2);
    };
    const QImage direct = render(40, 30, [&] {
        background();
        shapes();
    });
    std::vector<int> begun;
    const auto layered = [&](std::uint64_t key) {
        return render(40, 30, [&] {
            background();
            const int copied = kesto_layer_begin(key, 2, 1, 30, 25);
            begun.push_back(copied);
            if (copied) return;
            shapes();
            kesto_layer_end();
        });
    };
    // Drawn straight in, then into a copy once asked for twice, then from the copy; a new key is
    // drawn straight in again.
    const QImage first = layered(7);
    const QImage copying = layered(7);
    const QImage copied = layered(7);
    const QImage changed = layered(8);
    EXPECT_EQ(begun, (std::vector<int>{0, 0, 1, 0}));
    for (const QImage* image : {&first, &copying, &copied, &changed}) {
        int worst = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const QRgb a = direct.pixel(x, y), b = image->pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        EXPECT_LE(worst, 2) << "rounding only";
    }
}

} // namespace
