// The native controls of each canvas: its buttons, choices and text inputs by ActionId, the ids
// declared during the frame being drawn, the visibility test every native input path shares, and
// the frame hooks that hide what a frame did not declare.
#pragma once

#include "platform/kesto/canvas.hpp"
#include "platform/kesto/native.hpp"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kesto {

class KestoButton;
class KestoChoice;
class KestoInput;

inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }
// UTF-16 code units of well-formed UTF-8: one per character, two for those beyond U+FFFF. Native
// text limits count these.
inline std::size_t Utf16Units(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;
        if ((byte & 0xF8) == 0xF0) ++units;
    }
    return units;
}

// A PaneActionId is the global id plus 100000 plus a pane slot times 16384; rules about fixed ids
// look at the id within its pane.
inline constexpr std::int32_t firstPaneActionId = 100000;
inline constexpr std::int32_t paneActionStride = 16384;
inline std::int32_t LocalIndex(std::int32_t action) {
    return action < firstPaneActionId ? action : (action - firstPaneActionId) % paneActionStride;
}
// The pane of a PaneActionId; 0 for a global id.
inline std::uint64_t PaneOfAction(std::int32_t action) {
    return action < firstPaneActionId
               ? 0
               : static_cast<std::uint64_t>((action - firstPaneActionId) / paneActionStride);
}

// A security row's id is a negative multiple of this step, as the core numbers them: the first
// frame that does not draw the row retires it, and the row drawn again later gets a new one, so
// its control is never declared again.
inline constexpr std::int32_t securityRowStep = 3;
inline bool SecurityRowAction(std::int32_t action) { return action < 0 && action % securityRowStep == 0; }

// Presses on the workspace and on popouts move keyboard and command focus to their surface.
inline bool PressActivatesSurface(std::int32_t surface) {
    return surface == QIV_SURFACE_WORKSPACE || surface >= QIV_SURFACE_FIRST_POPOUT;
}

// What the agent's ControlToken of a control covers; a change of any member issues a new token.
struct ControlIdentity {
    std::uint64_t context = 0;
    std::uint64_t generation = 0;
    std::int32_t surface = 0;
    std::int32_t action = 0;
    std::string label;
    std::string tooltip;
    std::string menu; // the button's context menu as last accepted; empty without one
    std::vector<std::string> items;
    bool operator==(const ControlIdentity&) const = default;
};

struct TokenEntry {
    ControlIdentity identity;
    std::uint64_t token = 0;
};

// State every native control keeps beside its Qt widget.
class NativeControl {
public:
    virtual ~NativeControl() = default;

    virtual QWidget* asWidget() = 0;
    // The accessibility label, empty when none.
    virtual std::string label() const = 0;
    // Choice item titles; other kinds have none.
    virtual std::vector<std::string> items() const { return {}; }
    // Takes the current fonts and theme colours (after kesto_set_fonts or kesto_set_theme).
    virtual void refreshLook() {}
    // The context menu text that joins the token identity; buttons without a menu have none.
    virtual std::string menuIdentity() const { return {}; }

    // Sets the tooltip, shown as plain text even when it looks like markup; none removes it.
    void setPlainToolTip(std::optional<std::string> tip);
    const std::string& tooltip() const { return tooltip_; }

    // The opacity given at the last declaration; below 0.01 the control counts as invisible.
    // Views that draw a face of their own fade with it.
    void setAlpha(double alpha);
    double alpha() const { return alpha_; }

    std::int32_t surface = 0;
    KestoCanvas* canvas = nullptr;
    // The control's pane is gone: the first frame that does not declare it destroys it.
    bool paneGone = false;
    // ActionId to the token issued for it: a choice answers for every id of its items.
    std::map<std::int32_t, TokenEntry> tokens;

protected:
    // Buttons are transparent and fold the opacity into their own painting.
    bool fadesWithEffect_ = true;

private:
    std::string tooltip_;
    std::optional<std::string> shownTip_; // as last handed to the widget; none: no tooltip
    double alpha_ = 1.0;
};

struct CanvasControls {
    KestoCanvas* canvas = nullptr;
    std::int32_t surface = 0;
    QPointer<QWidget> widget;
    // Views are children of `widget`; they live as long as the canvas does.
    std::map<std::int32_t, QPointer<KestoButton>> controls;
    std::map<std::int32_t, QPointer<KestoChoice>> choices;
    std::map<std::int32_t, QPointer<KestoInput>> inputs;
    // Ids declared during the frame being drawn (between the frame's begin and end hooks).
    std::set<std::int32_t> seen;
    std::set<std::int32_t> seenChoices;
    std::set<std::int32_t> seenInputs;
};

// The controls of the surface's current canvas, created with the first declaration; null for a
// negative surface or one without canvas.
CanvasControls* ControlsForSurface(std::int32_t surface);
// The same without creating; null when nothing was declared on the canvas yet.
CanvasControls* FindControls(std::int32_t surface);
// The controls of every current canvas, in ascending SurfaceId order.
std::vector<CanvasControls*> ControlsInSurfaceOrder();
// Destroys the controls of a pane that is gone: hidden ones at once, shown ones after the next
// frame of their canvas that does not declare them (kesto_forget_pane).
void ForgetPaneControls(std::uint64_t pane);

// A rectangle in canvas points on the widget pixel grid: each edge rounds to the nearest pixel.
QRect CanvasRect(double x, double y, double w, double h);

// True while the view is still in `window` and that window is shown: a re-check after a frame.
inline bool StillInWindow(const QWidget& view, const QWidget* window) {
    return view.window() == window && window->isVisible();
}

// Draws the control's canvas at once (when it is still the surface's current canvas).
void DrawNow(const NativeControl& control);
// Moves keyboard focus to the control's canvas, which ends any text editing in the window.
void FocusCanvas(const NativeControl& control);

// The one visibility test of native controls: no native confirmation open, opaque enough, shown
// with all its ancestors in a visible window, and some of it inside the window.
bool NativeControlVisible(const QWidget* view);
// The first visible control of the pair: the button, the choice, the input under `action`, then
// any choice whose items cover `action`.
NativeControl* VisibleControl(std::int32_t surface, std::int32_t action);

} // namespace kesto
