// The one path through which core drawing declares native controls, in immediate mode: every frame
// of a surface opens with beginSurface, declares its controls (placed through the PaneScope and
// the vertical scale, recorded as FrameControls, forwarded to the native layer) and closes with
// endSurface. Also the common button face, drawn text and the scrollbar thumb.
//
// Rectangles handed in are layout units of the pane being drawn (or of the surface outside a pane);
// drawing calls use the current drawing origin, controls are declared in surface points.
#pragma once

#include "ui/context.hpp"
#include "ui/types.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ui::draw {

// Opens the surface's frame: drops its FrameControls and marks its scrollbar regions and security
// rows unseen.
void beginSurface(Context& context, SurfaceId surface);
// Closes the current surface's frame: removes its unseen scrollbar regions (ending a drag whose
// region is gone) and retires its unseen security rows.
void endSurface(Context& context);

// Inside a PaneScope the rectangle is clipped to the pane, moved to surface coordinates and scaled,
// the control goes on the current surface and a local id >= 0 becomes the pane's PaneActionId;
// outside one the control keeps surface and id and is visible when it has an area.
ControlPlacement placement(const Context& context, SurfaceId surface, ActionId action, Rect rect);

// Declares a native button. A seen security row of a two-state kind gets style::twoState.
void button(Context& context, SurfaceId surface, ActionId action, std::string_view label, std::uint8_t style,
            Rect rect);
// Appends a FrameControl with the label cut to maxLabelBytes at a character boundary. False when
// the list could not grow (the frame's out-of-memory flag is then set).
bool record(Context& context, const ControlPlacement& placed, std::string_view label, std::uint8_t style);
// Makes room for `count` more FrameControls; the capacity at least doubles, starting at 32.
bool reserveControls(Context& context, std::size_t count);

// Declares a native text input holding `text`; its FrameControl label is the placeholder.
void input(Context& context, SurfaceId surface, ActionId action, std::string_view text,
           std::string_view placeholder, Rect rect);
// Declares a native popup choice; choosing item i raises the placed base + i. Every item gets a
// FrameControl over the choice, the selected one with style::selected. A list the native layer
// would refuse (none or more than 1024 items, an item empty, longer than 128 UTF-16 units or not
// UTF-8) declares nothing.
void choice(Context& context, ActionId base, std::span<const std::string_view> labels, std::int32_t selected,
            Rect rect);

// The surface and ActionId under which a control declared with these arguments is known natively:
// the ones to use for its tooltip or menu.
struct ControlTarget {
    SurfaceId surface = 0;
    ActionId action = 0;
};
ControlTarget controlTarget(const Context& context, SurfaceId surface, ActionId action);

// One line of interface-font text at (x, y), cut to maxDrawnTextBytes at a character boundary.
void text(Context& context, Weight weight, Color32 color, std::string_view line, double x, double y,
          double size);

// The line as drawn in `maxWidth` points, in that font and size: whole when it fits, else cut at a
// character boundary and ended with an ellipsis; empty when not even the ellipsis fits.
std::string elided(std::string_view line, Weight weight, bool mono, double size, double maxWidth);

enum class ButtonState { normal, selected };
// Paints a core-drawn button's face, pressed when the native control is held down and lit when
// hovered. Returns how far the caller moves its label down, in layout units.
double buttonFace(Context& context, ActionId action, ButtonState state, Rect rect);

// Draws a scrollbar thumb for a body showing `extent` of a content that scrolls by up to `maximum`,
// and registers its ScrollbarRegion under (pane being drawn or 0, current surface, kind). Nothing
// is drawn or registered unless width, height, maximum and extent are positive.
void scrollbar(Context& context, ScrollbarKind kind, Axis axis, Color32 color, Rect rect, double offset,
               double maximum, double extent);

// 100000 + pane x 16384 + local; negative ids pass through unchanged.
ActionId paneAction(PaneId pane, ActionId local);
// The pane of a PaneActionId, or the owner of a live security row; none for global ids.
std::optional<PaneId> actionPane(const Context& context, ActionId action);

// A live security row: seen in the current frame and backed by a FrameControl on its surface. A
// copy of its record, so that it outlives the registry's next change.
using SecurityRow = security_actions::Record;
std::optional<SecurityRow> securityAction(const Context& context, ActionId action);

} // namespace ui::draw
