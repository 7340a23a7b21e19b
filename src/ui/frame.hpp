// What one frame of a surface declares and reads: the FrameControl records of the native controls
// on screen, the PaneScope of the pane being drawn, the placement of a control, the frame's pending
// drawing error, the last pointer position, and the PaneActionId encoding.
#pragma once

#include "base/error.hpp"
#include "ui/types.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ui {

// Labels are kept and handed to the native layer cut to this many bytes.
inline constexpr std::size_t maxLabelBytes = 256;
// Drawn texts are cut to this many bytes.
inline constexpr std::size_t maxDrawnTextBytes = 1023;

// FrameControl style bits.
namespace style {
inline constexpr std::uint8_t none = 0;
// The native button shows its on state.
inline constexpr std::uint8_t selected = 1 << 0;
// The native button is a two-state button.
inline constexpr std::uint8_t twoState = 1 << 1;
} // namespace style

// One native control declared in the current frame of a surface.
struct FrameControl {
    // Surface points, after placement.
    Rect rect;
    std::uint16_t labelLength = 0;
    SurfaceId surface = 0;
    // As sent to the native layer.
    ActionId action = 0;
    // The label's bytes followed by a NUL, so the record can be handed to the native layer as is.
    std::array<char, maxLabelBytes + 1> labelBytes{};
    std::uint8_t style = style::none;

    std::string_view label() const { return {labelBytes.data(), labelLength}; }
    const char* labelText() const { return labelBytes.data(); }
};

// The pane whose body or chrome is being drawn. Origin and size are layout units of the surface.
// Inactive (all zero) outside a pane, and never active across two surfaces.
struct PaneScope {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    PaneId pane = 0;
    bool active = false;

    static PaneScope of(PaneId pane, Rect body) {
        return {.x = body.x, .y = body.y, .width = body.w, .height = body.h, .pane = pane, .active = true};
    }
};

// Where a control lands: surface points, the surface and the ActionId it is declared under.
// When not visible every field is zero.
struct ControlPlacement {
    Rect rect;
    SurfaceId surface = 0;
    ActionId action = 0;
    bool visible = false;
};

// Failures of drawing code are recorded here during a frame; the frame's end turns them into
// the status notice and clears them.
struct PendingDrawError {
    base::Error code = base::Error::none;
    bool outOfMemory = false;
};

// The last pointer position, in the surface's points.
struct HoverPoint {
    double x = 0;
    double y = 0;
    SurfaceId surface = 0;
    bool valid = false;
};

// PaneActionId = firstPaneAction + pane id x paneActionSpan + local id.
inline constexpr ActionId firstPaneAction = 100000;
inline constexpr ActionId paneActionSpan = 16384;
// Pane ids must stay below this for their ids to be encodable.
inline constexpr PaneId paneIdBound = 131072;

// The id itself below firstPaneAction (negative ids included), else the pane-local id.
constexpr ActionId localIndex(ActionId id) {
    return id < firstPaneAction ? id : (id - firstPaneAction) % paneActionSpan;
}

} // namespace ui
