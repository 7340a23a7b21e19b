#include "ui/text_fit.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace ui::text_fit {
namespace {

// Glyph advances are not exactly linear in the size, so a proportional guess is checked and then
// lowered in these steps.
constexpr double shrinkStep = 0.25;
constexpr int maxShrinkSteps = 8;

// Room for the shortest round-trip digits of any double.
constexpr std::size_t shortestDigitsBytes = 64;
// "0." before the fraction digits.
constexpr std::size_t leadingZeroAndPoint = 2;

constexpr double wrapSize = 11;
constexpr double wrapLineFactor = 1.25;
constexpr double wrapMinLineHeight = 18;
constexpr std::size_t groupDigits = 3;

constexpr std::int32_t mono = 1;

// The shortest decimal digits that read back as the value, and where the point goes in them:
// value = 0.digits x 10^pointPosition.
struct Decimal {
    std::string digits;
    int point = 0;
};

Decimal shortestDigits(double magnitude) {
    std::array<char, shortestDigitsBytes> buffer;
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::scientific);
    const std::string_view text{buffer.data(), static_cast<std::size_t>(end - buffer.data())};
    const std::size_t e = text.find('e');
    Decimal decimal;
    for (const char c : text.substr(0, e))
        if (c != '.') decimal.digits += c;
    int exponent = 0;
    const std::string_view exponentText = text.substr(e + 1);
    const bool negative = exponentText.front() == '-';
    const std::string_view exponentDigits =
        exponentText.substr(exponentText.front() == '-' || exponentText.front() == '+');
    std::from_chars(exponentDigits.data(), exponentDigits.data() + exponentDigits.size(), exponent);
    decimal.point = (negative ? -exponent : exponent) + 1;
    return decimal;
}

// Rounds half away from zero at `fractionDigits` and returns the integer and fraction digits.
std::pair<std::string, std::string> fixed(Decimal decimal, unsigned fractionDigits) {
    std::string& d = decimal.digits;
    if (decimal.point <= 0) {
        d.insert(0, static_cast<std::size_t>(1 - decimal.point), '0');
        decimal.point = 1;
    }
    const std::size_t keep = static_cast<std::size_t>(decimal.point) + fractionDigits;
    if (d.size() < keep + 1) d.append(keep + 1 - d.size(), '0');
    const bool roundUp = d[keep] >= '5';
    d.resize(keep);
    if (roundUp) {
        std::size_t i = keep;
        while (i > 0 && d[i - 1] == '9') d[--i] = '0';
        if (i == 0) {
            d.insert(d.begin(), '1');
            ++decimal.point;
        } else {
            ++d[i - 1];
        }
    }
    std::string integer = d.substr(0, static_cast<std::size_t>(decimal.point));
    const std::size_t firstSignificant = std::min(integer.find_first_not_of('0'), integer.size() - 1);
    return {integer.substr(firstSignificant), d.substr(static_cast<std::size_t>(decimal.point))};
}

// Splits one paragraph into lines no wider than `width`, breaking at spaces, and inside a word
// only when the word alone is wider.
void wrapParagraph(std::string_view paragraph, double width, const Measure& measure,
                   std::vector<std::string>& lines) {
    std::string line;
    std::size_t at = 0;
    bool any = false;
    while (at < paragraph.size()) {
        const std::size_t wordEnd = std::min(paragraph.find(' ', at), paragraph.size());
        std::string_view word = paragraph.substr(at, wordEnd - at);
        at = wordEnd + 1;
        if (word.empty()) continue;
        std::string joined = line.empty() ? std::string{word} : line + ' ' + std::string{word};
        if (measure(joined) <= width) {
            line = std::move(joined);
            continue;
        }
        if (!line.empty()) {
            lines.push_back(std::move(line));
            line.clear();
            any = true;
        }
        // A word wider than the line is broken at character boundaries, one character at least.
        while (!word.empty()) {
            std::size_t cut = word.size();
            while (cut > 0 && measure(std::string{base::utf8::cut(word, cut)}) > width) {
                cut = base::utf8::cut(word, cut - 1).size();
            }
            if (cut == 0) {
                cut = 1;
                while (cut < word.size() && base::utf8::continuation(word[cut])) ++cut;
            }
            if (cut == word.size()) {
                line = std::string{word};
                break;
            }
            lines.emplace_back(word.substr(0, cut));
            any = true;
            word.remove_prefix(cut);
        }
    }
    if (!line.empty() || !any) lines.push_back(std::move(line));
}

} // namespace

std::vector<std::string> wrapLines(std::string_view text, double width, const Measure& measure) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        wrapParagraph(text.substr(at, end - at), width, measure, lines);
        at = end + 1;
    }
    return lines;
}

void fittedMono(Context& context, Weight weight, Color32 color, std::string_view text, double x, double y,
                double maxWidth, double size) {
    std::array<char, maxDrawnTextBytes + 1> buffer;
    base::utf8::copyTerminated(text, buffer.data(), buffer.size());
    const auto w = static_cast<std::int32_t>(weight);
    double fitted = size;
    const double width = ::kesto_text_width(w, mono, buffer.data(), size);
    if (width > maxWidth && width > 0) {
        const double floor = std::min(size, minFittedSize);
        fitted = std::max(floor, size * maxWidth / width);
        for (int step = 0; step < maxShrinkSteps && fitted > floor; ++step) {
            if (::kesto_text_width(w, mono, buffer.data(), fitted) <= maxWidth) break;
            fitted = std::max(floor, fitted - shrinkStep);
        }
    }
    ::kesto_text(w, mono, color, buffer.data(), x, y * context.verticalScale, fitted);
}

std::string number(std::optional<double> value, unsigned fractionDigits, std::size_t capacity) {
    std::string missing{missingNumber};
    // "0." and the fraction digits alone would not fit.
    if (!value || !std::isfinite(*value) || fractionDigits + leadingZeroAndPoint > capacity) return missing;
    const double magnitude = std::fabs(*value);
    const Decimal decimal = shortestDigits(magnitude);
    if (decimal.point > static_cast<int>(capacity)) return missing;
    const auto [integer, fraction] = fixed(decimal, fractionDigits);

    const bool zero = integer == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string out;
    if (*value < 0 && !zero) out += '-';
    for (std::size_t i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % groupDigits == 0) out += ',';
        out += integer[i];
    }
    if (fractionDigits > 0) out += '.' + fraction;
    return out.size() > capacity ? missing : out;
}

double wrappedText(Context& context, std::string_view text, Color32 color, double x, double outerWidth,
                   double y, double clipTop, double clipBottom) {
    const double width = outerWidth - wrapInset;
    const double lineHeight =
        std::max(wrapLineFactor * ::kesto_text_width(0, 0, "Mg", wrapSize), wrapMinLineHeight);

    const std::vector<std::string> lines = wrapLines(text, width, [](const std::string& candidate) {
        return ::kesto_text_width(0, 0, candidate.c_str(), wrapSize);
    });
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double top = y + static_cast<double>(i) * lineHeight;
        if (top + lineHeight < clipTop || top > clipBottom) continue;
        draw::text(context, Weight::regular, color, lines[i], x, top, wrapSize);
    }
    return static_cast<double>(lines.size()) * lineHeight;
}

} // namespace ui::text_fit
