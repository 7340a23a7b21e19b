// The theme's look for native controls: colours by role for the dark and light themes, the
// palette and style the popup choices and text inputs are drawn with, and plain-text tooltips.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <string>
#include <string_view>

class QStyle;
class QWidget;

namespace kesto {

enum class Theme { light = 0, dark = 1 };

struct ControlColours {
    Theme theme = Theme::dark;
    QColor panel;
    QColor text;
    QColor secondaryText;
    QColor mutedText;
    QColor accent;
    QColor onAccent;  // text drawn on the accent colour
    QColor separator;
    QColor subtleFill;
    QColor button;  // the opaque face of a popup choice
};

// The current theme (kesto_get_theme).
Theme CurrentTheme();
const ControlColours& ThemeColours(Theme theme);

QPalette ControlPalette(const ControlColours& colours);
// The one style native choices and inputs are drawn with: it honours the palette on every platform.
QStyle* ControlStyle();
// Gives the widget the theme's palette and the control style.
void ApplyControlLook(QWidget& widget, Theme theme);

// Qt guesses whether a tooltip is markup; this wraps outside text so it always shows as typed.
QString PlainToolTipHtml(std::string_view text);

inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

} // namespace kesto
