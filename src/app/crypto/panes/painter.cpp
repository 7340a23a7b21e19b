#include "app/crypto/panes/painter.hpp"

namespace app::crypto::paint {
namespace {

constexpr double paragraphBottom = 100000;

} // namespace

double Ink::paragraph(std::string_view line, Color32 color, double x, double w, double y) const {
    const crypto_ui::ControlBand& band = app_.cryptoUi.band;
    const double top = band.top;
    const double bottom = band.active ? band.bottom : paragraphBottom;
    // wrappedText keeps its inset clear of the outer width, and a paragraph fills the width given.
    return ui::text_fit::wrappedText(ui_, paint::fitted(line), color, x, w + ui::text_fit::wrapInset, y, top,
                                     bottom);
}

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
