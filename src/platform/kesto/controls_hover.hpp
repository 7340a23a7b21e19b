// The hover highlight of sidebar rows: a critically damped spring per button, stepped by one shared
// 1/60 s chrome animation timer that runs only while something animates.
#pragma once

namespace kesto {

class KestoButton;

struct HoverSpring {
    double opacity = 0;
    double velocity = 0;
};

// Advances the spring toward `target` by `seconds` (clamped to 0..0.1 s, in sub-steps of at most
// 1/240 s); it snaps to the target once close and slow enough.
HoverSpring StepHoverSpring(HoverSpring spring, double target, double seconds);

// Starts or settles the button's highlight after the pointer entered or left it.
void AnimateSidebarRowHover(KestoButton& button);
// Drops the button from the animation (it was hidden or is going away).
void ForgetSidebarRowHover(KestoButton& button);

} // namespace kesto
