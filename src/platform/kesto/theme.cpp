#include "platform/kesto/theme.hpp"

#include "boundary/kesto.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/drawing/fonts.hpp"
#include "platform/kesto/menu.hpp"
#include "platform/kesto/preferences.hpp"
#include "platform/kesto/root.hpp"

#include <QApplication>
#include <QPalette>
#include <QToolTip>

#include <cmath>

namespace kesto::theme {

namespace {

constexpr std::string_view darkThemeKey = "darkTheme";
constexpr int darkLightness = 128;

int currentTheme = -1;
bool vibrancyEnabled = true;

QColor rgba(std::uint32_t colour) {
    return QColor(static_cast<int>(colour >> 24), static_cast<int>((colour >> 16) & 0xFF),
                  static_cast<int>((colour >> 8) & 0xFF), static_cast<int>(colour & 0xFF));
}

const Colours darkColours{
    QColor(16, 20, 25), QColor(32, 36, 42), QColor(255, 255, 255, 36), rgba(0x141416FF),
    rgba(0x1B1B1EFF),   rgba(0xF3F3F5FF),   rgba(0xB2B2BAFF),          rgba(0x95959FFF),
    rgba(0x80B8FFFF),   rgba(0xFFFFFF24),   rgba(0xFFFFFF10),
};
const Colours lightColours{
    QColor(233, 237, 241), QColor(239, 243, 247), QColor(32, 32, 48, 40), rgba(0xECECEFFF),
    rgba(0xFBFBFCFF),      rgba(0x202025FF),      rgba(0x55555FFF),       rgba(0x6A6A75FF),
    rgba(0x145BC7FF),      rgba(0x20203028),      rgba(0x20203010),
};

QPalette& desktopPalette() {
    static QPalette palette = QGuiApplication::palette();
    return palette;
}

QPalette paletteFor(const Colours& colours) {
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const QColor& colour) {
        palette.setColor(QPalette::Active, role, colour);
        palette.setColor(QPalette::Inactive, role, colour);
        QColor disabled = colour;
        disabled.setAlphaF(colour.alphaF() * 0.5f);
        palette.setColor(QPalette::Disabled, role, disabled);
    };
    set(QPalette::Window, colours.windowBackground);
    set(QPalette::WindowText, colours.text);
    set(QPalette::Base, colours.panel);
    set(QPalette::AlternateBase, colours.solidPanel);
    set(QPalette::Text, colours.text);
    set(QPalette::PlaceholderText, colours.mutedText);
    set(QPalette::Button, colours.solidPanel);
    set(QPalette::ButtonText, colours.text);
    set(QPalette::BrightText, colours.text);
    set(QPalette::Highlight, colours.accent);
    set(QPalette::HighlightedText, colours.background);
    set(QPalette::ToolTipBase, colours.solidPanel);
    set(QPalette::ToolTipText, colours.text);
    set(QPalette::Link, colours.accent);
    set(QPalette::Light, colours.subtleFill);
    set(QPalette::Midlight, colours.separator);
    set(QPalette::Mid, colours.separator);
    set(QPalette::Dark, colours.background);
    set(QPalette::Shadow, colours.background);
    return palette;
}

} // namespace

const Colours& ColoursFor(bool dark) { return dark ? darkColours : lightColours; }
const Colours& Current() { return ColoursFor(Dark()); }
bool Dark() { return kesto_get_theme() == 1; }
bool VibrancyEnabled() { return vibrancyEnabled; }

void RememberDesktopPalette() { (void)desktopPalette(); }

QColor DesktopAccent() { return desktopPalette().color(QPalette::Active, QPalette::Highlight); }

// The desktop counts as dark when its own window colour is dark.
bool DesktopDark() {
    return desktopPalette().color(QPalette::Active, QPalette::Window).lightness() < darkLightness;
}

} // namespace kesto::theme

using namespace kesto;

extern "C" int32_t kesto_get_theme(void) {
    using namespace kesto::theme;
    if (currentTheme == 0 || currentTheme == 1) return currentTheme;
    if (const auto stored = preferences::Preferences().boolean(darkThemeKey)) {
        currentTheme = *stored ? 1 : 0;
    } else {
        EnsureApplication();
        currentTheme = DesktopDark() ? 1 : 0;
    }
    return currentTheme;
}

extern "C" void kesto_set_theme(int32_t dark) {
    using namespace kesto::theme;
    EnsureApplication();
    currentTheme = dark != 0 ? 1 : 0;
    if (preferences::Preferences().set(darkThemeKey, json::Value{currentTheme == 1}))
        preferences::ScheduleSave();
    const Colours& colours = ColoursFor(currentTheme == 1);
    const QPalette palette = paletteFor(colours);
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
    if (KestoRoot* root = MainRoot()) root->applyTheme(colours);
    SetThemeMenuChecks(currentTheme == 1);
    RunThemeChangedHooks();
    kesto_redraw();
}

extern "C" int32_t kesto_set_fonts(uint32_t interfaceFamily, uint32_t dataFamily, double textScale) {
    using namespace kesto::fonts;
    EnsureApplication();
    if (interfaceFamily >= interfaceFamilyCount || !std::isfinite(textScale) || textScale < minTextScale ||
        textScale > maxTextScale || dataFamily >= dataFamilyCount ||
        kesto_font_available(static_cast<int32_t>(dataFamily)) == 0) {
        return 0;
    }
    Apply({textScale, static_cast<InterfaceFamily>(interfaceFamily), static_cast<DataFamily>(dataFamily)});
    RunFontsChangedHooks();
    kesto_redraw();
    return 1;
}

extern "C" void kesto_set_vibrancy(int32_t on) {
    using namespace kesto::theme;
    const bool enabled = on != 0;
    if (enabled == vibrancyEnabled) return;
    vibrancyEnabled = enabled;
    if (MainRoot() == nullptr) return;
    kesto_set_theme(kesto_get_theme());
    kesto_relayout();
}
