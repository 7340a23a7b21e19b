// Text helpers of the data panes: monospaced text shrunk to a width, numbers with grouped digits,
// and word-wrapped paragraphs.
#pragma once

#include "ui/context.hpp"
#include "ui/types.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::text_fit {

// The smallest size fittedMono shrinks to, points.
inline constexpr double minFittedSize = 6;
inline constexpr std::size_t defaultNumberCapacity = 64;
// What number answers for a missing value or one that does not fit.
inline constexpr std::string_view missingNumber = "\u2014";

// Draws the text in the data font at (x, y), layout units, shrinking the size until it fits
// maxWidth points (but not below minFittedSize).
void fittedMono(Context& context, Weight weight, Color32 color, std::string_view text, double x, double y,
                double maxWidth, double size);

// The value in fixed notation with exactly `fractionDigits` digits and "," between groups of three
// integer digits, for example "-1,234,567.50". A value below half a unit of the last digit prints
// as zero, without a sign. missingNumber for a missing or non-finite value and for a text longer
// than `capacity` bytes.
std::string number(std::optional<double> value, unsigned fractionDigits,
                   std::size_t capacity = defaultNumberCapacity);

// The width of a text, points, in whatever font the caller lays out.
using Measure = std::function<double(const std::string&)>;

// Splits the text into lines no wider than `width`, breaking at spaces, and inside a word only
// when the word alone is wider; each "\n" starts a new paragraph.
std::vector<std::string> wrapLines(std::string_view text, double width, const Measure& measure);

// What wrappedText keeps clear of its outer width.
inline constexpr double wrapInset = 28;

// Draws the text word-wrapped to (outerWidth - wrapInset) points in the interface font, regular
// 11, one line every max(1.25 x the width of "Mg", 18) layout units from y. Lines wholly outside
// [clipTop, clipBottom] are not drawn but count. Returns the height of all lines, layout units.
double wrappedText(Context& context, std::string_view text, Color32 color, double x, double outerWidth,
                   double y, double clipTop, double clipBottom);

} // namespace ui::text_fit
