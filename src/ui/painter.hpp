// The one way painters draw shapes and text through the native interface: positions in layout
// units, turned into points by the vertical scale here, and texts cut to the drawn-text bound at a
// character boundary and terminated here, so no painter does either again.
#pragma once

#include "ui/context.hpp"
#include "ui/types.hpp"

#include <cstdint>
#include <string_view>

namespace ui {

// The interface font or the data (monospaced) font.
enum class Font : std::uint8_t { sans, mono };

class Painter {
public:
    // Every y and height is multiplied by `scale`; `shift` (layout units) is added to every y
    // first, as a scrolled body moves its content up.
    explicit constexpr Painter(double scale, double shift = 0) : scale_(scale), shift_(shift) {}
    // The context's vertical scale.
    explicit Painter(const Context& context) : Painter(context.verticalScale) {}
    // Positions already in points.
    static constexpr Painter points() { return Painter{1}; }

    double scale() const { return scale_; }
    // The same scale, with content moved by `shift` layout units.
    Painter shifted(double shift) const { return Painter{scale_, shift_ + shift}; }

    void fill(Color32 color, Rect r, double radius = 0) const;
    void stroke(Color32 color, Rect r, double radius, double width) const;
    void line(Color32 color, double x1, double y1, double x2, double y2, double width) const;

    // One line with its top at `top`.
    void text(Font font, Weight weight, Color32 color, std::string_view line, double x, double top,
              double size) const;
    // One line centred on `centre` by the height of the regular weight.
    void textCentred(Font font, Weight weight, Color32 color, std::string_view line, double x, double centre,
                     double size) const;
    // One line that ends at `right`.
    void textRight(Font font, Weight weight, Color32 color, std::string_view line, double right, double top,
                   double size) const;
    // Points, as x runs.
    double width(Font font, Weight weight, std::string_view line, double size) const;
    // Layout units.
    double lineHeight(Font font, Weight weight, double size) const;

    // Clips and origins nest, each closed by its own unclip or popOrigin.
    void clip(Rect r) const;
    void unclip() const;
    void pushOrigin(Rect r) const;
    void popOrigin() const;

    // The native y of a layout y: shifted, then scaled.
    double y(double layout) const { return (layout + shift_) * scale_; }

private:
    double scale_;
    double shift_;
};

} // namespace ui
