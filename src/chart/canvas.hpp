// The chart painters' view of the native drawing calls: every y and height is multiplied by the
// UI vertical scale, texts are cut to 1023 bytes at a character boundary, and colours are palette
// entries by index.
#pragma once

#include "ui/theme.hpp"
#include "ui/types.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace chart::canvas {

using ui::Color32;
using ui::fade;
using ui::Weight;

enum class Face : bool { proportional, mono };

// The colour with its alpha byte replaced.
constexpr Color32 withAlpha(Color32 color, std::uint32_t alpha) {
    return (color & ui::colourMask) | (alpha & ui::alphaMask);
}
// Palette entry by index, as the drawing rules name them.
Color32 entry(const ui::theme::Palette& palette, std::size_t index);

// What "—" stands for: a number or text that could not be formatted into its buffer.
inline constexpr std::string_view unformattable = "\u2014";

// Fixed-point text with the given decimals in a 128-byte buffer, "—" when it does not fit or the
// value is not finite. Never "-0".
std::string fixed(double value, int decimals);

class Canvas {
public:
    explicit Canvas(double verticalScale) : scale_(verticalScale) {}

    double verticalScale() const { return scale_; }
    void rect(Color32 color, double x, double y, double w, double h, double radius = 0) const;
    void stroke(Color32 color, double x, double y, double w, double h, double radius, double lineWidth) const;
    void line(Color32 color, double x1, double y1, double x2, double y2, double lineWidth) const;
    void text(Weight weight, Face face, Color32 color, std::string_view text, double x, double y,
              double size) const;
    double textWidth(Weight weight, Face face, std::string_view text, double size) const;
    // In layout units: the native height divided by the vertical scale.
    double textHeight(Weight weight, Face face, double size) const;
    void clip(double x, double y, double w, double h) const;
    void unclip() const;
    // A layer the native side keeps a copy of under `key`, a fingerprint of all it shows: true
    // when the copy was drawn and the caller draws nothing; otherwise the caller draws the layer
    // and ends it.
    bool layerBegin(std::uint64_t key, double x, double y, double w, double h) const;
    void layerEnd() const;

private:
    double scale_;
};

} // namespace chart::canvas
