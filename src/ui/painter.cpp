#include "ui/painter.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "ui/frame.hpp"

#include <array>

namespace ui {
namespace {

// A text as the native layer takes it: cut to the drawn-text bound and NUL-terminated, on the stack.
class Terminated {
public:
    explicit Terminated(std::string_view line) {
        base::utf8::copyTerminated(line, bytes_.data(), bytes_.size());
    }
    const char* c_str() const { return bytes_.data(); }

private:
    std::array<char, maxDrawnTextBytes + 1> bytes_;
};

std::int32_t weightOf(Weight weight) { return static_cast<std::int32_t>(weight); }
std::int32_t monoOf(Font font) { return font == Font::mono ? 1 : 0; }

} // namespace

void Painter::fill(Color32 color, Rect r, double radius) const {
    kesto_rect(color, r.x, y(r.y), r.w, r.h * scale_, radius);
}

void Painter::stroke(Color32 color, Rect r, double radius, double width) const {
    kesto_stroke(color, r.x, y(r.y), r.w, r.h * scale_, radius, width);
}

void Painter::line(Color32 color, double x1, double y1, double x2, double y2, double width) const {
    kesto_line(color, x1, y(y1), x2, y(y2), width);
}

void Painter::text(Font font, Weight weight, Color32 color, std::string_view line, double x, double top,
                   double size) const {
    const Terminated terminated{line};
    kesto_text(weightOf(weight), monoOf(font), color, terminated.c_str(), x, y(top), size);
}

void Painter::textCentred(Font font, Weight weight, Color32 color, std::string_view line, double x,
                          double centre, double size) const {
    const Terminated terminated{line};
    const double top = y(centre) - kesto_text_height(weightOf(Weight::regular), monoOf(font), size) / 2;
    kesto_text(weightOf(weight), monoOf(font), color, terminated.c_str(), x, top, size);
}

void Painter::textRight(Font font, Weight weight, Color32 color, std::string_view line, double right,
                        double top, double size) const {
    text(font, weight, color, line, right - width(font, weight, line, size), top, size);
}

double Painter::width(Font font, Weight weight, std::string_view line, double size) const {
    const Terminated terminated{line};
    return kesto_text_width(weightOf(weight), monoOf(font), terminated.c_str(), size);
}

double Painter::lineHeight(Font font, Weight weight, double size) const {
    return kesto_text_height(weightOf(weight), monoOf(font), size) / scale_;
}

void Painter::clip(Rect r) const { kesto_clip(r.x, y(r.y), r.w, r.h * scale_); }

void Painter::unclip() const { kesto_unclip(); }

void Painter::pushOrigin(Rect r) const { kesto_push_origin(r.x, y(r.y), r.w, r.h * scale_); }

void Painter::popOrigin() const { kesto_pop_origin(); }

} // namespace ui
