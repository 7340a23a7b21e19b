// The light and dark themes: the colours of windows, panels and the chrome, and the palette that
// native controls take, so that no stock grey widget sits on a dark canvas.
#pragma once

#include <QColor>

namespace kesto::theme {

struct Colours {
    QColor windowBackground;
    QColor solidPanel;
    QColor chromeBorder;
    // The core's palette, which native controls follow.
    QColor background;
    QColor panel;
    QColor text;
    QColor secondaryText;
    QColor mutedText;
    QColor accent;
    QColor separator;
    QColor subtleFill;
};
const Colours& ColoursFor(bool dark);
const Colours& Current();
bool Dark();

// Translucent panels may be used: kept for the core, though panels are always drawn solid here.
bool VibrancyEnabled();

// The desktop's own palette is kept before the theme replaces it: its accent colour, and whether
// it is dark (the default theme when the user chose none).
void RememberDesktopPalette();
QColor DesktopAccent();
bool DesktopDark();

} // namespace kesto::theme
