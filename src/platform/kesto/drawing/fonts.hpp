// Fonts of the drawing calls and native controls: the interface font (Inter), the data font
// families the settings choose from, the text scale, and a small cache of fonts with metrics.
#pragma once

#include <QFont>
#include <QFontMetricsF>

#include <cstdint>

namespace kesto::fonts {

// Data font families by the index the settings use.
enum class DataFamily : std::uint32_t { systemMonospaced, menlo, monaco, courierNew, hack };
inline constexpr std::uint32_t dataFamilyCount = 5;
// Interface font: the interface family, or the data family for everything.
enum class InterfaceFamily : std::uint32_t { interface, data };
inline constexpr std::uint32_t interfaceFamilyCount = 2;

inline constexpr double minTextScale = 0.8;
inline constexpr double maxTextScale = 1.4;

struct Settings {
    double textScale = 1.0;
    InterfaceFamily interfaceFamily = InterfaceFamily::interface;
    DataFamily dataFamily = DataFamily::systemMonospaced;
};
const Settings& CurrentSettings();
// Stores the settings and empties the font and text caches.
void Apply(const Settings& next);

// The font of a style, made afresh: weight 0..3, mono non-zero for the data font, size in points
// before the text scale.
QFont MakeFont(std::int32_t weight, std::int32_t mono, double size);

struct CachedFont {
    QFont font;
    QFontMetricsF metrics;
};
// The font of a style from the cache.
const CachedFont& Cached(std::int32_t weight, std::int32_t mono, double size);

// Whether a data family can be used: installed, or bundled with the program and registered now.
bool FamilyAvailable(std::int32_t family);

// Empties the font and text caches (after a font setting change or a font registration).
void FontsChanged();

} // namespace kesto::fonts
