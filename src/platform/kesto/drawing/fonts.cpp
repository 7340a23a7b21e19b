#include "platform/kesto/drawing/fonts.hpp"

#include "boundary/kesto.h"
#include "platform/kesto/drawing/recording.hpp"
#include "platform/kesto/native.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace kesto::fonts {

void ClearTextCache(); // text.cpp

namespace {

constexpr const char* interfaceFamilyName = "Inter";
constexpr const char* bundledHackFile = "Hack-Regular.ttf";
// Named data families by index; index 0 is the system's monospaced font.
constexpr std::array<const char*, dataFamilyCount> dataFamilyNames = {nullptr, "Menlo", "Monaco",
                                                                      "Courier New", "Hack"};

Settings settings;

// Fonts of the styles in use, most recently used first. A frame uses a dozen or so styles; past
// the bound the least recently used one makes way.
constexpr std::size_t maxCachedFonts = 128;
struct FontSlot {
    double size = 0;
    std::int32_t weight = 0;
    std::int32_t mono = 0;
    CachedFont font;
};
std::vector<FontSlot> fontSlots;

// Whether the interface family is installed, asked once until the fonts change: the question
// goes to the font configuration and costs far more than making the font.
std::optional<bool> interfaceInstalled;

QFont::Weight qtWeight(std::int32_t weight) {
    static constexpr QFont::Weight weights[] = {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold};
    return weights[std::clamp(weight, 0, 3)];
}

// Sizes are points as the core means them: one point is one logical pixel. Qt turns point sizes
// into pixels at the screen's logical resolution, which images share by default.
double qtPointsPerPixel() {
    static const double ratio = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double dpi = screen != nullptr ? std::round(screen->logicalDotsPerInchY()) : 96.0;
        return 72.0 / (dpi > 0 ? dpi : 96.0);
    }();
    return ratio;
}

bool installed(const char* family) { return QFontDatabase::hasFamily(QString::fromUtf8(family)); }

// A family bundled with the program: in the fonts folder of its shared data, beside the binary's
// folder as installed. Never relative to the working directory.
bool registerBundled(const char* fileName) {
    if (QCoreApplication::instance() == nullptr) return false;
    const QString directory = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {directory + "/../share/qiv/fonts/", directory + "/fonts/"}) {
        const QFileInfo file(candidate + QString::fromUtf8(fileName));
        if (file.isFile() && QFontDatabase::addApplicationFont(file.absoluteFilePath()) >= 0) return true;
    }
    return false;
}

} // namespace

const Settings& CurrentSettings() { return settings; }

void Apply(const Settings& next) {
    settings = next;
    FontsChanged();
}

QFont MakeFont(std::int32_t weight, std::int32_t mono, double size) {
    const double points = size * settings.textScale * qtPointsPerPixel();
    const std::int32_t clamped = std::clamp(weight, 0, 3);
    if (mono != 0 || settings.interfaceFamily == InterfaceFamily::data) {
        const auto index = static_cast<std::size_t>(settings.dataFamily);
        if (index != 0 && FamilyAvailable(static_cast<std::int32_t>(index))) {
            QFont font(QString::fromUtf8(dataFamilyNames[index]));
            font.setPointSizeF(points);
            // A named data family comes in its regular and bold faces only.
            font.setBold(clamped >= 1);
            font.setStyleHint(QFont::Monospace);
            return font;
        }
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(points);
        font.setWeight(qtWeight(clamped));
        return font;
    }
    if (!interfaceInstalled) interfaceInstalled = installed(interfaceFamilyName);
    QFont font(*interfaceInstalled ? QString::fromUtf8(interfaceFamilyName)
                                   : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    font.setPointSizeF(points);
    font.setWeight(qtWeight(clamped));
    font.setStyleHint(QFont::SansSerif);
    return font;
}

const CachedFont& Cached(std::int32_t weight, std::int32_t mono, double size) {
    EnsureApplication();
    const auto found = std::find_if(fontSlots.begin(), fontSlots.end(), [&](const FontSlot& slot) {
        return slot.size == size && slot.weight == weight && slot.mono == mono;
    });
    if (found != fontSlots.end()) {
        // Moved one place forward on each use, so the styles of every frame gather at the front.
        if (found == fontSlots.begin()) return found->font;
        std::iter_swap(found, found - 1);
        return (found - 1)->font;
    }
    if (fontSlots.size() == maxCachedFonts) fontSlots.pop_back();
    QFont font = MakeFont(weight, mono, size);
    QFontMetricsF metrics(font);
    fontSlots.push_back(FontSlot{size, weight, mono, CachedFont{font, metrics}});
    return fontSlots.back().font;
}

bool FamilyAvailable(std::int32_t family) {
    if (family < 0 || family >= static_cast<std::int32_t>(dataFamilyCount)) return false;
    if (family == static_cast<std::int32_t>(DataFamily::systemMonospaced)) return true;
    if (QGuiApplication::instance() == nullptr) return false;
    const char* name = dataFamilyNames[static_cast<std::size_t>(family)];
    if (installed(name)) return true;
    if (family != static_cast<std::int32_t>(DataFamily::hack)) return false;
    static bool triedBundled = false;
    if (triedBundled) return false;
    triedBundled = true;
    if (!registerBundled(bundledHackFile)) return false;
    FontsChanged();
    return installed(name);
}

void FontsChanged() {
    fontSlots.clear();
    interfaceInstalled.reset();
    ClearTextCache();
    drawing::ForgetRecordedFrames();
}

} // namespace kesto::fonts

namespace kesto {

QFont Font(std::int32_t weight, std::int32_t mono, double size) {
    return fonts::Cached(weight, mono, size).font;
}

} // namespace kesto

extern "C" int32_t kesto_font_available(int32_t family) {
    kesto::EnsureApplication();
    return kesto::fonts::FamilyAvailable(family) ? 1 : 0;
}
