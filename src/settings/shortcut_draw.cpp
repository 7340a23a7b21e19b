#include "settings/shortcut_draw.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"

#include <algorithm>
#include <cmath>

namespace settings::shortcut_ui {
namespace {

constexpr double capSize = 11.5;
constexpr double chipPadding = 16;
constexpr double minChipWidth = 28;
constexpr double minChipHeight = 28;
// Measured chip of a part too long for the measuring buffer.
constexpr double unmeasurableChipWidth = 1016;
constexpr double unmeasurableTextWidth = 1000;
constexpr std::size_t measureBufferBytes = 128;
constexpr std::size_t maxFittedPrefixBytes = 124;
constexpr double gap = 4;
constexpr double radius = 6;
constexpr double pressedShift = 2;
constexpr double buttonGap = 12;
constexpr double textInset = 6;
constexpr double buttonTextSize = 12;
// Space above and below the caps' text in a chip.
constexpr double chipTextPadding = 10;
// A text this much wider than its room still fits: measuring rounds.
constexpr double fitTolerance = 0.01;
// A key cap: the outer chip, then a lit face inset from it (more at the bottom, where the cap's
// edge shows), then a hairline edge around the face.
constexpr double chipRadius = 7;
constexpr double faceInset = 2;
constexpr double faceBottomInset = 3;
constexpr double faceRadius = 5;
constexpr double edgeInset = 2.5;
constexpr double edgeBottomInset = 3.5;
// The capturing frame's stroke, drawn inside the field.
constexpr double captureStroke = 1.5;
constexpr std::string_view ellipsis = "…";
constexpr std::string_view buttonLabel = "Change shortcut";
constexpr std::string_view capturingTip = "Press the new shortcut. Escape or click again to cancel.";
constexpr std::string_view idleTip = "Click, then press the new shortcut (Esc cancels)";

constexpr ui::Color32 darkBase = 0x101012ff, darkTop = 0x2d2d30ff, darkBottom = 0x222225ff;
constexpr ui::Color32 lightBase = 0xdcdce1ff, lightTop = 0xffffffff, lightBottom = 0xf0f0f3ff;

double monoWidth(std::string_view text) {
    const std::string owned{text};
    return ::kesto_text_width(0, 1, owned.c_str(), capSize);
}

double monoHeight() { return ::kesto_text_height(0, 1, capSize); }

void drawMono(ui::Color32 color, std::string_view text, double x, double y) {
    const std::string owned{text};
    ::kesto_text(0, 1, color, owned.c_str(), x, y, capSize);
}

ui::Color32 withAlphaScaled(ui::Color32 color, double factor) {
    const double alpha = static_cast<double>(color & ui::alphaMask) * std::clamp(factor, 0.0, 1.0);
    return (color & ui::colourMask) | static_cast<ui::Color32>(std::lround(alpha));
}

void drawKeyCaps(const ui::Context& context, const Layout& caps, const Placement& at, double top,
                 double shift) {
    const bool dark = context.palette.dark;
    const double chipH = chipHeight();
    const bool withButton = at.buttonWidth > 0;
    std::array<double, maxChips> lineX{};
    for (int line = 0; line < caps.lines; ++line)
        lineX[static_cast<std::size_t>(line)] =
            withButton ? at.x : at.x + at.width - caps.lineWidths[static_cast<std::size_t>(line)];
    for (std::size_t i = 0; i < caps.count; ++i) {
        const Chip& chip = caps.chips[i];
        double& x = lineX[static_cast<std::size_t>(chip.line)];
        const double y = top + chip.line * (chipH + gap) + shift;
        ::kesto_rect(dark ? darkBase : lightBase, x, y, chip.width, chipH, chipRadius);
        ::kesto_gradient(dark ? darkTop : lightTop, dark ? darkBottom : lightBottom, x + faceInset,
                         y + faceInset, chip.width - 2.0 * faceInset, chipH - (faceInset + faceBottomInset),
                         faceRadius);
        ::kesto_stroke(context.palette.separator, x + edgeInset, y + edgeInset, chip.width - 2.0 * edgeInset,
                       chipH - (edgeInset + edgeBottomInset), faceRadius, 1);
        const std::string label = fit(chip.text, chip.width - chipPadding);
        const double w = monoWidth(label);
        drawMono(context.palette.text, label, x + (chip.width - w) / 2.0,
                 y + (chipH - monoHeight()) / 2.0 - 1);
        x += chip.width + gap;
    }
}

} // namespace

Layout layout(std::string_view text, double width) {
    width = std::max(width, 1.0);
    Layout result;
    double lineWidth = 0;
    std::size_t start = 0;
    while (start <= text.size() && result.count < maxChips) {
        const std::size_t plus = std::min(text.find('+', start), text.size());
        const std::string_view part = text.substr(start, plus - start);
        start = plus + 1;
        if (part.empty()) {
            if (plus == text.size()) break;
            continue;
        }
        double chipWidth = part.size() < measureBufferBytes
                               ? std::max(monoWidth(part) + chipPadding, minChipWidth)
                               : unmeasurableChipWidth;
        chipWidth = std::min(chipWidth, width);
        if (lineWidth > 0 && lineWidth + gap + chipWidth > width) {
            result.lineWidths[static_cast<std::size_t>(result.lines - 1)] = lineWidth;
            ++result.lines;
            lineWidth = 0;
        }
        lineWidth += (lineWidth > 0 ? gap : 0) + chipWidth;
        result.chips[result.count++] = {std::string{part}, chipWidth, result.lines - 1};
        if (plus == text.size()) break;
    }
    result.lineWidths[static_cast<std::size_t>(result.lines - 1)] = lineWidth;
    return result;
}

double chipHeight() { return std::max(std::ceil(monoHeight()) + chipTextPadding, minChipHeight); }

double height(const Layout& layout, double verticalScale) {
    return (layout.lines * chipHeight() + (layout.lines - 1) * gap) / verticalScale;
}

std::string fit(std::string_view text, double maxWidth) {
    const double whole = text.size() < measureBufferBytes ? monoWidth(text) : unmeasurableTextWidth;
    if (whole <= maxWidth + fitTolerance) return std::string{text};
    std::string_view prefix = base::utf8::cut(text, maxFittedPrefixBytes);
    while (!prefix.empty()) {
        std::string candidate{prefix};
        candidate += ellipsis;
        if (monoWidth(candidate) <= maxWidth) return candidate;
        prefix = base::utf8::cut(prefix, prefix.size() - 1);
    }
    return {};
}

void draw(ui::Context& context, ui::ActionId local, std::string_view shortcut, bool capturing,
          const Placement& at) {
    const double s = context.verticalScale;
    const Layout caps = layout(shortcut, std::max(at.width, 1.0));
    const double h = height(caps, s);
    const double top = std::max(at.y, at.visibleTop);
    const double bottom = std::min(at.y + h, at.visibleBottom);
    if (bottom <= top) return;
    const bool withButton = at.buttonWidth > 0;
    const double reserved = withButton ? at.width + at.buttonWidth + buttonGap : at.width;

    const ui::draw::ControlTarget target = ui::draw::controlTarget(context, context.surface, local);
    const bool pressed = ::kesto_control_pressed(target.surface, target.action) != 0;
    const double shift = pressed ? pressedShift : 0;
    const std::string_view shown = capturing                              ? capturingText
                                   : shortcut.size() < measureBufferBytes ? shortcut
                                                                          : unboundText;

    const double y = at.y * s;
    const double hPoints = h * s;
    ::kesto_clip(at.x, top * s, reserved, (bottom - top) * s);
    if (capturing) {
        const ui::Color32 accent = context.palette.accent;
        ::kesto_rect(context.palette.accentTint, at.x, y + shift, at.width, hPoints, radius);
        constexpr double strokeMiddle = captureStroke * 0.5;
        ::kesto_stroke(withAlphaScaled(accent, ::kesto_shortcut_capture_pulse()), at.x + strokeMiddle,
                       y + strokeMiddle + shift, at.width - captureStroke, hPoints - captureStroke, radius,
                       captureStroke);
        const std::string label = fit(capturingText, at.width - 2.0 * textInset);
        const double w = monoWidth(label);
        drawMono(accent, label, at.x + std::max((at.width - w) / 2.0, textInset),
                 y + (hPoints - monoHeight()) / 2.0 + shift);
    } else if (shown == unboundText) {
        const double w = monoWidth(unboundText);
        const double x = withButton ? at.x + textInset : at.x + at.width - textInset - w;
        drawMono(context.palette.secondaryText, unboundText, x, y + (hPoints - monoHeight()) / 2.0 + shift);
    } else {
        if (!withButton) {
            const ui::ControlPlacement placed =
                ui::draw::placement(context, context.surface, local, {at.x, at.y, at.width, h});
            const ui::HoverPoint& hover = context.hover;
            if (hover.valid && hover.surface == placed.surface && ui::inside(placed.rect, hover.x, hover.y))
                ::kesto_rect(context.palette.accentTint, at.x, y + shift, at.width, hPoints, radius);
        }
        drawKeyCaps(context, caps, at, y, shift);
    }
    if (withButton) {
        const ui::Rect face{at.x + at.width + buttonGap, at.y, at.buttonWidth, chipHeight() / s};
        const double offset = ui::draw::buttonFace(context, local, ui::draw::ButtonState::normal, face);
        const std::string label{buttonLabel};
        const double w = ::kesto_text_width(1, 0, label.c_str(), buttonTextSize);
        const double th = ::kesto_text_height(1, 0, buttonTextSize);
        ::kesto_text(1, 0, context.palette.text, label.c_str(), face.x + (face.w - w) / 2.0,
                     (face.y + offset) * s + (chipHeight() - th) / 2.0, buttonTextSize);
    }
    ::kesto_unclip();

    ui::draw::button(context, context.surface, local, shown, ui::style::none,
                     {at.x, top, reserved, bottom - top});
    const std::string tip{capturing ? capturingTip : idleTip};
    ::kesto_control_tip(target.surface, target.action, tip.c_str());
}

} // namespace settings::shortcut_ui
