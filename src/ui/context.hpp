// The drawing kit's state. The application owns one Context and passes it to every painter: the
// open frame's surface, the pane being drawn, the vertical scale and palette, the controls on
// screen, the security-row ids, the scrollbar regions and the frame's pending error.
#pragma once

#include "ui/frame.hpp"
#include "ui/scrollbars.hpp"
#include "ui/security_actions.hpp"
#include "ui/theme.hpp"
#include "ui/types.hpp"

#include <vector>

namespace ui {

struct Context {
    // The surface whose frame is open (set by draw::beginSurface).
    SurfaceId surface = surface::backdrop;
    PaneScope scope;
    // UiVerticalScale: every y and height handed to a native call is multiplied by it, so painters
    // work in layout units. 0.82 compact, 1.0 regular, 1.2 comfortable.
    double verticalScale = 1.0;
    theme::Palette palette = theme::darkPalette;
    // The FrameControl list of all surfaces; its order carries no meaning.
    std::vector<FrameControl> controls;
    security_actions::Registry securityRows;
    Scrollbars scrollbars;
    HoverPoint hover;
    PendingDrawError pendingError;
};

// Activates the PaneScope for the lifetime of the guard and deactivates it afterwards.
class ScopedPane {
public:
    ScopedPane(Context& context, PaneId pane, Rect body) : context_(context) {
        context_.scope = PaneScope::of(pane, body);
    }
    ~ScopedPane() { context_.scope = {}; }
    ScopedPane(const ScopedPane&) = delete;
    ScopedPane& operator=(const ScopedPane&) = delete;

private:
    Context& context_;
};

} // namespace ui
