#include "chart/canvas.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "ui/frame.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace chart::canvas {
namespace {

constexpr std::size_t numberBufferBytes = 128;

struct Terminated {
    explicit Terminated(std::string_view text) {
        base::utf8::copyTerminated(text, bytes.data(), bytes.size());
    }
    std::array<char, ui::maxDrawnTextBytes + 1> bytes;
    const char* c_str() const { return bytes.data(); }
};

std::int32_t mono(Face face) { return face == Face::mono ? 1 : 0; }

} // namespace

Color32 entry(const ui::theme::Palette& palette, std::size_t index) { return palette.entries()[index]; }

std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) return std::string{unformattable};
    std::array<char, numberBufferBytes> buffer;
    const auto result =
        fmt::format_to_n(buffer.data(), buffer.size(), "{:.{}f}", value, std::max(decimals, 0));
    if (result.size > buffer.size()) return std::string{unformattable};
    std::string text{buffer.data(), result.size};
    // A value that rounds to zero prints without a sign.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

void Canvas::rect(Color32 color, double x, double y, double w, double h, double radius) const {
    kesto_rect(color, x, y * scale_, w, h * scale_, radius);
}

void Canvas::stroke(Color32 color, double x, double y, double w, double h, double radius,
                    double lineWidth) const {
    kesto_stroke(color, x, y * scale_, w, h * scale_, radius, lineWidth);
}

void Canvas::line(Color32 color, double x1, double y1, double x2, double y2, double lineWidth) const {
    kesto_line(color, x1, y1 * scale_, x2, y2 * scale_, lineWidth);
}

void Canvas::text(Weight weight, Face face, Color32 color, std::string_view text, double x, double y,
                  double size) const {
    kesto_text(static_cast<std::int32_t>(weight), mono(face), color, Terminated{text}.c_str(), x, y * scale_,
               size);
}

double Canvas::textWidth(Weight weight, Face face, std::string_view text, double size) const {
    return kesto_text_width(static_cast<std::int32_t>(weight), mono(face), Terminated{text}.c_str(), size);
}

double Canvas::textHeight(Weight weight, Face face, double size) const {
    return kesto_text_height(static_cast<std::int32_t>(weight), mono(face), size) / scale_;
}

void Canvas::clip(double x, double y, double w, double h) const { kesto_clip(x, y * scale_, w, h * scale_); }

void Canvas::unclip() const { kesto_unclip(); }

bool Canvas::layerBegin(std::uint64_t key, double x, double y, double w, double h) const {
    return kesto_layer_begin(key, x, y * scale_, w, h * scale_) != 0;
}

void Canvas::layerEnd() const { kesto_layer_end(); }

} // namespace chart::canvas
