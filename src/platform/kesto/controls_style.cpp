#include "platform/kesto/controls_style.hpp"

#include "platform/kesto.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

namespace kesto {
namespace {

QColor Rgba(std::uint32_t color32) {
    return QColor(static_cast<int>(color32 >> 24), static_cast<int>((color32 >> 16) & 0xFF),
                  static_cast<int>((color32 >> 8) & 0xFF), static_cast<int>(color32 & 0xFF));
}

// The theme palette's roles as the core paints them (Color32, 0xRRGGBBAA).
const ControlColours darkColours{
    .theme = Theme::dark,
    .panel = Rgba(0x1B1B1EFF),
    .text = Rgba(0xF3F3F5FF),
    .secondaryText = Rgba(0xB2B2BAFF),
    .mutedText = Rgba(0x95959FFF),
    .accent = Rgba(0x80B8FFFF),
    .onAccent = Rgba(0x141416FF),
    .separator = Rgba(0xFFFFFF24),
    .subtleFill = Rgba(0xFFFFFF10),
    .button = Rgba(0x2A2A2FFF),
};

const ControlColours lightColours{
    .theme = Theme::light,
    .panel = Rgba(0xFBFBFCFF),
    .text = Rgba(0x202025FF),
    .secondaryText = Rgba(0x55555FFF),
    .mutedText = Rgba(0x6A6A75FF),
    .accent = Rgba(0x145BC7FF),
    .onAccent = Rgba(0xFFFFFFFF),
    .separator = Rgba(0x20203028),
    .subtleFill = Rgba(0x20203010),
    .button = Rgba(0xF1F1F4FF),
};

} // namespace

Theme CurrentTheme() { return kesto_get_theme() != 0 ? Theme::dark : Theme::light; }

const ControlColours& ThemeColours(Theme theme) {
    return theme == Theme::dark ? darkColours : lightColours;
}

QPalette ControlPalette(const ControlColours& colours) {
    QPalette palette;
    const QColor frame = colours.theme == Theme::dark ? colours.button.lighter(140)
                                                      : colours.button.darker(118);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, colours.panel);
        palette.setColor(group, QPalette::WindowText, colours.text);
        palette.setColor(group, QPalette::Base, colours.panel);
        palette.setColor(group, QPalette::AlternateBase, colours.button);
        palette.setColor(group, QPalette::Text, colours.text);
        palette.setColor(group, QPalette::Button, colours.button);
        palette.setColor(group, QPalette::ButtonText, colours.text);
        palette.setColor(group, QPalette::BrightText, colours.text);
        palette.setColor(group, QPalette::PlaceholderText, colours.mutedText);
        palette.setColor(group, QPalette::Highlight, colours.accent);
        palette.setColor(group, QPalette::HighlightedText, colours.onAccent);
        palette.setColor(group, QPalette::ToolTipBase, colours.panel);
        palette.setColor(group, QPalette::ToolTipText, colours.text);
        palette.setColor(group, QPalette::Light, frame.lighter(120));
        palette.setColor(group, QPalette::Midlight, frame);
        palette.setColor(group, QPalette::Mid, frame);
        palette.setColor(group, QPalette::Dark, frame.darker(130));
        palette.setColor(group, QPalette::Shadow, frame.darker(160));
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, colours.panel);
    palette.setColor(QPalette::Disabled, QPalette::Base, colours.panel);
    palette.setColor(QPalette::Disabled, QPalette::Button, colours.button);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colours.mutedText);
    palette.setColor(QPalette::Disabled, QPalette::Text, colours.mutedText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, colours.mutedText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, colours.subtleFill);
    return palette;
}

QStyle* ControlStyle() {
    static QPointer<QStyle> style;
    if (style.isNull()) {
        style = QStyleFactory::create(QStringLiteral("Fusion"));
        if (style) style->setParent(qApp);
    }
    return style ? style.data() : QApplication::style();
}

void ApplyControlLook(QWidget& widget, Theme theme) {
    const QPalette palette = ControlPalette(ThemeColours(theme));
    widget.setStyle(ControlStyle());
    widget.setPalette(palette);
    // Tooltips take the application's tooltip palette, so it follows the theme too.
    QToolTip::setPalette(palette);
}

QString PlainToolTipHtml(std::string_view text) {
    return QStringLiteral("<p style='white-space:pre-wrap'>") + FromUtf8(text).toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace kesto
