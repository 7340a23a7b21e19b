#include "ui/draw.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "ui/painter.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace ui::draw {
namespace {

// An empty FrameControl list grows to twice this.
constexpr std::size_t firstControlCapacity = 16;
constexpr std::size_t controlGrowth = 2;
// The UTF-16 units of a character beyond U+FFFF.
constexpr std::size_t surrogatePair = 2;

// Limits of the native popup choice; a list beyond them would be refused there.
constexpr std::size_t maxChoiceItems = 1024;
constexpr std::size_t maxChoiceItemUnits = 128;
constexpr std::size_t maxChoiceJsonBytes = 65536;

// Button face, surface points and colours.
constexpr double faceRadius = 7;
constexpr double faceShadowDepth = 3;
constexpr double pressedOffset = 2;
constexpr double selectedOffset = 1;
constexpr Color32 darkShadow = 0x0C0C0EFF;
constexpr Color32 lightShadow = 0xD0D0D6FF;
constexpr Color32 darkTopPressed = 0x222225FF;
constexpr Color32 darkTopHovered = 0x424245FF;
constexpr Color32 darkTop = 0x373739FF;
constexpr Color32 darkBottomPressed = 0x2C2C2FFF;
constexpr Color32 darkBottom = 0x2F2F31FF;
constexpr Color32 lightTopPressed = 0xDDDDE3FF;
constexpr Color32 lightTop = 0xFFFFFFFF;
constexpr Color32 lightBottom = 0xE9E9EDFF;
constexpr Color32 darkPressedOutline = 0x00000080;
constexpr Color32 lightPressedOutline = 0x20202550;

// Scrollbar thumb, surface points.
constexpr double minThumbLength = 20;
constexpr double thumbInset = 2;

void outOfMemory(Context& context) { context.pendingError.outOfMemory = true; }

// UTF-16 units of valid UTF-8: two for a character beyond U+FFFF, which takes four bytes.
std::size_t utf16Units(std::string_view text) {
    std::size_t units = 0;
    for (const char byte : text) {
        if (!base::utf8::continuation(byte)) units += base::utf8::fourByteLead(byte) ? surrogatePair : 1;
    }
    return units;
}

bool acceptableChoice(std::span<const std::string_view> labels) {
    if (labels.empty() || labels.size() > maxChoiceItems) return false;
    return std::all_of(labels.begin(), labels.end(), [](std::string_view label) {
        const std::size_t units = utf16Units(label);
        return units >= 1 && units <= maxChoiceItemUnits && base::utf8::valid(label);
    });
}

// A record with this id that was bound in the current frame and whose control is on screen.
const security_actions::Record* liveRow(const Context& context, ActionId action) {
    if (!security_actions::isSecurityRowAction(action)) return nullptr;
    const security_actions::Record* row = context.securityRows.find(action);
    if (row == nullptr || !row->seen) return nullptr;
    const bool declared =
        std::any_of(context.controls.begin(), context.controls.end(),
                    [&](const FrameControl& c) { return c.action == action && c.surface == row->surface; });
    return declared ? row : nullptr;
}

// Thumb length and the position of its leading edge along a track.
struct Thumb {
    double length;
    double lead;
};

Thumb thumbOn(double start, double length, double offset, double maximum, double extent) {
    const double thumb =
        std::clamp(length * extent / (extent + maximum), std::min(minThumbLength, length), length);
    const double fraction = std::clamp(offset / maximum, 0.0, 1.0);
    return {thumb, start + fraction * std::max(length - thumb, 0.0)};
}

} // namespace

void beginSurface(Context& context, SurfaceId surface) {
    context.surface = surface;
    context.scrollbars.beginFrame(surface);
    context.securityRows.clearSeen(surface);
    std::erase_if(context.controls,
                  [surface](const FrameControl& control) { return control.surface == surface; });
}

void endSurface(Context& context) {
    context.scrollbars.endFrame(context.surface);
    context.securityRows.retireUnseen(context.surface);
}

ControlPlacement placement(const Context& context, SurfaceId surface, ActionId action, Rect rect) {
    const double s = context.verticalScale;
    const PaneScope& scope = context.scope;
    if (!scope.active) {
        if (!(rect.w > 0) || !(rect.h > 0)) return {};
        return {.rect = {rect.x, rect.y * s, rect.w, rect.h * s},
                .surface = surface,
                .action = action,
                .visible = true};
    }
    const double left = std::max(rect.x, 0.0);
    const double right = std::min(scope.width, rect.x + rect.w);
    const double top = std::max(rect.y, 0.0);
    const double bottom = std::min(scope.height, rect.y + rect.h);
    if (!(right > left) || !(bottom > top)) return {};
    return {
        .rect = {left + scope.x, (top + scope.y) * s, right - left, (bottom - top) * s},
        .surface = context.surface,
        .action = paneAction(scope.pane, action),
        .visible = true,
    };
}

bool reserveControls(Context& context, std::size_t count) {
    std::vector<FrameControl>& controls = context.controls;
    if (count > controls.max_size() - controls.size()) {
        outOfMemory(context);
        return false;
    }
    const std::size_t needed = controls.size() + count;
    if (needed <= controls.capacity()) return true;
    try {
        controls.reserve(
            std::max(needed, controlGrowth * std::max(controls.capacity(), firstControlCapacity)));
    } catch (const std::bad_alloc&) {
        outOfMemory(context);
        return false;
    } catch (const std::length_error&) {
        outOfMemory(context);
        return false;
    }
    return true;
}

bool record(Context& context, const ControlPlacement& placed, std::string_view label, std::uint8_t style) {
    if (!reserveControls(context, 1)) return false;
    const std::string_view kept = base::utf8::cut(label, maxLabelBytes);
    FrameControl& control = context.controls.emplace_back();
    control.rect = placed.rect;
    control.labelLength = static_cast<std::uint16_t>(kept.size());
    control.surface = placed.surface;
    control.action = placed.action;
    std::memcpy(control.labelBytes.data(), kept.data(), kept.size());
    control.labelBytes[kept.size()] = '\0';
    control.style = style;
    return true;
}

void button(Context& context, SurfaceId surface, ActionId action, std::string_view label, std::uint8_t style,
            Rect rect) {
    const ControlPlacement placed = placement(context, surface, action, rect);
    if (!placed.visible) return;
    if (security_actions::isSecurityRowAction(placed.action)) {
        const security_actions::Record* row = context.securityRows.find(placed.action);
        if (row != nullptr && row->seen && security_actions::makesTwoStateButton(row->kind))
            style |= style::twoState;
    }
    if (!record(context, placed, label, style)) return;
    const FrameControl& control = context.controls.back();
    const Rect& r = placed.rect;
    ::kesto_control(placed.surface, placed.action, control.labelText(), control.style, r.x, r.y, r.w, r.h);
}

void input(Context& context, SurfaceId surface, ActionId action, std::string_view text,
           std::string_view placeholder, Rect rect) {
    const ControlPlacement placed = placement(context, surface, action, rect);
    if (!placed.visible) return;
    std::string ownedText;
    std::string ownedPlaceholder;
    try {
        ownedText.assign(text);
        ownedPlaceholder.assign(placeholder);
    } catch (const std::bad_alloc&) {
        outOfMemory(context);
        return;
    }
    if (!record(context, placed, placeholder, style::none)) return;
    const Rect& r = placed.rect;
    ::kesto_input(placed.surface, placed.action, ownedText.c_str(), ownedPlaceholder.c_str(), r.x, r.y, r.w,
                  r.h);
}

void choice(Context& context, ActionId base, std::span<const std::string_view> labels, std::int32_t selected,
            Rect rect) {
    const ControlPlacement placed = placement(context, context.surface, base, rect);
    if (!placed.visible || !acceptableChoice(labels)) return;
    std::string options;
    try {
        json::Writer writer;
        writer.beginArray();
        for (const std::string_view label : labels) writer.string(label);
        writer.endArray();
        options = writer.take();
    } catch (const std::bad_alloc&) {
        outOfMemory(context);
        return;
    }
    if (options.size() > maxChoiceJsonBytes) return;
    if (!reserveControls(context, labels.size())) return;

    // The native choice shows this item.
    const auto shown =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(selected, 0, std::int64_t(labels.size()) - 1));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        ControlPlacement item = placed;
        item.action = placed.action + static_cast<ActionId>(i);
        record(context, item, labels[i], std::int32_t(i) == shown ? style::selected : style::none);
    }
    const Rect& r = placed.rect;
    ::kesto_choice(placed.surface, placed.action, options.c_str(), shown, r.x, r.y, r.w, r.h);
}

ControlTarget controlTarget(const Context& context, SurfaceId surface, ActionId action) {
    if (!context.scope.active) return {surface, action};
    return {context.surface, paneAction(context.scope.pane, action)};
}

void text(Context& context, Weight weight, Color32 color, std::string_view line, double x, double y,
          double size) {
    Painter{context}.text(Font::sans, weight, color, line, x, y, size);
}

std::string elided(std::string_view line, Weight weight, bool mono, double size, double maxWidth) {
    std::string whole = base::utf8::cutCopy(line, maxDrawnTextBytes);
    const auto width = [&](const std::string& text) {
        return ::kesto_text_width(static_cast<std::int32_t>(weight), mono ? 1 : 0, text.c_str(), size);
    };
    if (width(whole) <= maxWidth) return whole;
    // The longest prefix that fits with the ellipsis, by bisection over character counts.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (!base::utf8::continuation(whole[i])) starts.push_back(i);
    const auto cut = [&](std::size_t characters) {
        return whole.substr(0, characters < starts.size() ? starts[characters] : whole.size()) + "\u2026";
    };
    std::size_t low = 0;
    std::size_t high = starts.size();
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (width(cut(mid)) <= maxWidth)
            low = mid;
        else
            high = mid - 1;
    }
    std::string out = cut(low);
    if (width(out) > maxWidth) out.clear();
    return out;
}

double buttonFace(Context& context, ActionId action, ButtonState state, Rect rect) {
    const double s = context.verticalScale;
    const bool selected = state == ButtonState::selected;
    const ControlTarget pressTarget = context.scope.active ? controlTarget(context, context.surface, action)
                                                           : ControlTarget{surface::workspace, action};
    const bool pressed = ::kesto_control_pressed(pressTarget.surface, pressTarget.action) != 0;
    const double offset = pressed ? pressedOffset : selected ? selectedOffset : 0;
    const ControlPlacement placed = placement(context, context.surface, action, rect);
    const HoverPoint& hover = context.hover;
    const bool hovered = hover.valid && hover.surface == context.surface && placed.visible &&
                         inside(placed.rect, hover.x, hover.y);

    const theme::Palette& palette = context.palette;
    const bool dark = palette.dark;
    const Rect whole{rect.x, rect.y * s, rect.w, rect.h * s};
    const Rect face{whole.x, whole.y + offset, whole.w, std::max(whole.h - faceShadowDepth, 0.0)};

    ::kesto_rect(dark ? darkShadow : lightShadow, whole.x, whole.y, whole.w, whole.h, faceRadius);

    const Color32 top = dark ? (pressed   ? darkTopPressed
                                : hovered ? darkTopHovered
                                          : darkTop)
                             : (pressed ? lightTopPressed : lightTop);
    const Color32 bottom = dark ? (pressed ? darkBottomPressed : darkBottom) : lightBottom;
    ::kesto_gradient(top, bottom, face.x, face.y, face.w, face.h, faceRadius);

    if (selected) ::kesto_rect(palette.accentTint, face.x, face.y, face.w, face.h, faceRadius);

    const Color32 outline = pressed    ? (dark ? darkPressedOutline : lightPressedOutline)
                            : selected ? palette.accent
                                       : palette.separator;
    ::kesto_stroke(outline, face.x + 0.5, face.y + 0.5, std::max(face.w - 1, 0.0), std::max(face.h - 1, 0.0),
                   faceRadius, 1);
    return (offset - 1) / s;
}

void scrollbar(Context& context, ScrollbarKind kind, Axis axis, Color32 color, Rect rect, double offset,
               double maximum, double extent) {
    if (!(rect.w > 0) || !(rect.h > 0) || !(maximum > 0) || !(extent > 0)) return;
    if (!std::isfinite(maximum) || !std::isfinite(extent) || !std::isfinite(offset)) return;
    const double s = context.verticalScale;
    const bool vertical = axis == Axis::vertical;

    // The thumb, in drawing coordinates, across the track less an inset on both sides.
    const Rect track{rect.x, rect.y * s, rect.w, rect.h * s};
    const double across = vertical ? track.w : track.h;
    const double inset = across > 2 * thumbInset + 2 ? thumbInset : 0;
    const double thickness = across - 2 * inset;
    const Thumb thumb = vertical ? thumbOn(track.y, track.h, offset, maximum, extent)
                                 : thumbOn(track.x, track.w, offset, maximum, extent);
    // The thumb's ends are round.
    const double radius = thickness / 2;
    if (vertical) {
        ::kesto_rect(color, track.x + inset, thumb.lead, thickness, thumb.length, radius);
    } else {
        ::kesto_rect(color, thumb.lead, track.y + inset, thumb.length, thickness, radius);
    }

    const ControlPlacement placed = placement(context, context.surface, 0, rect);
    if (!placed.visible) return;
    const Rect& t = placed.rect;
    context.scrollbars.refresh({
        .owner = context.scope.active ? context.scope.pane : 0,
        .context = 0,
        .surface = context.surface,
        .kind = kind,
        .track = t,
        .offset = offset,
        .maximum = maximum,
        .thumb = (vertical ? thumbOn(t.y, t.h, offset, maximum, extent)
                           : thumbOn(t.x, t.w, offset, maximum, extent))
                     .length,
        .axis = axis,
        .seen = true,
    });
}

ActionId paneAction(PaneId pane, ActionId local) {
    if (local < 0) return local;
    return static_cast<ActionId>(firstPaneAction + static_cast<std::int64_t>(pane) * paneActionSpan + local);
}

std::optional<PaneId> actionPane(const Context& context, ActionId action) {
    if (action >= firstPaneAction) return static_cast<PaneId>((action - firstPaneAction) / paneActionSpan);
    const security_actions::Record* row = liveRow(context, action);
    if (row == nullptr || row->owner == 0) return std::nullopt;
    return row->owner;
}

std::optional<SecurityRow> securityAction(const Context& context, ActionId action) {
    const security_actions::Record* row = liveRow(context, action);
    if (row == nullptr) return std::nullopt;
    return *row;
}

} // namespace ui::draw
