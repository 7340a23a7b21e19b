// The drawing helpers the crypto painters share: the shared painter, with fitted and wrapped texts
// and controls that honour the control band. Composed lines that pass the drawn-text bound are
// drawn empty.
#pragma once

#include "app/crypto/panes/panes_draw.hpp"
#include "app/shell/app.hpp"
#include "base/percent.hpp"
#include "ui/draw.hpp"
#include "ui/painter.hpp"
#include "ui/text_fit.hpp"

#include <fmt/format.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app::crypto::paint {

using ui::Color32;
using ui::Font;
using ui::Weight;

// The measures every crypto pane shares: the pane's margin and a section's inset within it, a
// title's top, the caption, line and message sizes, an input's and a strike row's height, and the
// factor that shows a fraction in percent.
namespace measures {
inline constexpr double margin = 20;
inline constexpr double innerMargin = 12;
inline constexpr double titleTop = 18;
inline constexpr double captionSize = 10;
inline constexpr double lineSize = 11;
inline constexpr double messageSize = 12;
inline constexpr double inputHeight = 28;
inline constexpr double strikeRowHeight = 30;
using base::percent;
} // namespace measures

// Composed lines longer than this are not drawn.
inline constexpr std::size_t lineCapacity = 1023;
// Two-part headlines longer than this read as a dash.
inline constexpr std::size_t headlineCapacity = 255;
inline constexpr std::string_view dash = "\u2014";

// The line itself, or the empty text when it passes `capacity` bytes.
inline std::string_view fitted(std::string_view line, std::size_t capacity = lineCapacity) {
    return line.size() <= capacity ? line : std::string_view{};
}

// A plain decimal with `digits` fraction digits; the dash for a value that is not finite.
inline std::string fixed(double value, int digits) {
    if (!std::isfinite(value)) return std::string{dash};
    return fmt::format("{:.{}f}", value, digits);
}

class Ink : public ui::Painter {
public:
    explicit Ink(App& app) : ui::Painter(app.ui), app_(app), ui_(app.ui) {}

    const ui::theme::Palette& palette() const { return ui_.palette; }
    ui::Context& context() const { return ui_; }
    App& app() const { return app_; }

    // Empty lines draw nothing.
    void text(Font font, Weight weight, Color32 color, std::string_view line, double x, double y,
              double size) const {
        if (!line.empty()) ui::Painter::text(font, weight, color, line, x, y, size);
    }
    void textRight(Font font, Weight weight, Color32 color, std::string_view line, double right, double y,
                   double size) const {
        if (!line.empty()) ui::Painter::textRight(font, weight, color, line, right, y, size);
    }
    // Data font shrunk to fit `maxWidth`.
    void fitted(Weight weight, Color32 color, std::string_view line, double x, double y, double maxWidth,
                double size) const {
        ui::text_fit::fittedMono(ui_, weight, color, paint::fitted(line), x, y, maxWidth, size);
    }
    // A paragraph wrapped to `w`, clipped to the band; its height.
    double paragraph(std::string_view line, Color32 color, double x, double w, double y) const;

    // Controls: skipped unless the band holds them.
    void input(ui::ActionId id, std::string_view text, std::string_view placeholder, ui::Rect r) const;
    void choice(ui::ActionId base, std::span<const std::string_view> labels, std::int32_t selected,
                ui::Rect r) const;
    void button(ui::ActionId id, std::string_view label, bool active, double x, double y, double w) const {
        crypto_ui::button(app_, id, label, active, x, y, w);
    }

private:
    App& app_;
    ui::Context& ui_;
};

} // namespace app::crypto::paint
