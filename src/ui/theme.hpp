// The theme palette: eleven colours by role and a dark flag, in a dark and a light table. The
// current palette is a copy of one of the tables, chosen from the native theme.
#pragma once

#include "ui/types.hpp"

#include <array>
#include <cstddef>

namespace ui::theme {

// The members in entry order: painters that name "entry N" use the N-th member.
struct Palette {
    Color32 background;     // 0
    Color32 panel;          // 1
    Color32 text;           // 2
    Color32 secondaryText;  // 3
    Color32 mutedText;      // 4
    Color32 accent;         // 5
    Color32 positive;       // 6
    Color32 negative;       // 7
    Color32 separator;      // 8
    Color32 subtleFill;     // 9
    Color32 accentTint;     // 10
    bool dark;

    static constexpr std::size_t entryCount = 11;

    // The colours in entry order.
    constexpr std::array<Color32, entryCount> entries() const {
        return {background, panel,    text,      secondaryText, mutedText, accent,
                positive,   negative, separator, subtleFill,    accentTint};
    }

    friend bool operator==(const Palette&, const Palette&) = default;
};

inline constexpr Palette darkPalette{
    .background = 0x141416FF,
    .panel = 0x1B1B1EFF,
    .text = 0xF3F3F5FF,
    .secondaryText = 0xB2B2BAFF,
    .mutedText = 0x95959FFF,
    .accent = 0x80B8FFFF,
    .positive = 0x65CDA0FF,
    .negative = 0xFF8787FF,
    .separator = 0xFFFFFF24,
    .subtleFill = 0xFFFFFF10,
    .accentTint = 0x80B8FF20,
    .dark = true,
};

inline constexpr Palette lightPalette{
    .background = 0xECECEFFF,
    .panel = 0xFBFBFCFF,
    .text = 0x202025FF,
    .secondaryText = 0x55555FFF,
    .mutedText = 0x6A6A75FF,
    .accent = 0x145BC7FF,
    .positive = 0x14744EFF,
    .negative = 0xBD303AFF,
    .separator = 0x20203028,
    .subtleFill = 0x20203010,
    .accentTint = 0x145BC714,
    .dark = false,
};

enum class Theme { light, dark };

constexpr const Palette& palette(Theme theme) {
    return theme == Theme::dark ? darkPalette : lightPalette;
}

} // namespace ui::theme
