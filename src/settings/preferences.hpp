// The user settings: appearance, one key chord per bindable action, and the defaults of new chart
// and market panes. Also the chord text grammar, the key names and the rules a binding must obey.
#pragma once

#include "base/result.hpp"
#include "boundary/key_codes.hpp"
#include "market/market_types.hpp"

#include <boost/describe/enum.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

using base::Error;
using base::Result;

namespace modifier {
inline constexpr std::uint8_t shift = 1;
inline constexpr std::uint8_t ctrl = 2;
inline constexpr std::uint8_t alt = 4;
inline constexpr std::uint8_t cmd = 8;
inline constexpr std::uint8_t all = shift | ctrl | alt | cmd;
} // namespace modifier

// A key code with modifier bits. Letters are stored lower-case; Shift is a modifier.
struct Chord {
    std::uint16_t key = 0;
    std::uint8_t modifiers = 0;

    bool operator==(const Chord&) const = default;

    // The packed form: key code in bits 0-15, modifiers in bits 16-23.
    constexpr std::uint32_t packed() const { return key | (std::uint32_t{modifiers} << 16); }

    // "Cmd+Shift+P", "ctrl + ⌥ + f12", ...: `InvalidChord` for anything else.
    static Result<Chord> parse(std::string_view text);
    // "Ctrl+", "Cmd+", "Alt+", "Shift+" in that order, then the key name; at most 29 bytes.
    Result<std::string> format() const;
    // The keys to press on this platform, for key caps and tooltips: Cmd is the Ctrl key and
    // Ctrl the Super key ("Ctrl+Super+Alt+Shift+" order). Stored texts keep format().
    Result<std::string> keyCapText() const;
};

// The name of a key code ("Tab", "F12", "A", ","); `InvalidChord` for a code without one.
Result<std::string> keyName(std::uint16_t code);

// Chords the system keeps for itself: Cmd with A, C, M, Q, V or X; Cmd+Shift+S; Cmd+Ctrl+F.
bool reserved(Chord chord);

// The bindable actions; the names are the tags the settings file and the views use. The list is
// longer than BOOST_DESCRIBE_ENUM takes, so it is described entry by entry.
// clang-format off
#define QIV_SETTINGS_ACTIONS(X) \
    X(Help) X(Congress) X(Politicians) X(Alerts) X(Watchlist) X(Refresh) X(FrameTiming) X(Portfolio) \
    X(Positions) X(Orders) X(Buy) X(Sell) X(NextPane) X(PrevPane) X(ToggleSidebar) X(NextTheme) \
    X(SwapSidebarSide) X(SplitRight) X(SplitDown) X(NewTab) X(ClosePane) X(PopOut) X(SaveLayout) \
    X(Settings) X(CommandPalette) X(NewChart) X(NewWatchlist) X(NewNews) X(NewOrderBook) \
    X(NewWorldMarkets) X(NewYieldCurve) X(NewCongress) X(NewPoliticians) X(NewAlerts) X(NewSearch) \
    X(NewOptions) X(DrawTrendline) X(DrawHorizontal) X(DrawVertical) X(DrawFib) X(ResetView) X(LogScale) \
    X(Magnet) X(Layout1) X(Layout2) X(Layout3) X(Layout4) X(Layout5) X(Layout6) X(Layout7) X(Layout8) \
    X(Layout9) X(FocusCommand)
// clang-format on

enum class Action : std::uint8_t {
#define QIV_SETTINGS_ACTION_ENUMERATOR(name) name,
    QIV_SETTINGS_ACTIONS(QIV_SETTINGS_ACTION_ENUMERATOR)
#undef QIV_SETTINGS_ACTION_ENUMERATOR
};
BOOST_DESCRIBE_ENUM_BEGIN(Action)
#define QIV_SETTINGS_ACTION_ENTRY(name) BOOST_DESCRIBE_ENUM_ENTRY(Action, name)
QIV_SETTINGS_ACTIONS(QIV_SETTINGS_ACTION_ENTRY)
#undef QIV_SETTINGS_ACTION_ENTRY
BOOST_DESCRIBE_ENUM_END(Action)

inline constexpr std::size_t actionCount = 53;
constexpr std::size_t index(Action action) { return static_cast<std::size_t>(action); }

// The tag of an action ("NewChart").
std::string_view actionName(Action action);

// One action's binding; an unbound slot holds the empty chord.
struct Binding {
    Chord chord;
    bool bound = false;
    bool operator==(const Binding&) const = default;
};
using Bindings = std::array<Binding, actionCount>;

enum class ThemeMode : std::uint8_t { dark, light };
BOOST_DESCRIBE_ENUM(ThemeMode, dark, light)
enum class Density : std::uint8_t { compact, regular, comfortable };
BOOST_DESCRIBE_ENUM(Density, compact, regular, comfortable)
enum class UiFont : std::uint8_t { system, monospace };
BOOST_DESCRIBE_ENUM(UiFont, system, monospace)
// `bundled` is the monospaced font the application ships and registers at launch.
enum class MonoFont : std::uint8_t { system, menlo, monaco, courier, bundled };
BOOST_DESCRIBE_ENUM(MonoFont, system, menlo, monaco, courier, bundled)
enum class SidebarSide : std::uint8_t { left, right };
BOOST_DESCRIBE_ENUM(SidebarSide, left, right)
enum class ChartType : std::uint8_t { candles, ohlc, line, area };
BOOST_DESCRIBE_ENUM(ChartType, candles, ohlc, line, area)
using market::market_types::Timeframe;

inline constexpr double minFontScale = 0.8;
inline constexpr double maxFontScale = 1.4;
inline constexpr std::array<std::uint8_t, 3> bookDepths = {10, 20, 50};

struct Appearance {
    ThemeMode mode = ThemeMode::dark;
    Density density = Density::regular;
    double font_scale = 1.0;
    UiFont ui_font = UiFont::system;
    MonoFont mono_font = MonoFont::system;
    bool vibrancy = true;
    SidebarSide sidebar_side = SidebarSide::left;
    bool operator==(const Appearance&) const = default;
};

struct Panels {
    ChartType chart_type = ChartType::candles;
    Timeframe timeframe = Timeframe::d1;
    bool show_volume = true;
    bool congress_markers = true;
    std::uint8_t book_depth = 20;
    bool operator==(const Panels&) const = default;
};

// Every action bound to its default chord.
Bindings defaultBindings();

struct Prefs {
    Appearance appearance;
    Bindings bindings = defaultBindings();
    Panels panels;

    bool operator==(const Prefs&) const = default;

    // The first broken rule: `InvalidFontScale`, `InvalidBookDepth`, then per bound action in
    // order `InvalidChord`, `ReservedShortcut` or `ShortcutCollision` with a lower action.
    Result<void> validate() const;

    // Binds the chord to the action, unbinding every other action that held it; answers the last
    // action so unbound. `InvalidChord` and `ReservedShortcut` change nothing.
    Result<std::optional<Action>> bind(Action action, Chord chord);

    const Binding& binding(Action action) const { return bindings[index(action)]; }
};

} // namespace settings
