#include "app/crypto/panes/painter.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"

#include <array>

namespace app::crypto::paint {
namespace {

// Texts handed to the native layer: cut at a character boundary and terminated.
struct Terminated {
    explicit Terminated(std::string_view line) {
        base::utf8::copyTerminated(line, bytes.data(), bytes.size());
    }
    std::array<char, ui::maxDrawnTextBytes + 1> bytes;
    const char* c_str() const { return bytes.data(); }
};

constexpr double paragraphBottom = 100000;

} // namespace

void Ink::text(Font font, Weight weight, Color32 color, std::string_view line, double x, double y,
               double size) const {
    if (line.empty()) return;
    const Terminated t{line};
    kesto_text(static_cast<std::int32_t>(weight), font == Font::mono ? 1 : 0, color, t.c_str(), x, y * s_,
               size);
}

void Ink::textRight(Font font, Weight weight, Color32 color, std::string_view line, double right, double y,
                    double size) const {
    text(font, weight, color, line, right - width(font, weight, line, size), y, size);
}

double Ink::width(Font font, Weight weight, std::string_view line, double size) const {
    const Terminated t{line};
    return kesto_text_width(static_cast<std::int32_t>(weight), font == Font::mono ? 1 : 0, t.c_str(), size);
}

double Ink::paragraph(std::string_view line, Color32 color, double x, double w, double y) const {
    const crypto_ui::ControlBand& band = app_.cryptoUi.band;
    const double top = band.top;
    const double bottom = band.active ? band.bottom : paragraphBottom;
    // wrappedText keeps its inset clear of the outer width, and a paragraph fills the width given.
    return ui::portfolio_draw::wrappedText(ui_, paint::fitted(line), color, x,
                                           w + ui::portfolio_draw::wrapInset, y, top, bottom);
}

void Ink::rect(Color32 color, ui::Rect r, double radius) const {
    kesto_rect(color, r.x, r.y * s_, r.w, r.h * s_, radius);
}

void Ink::line(Color32 color, double x1, double y1, double x2, double y2, double width) const {
    kesto_line(color, x1, y1 * s_, x2, y2 * s_, width);
}

void Ink::clip(ui::Rect r) const { kesto_clip(r.x, r.y * s_, r.w, r.h * s_); }

void Ink::unclip() const { kesto_unclip(); }

void Ink::input(ui::ActionId id, std::string_view text, std::string_view placeholder, ui::Rect r) const {
    if (!app_.cryptoUi.band.holds(r.y, r.h)) return;
    ui::draw::input(ui_, ui_.surface, id, text, placeholder, r);
}

void Ink::choice(ui::ActionId base, std::span<const std::string_view> labels, std::int32_t selected,
                 ui::Rect r) const {
    if (!app_.cryptoUi.band.holds(r.y, r.h)) return;
    ui::draw::choice(ui_, base, labels, selected, r);
}

} // namespace app::crypto::paint
