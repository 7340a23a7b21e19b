// The command palette's session: every item the palette can offer for a typed query, ranked with
// the recents first, written as rows with a fresh target id each; and running the row the user
// chose. The rows of the last list stay the session until one runs or the next list replaces them.
#pragma once

#include "command/palette.hpp"
#include "ui/types.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {
struct App;
}

namespace app::palette_session {

inline constexpr std::size_t maxQueryBytes = 4096;
inline constexpr std::size_t maxRows = 60;
inline constexpr std::size_t searchedTickers = 12;
inline constexpr std::string_view recentsKey = "palette-recents";

struct State {
    command::palette::Recents recents;
    bool recentsLoaded = false;

    // The items of the last list, in row order; row i has target id firstId + i.
    std::vector<command::palette::Item> items;
    std::uint64_t firstId = 0;
    // Never reused while the application runs.
    std::uint64_t nextId = 1;
    std::uint64_t generation = 0;
    std::optional<ui::PaneId> focused;
    bool valid = false;

    // The last rows JSON, NUL-terminated.
    std::string rows;
    bool rowsPresent = false;
};

// The rows JSON of a new list, or null for a query over 4096 bytes, one the command normaliser
// refuses, or a failure while building (the previous session then stays).
const char* paletteItems(App& app, std::string_view query);
// The byte length of the last rows JSON, 0 when there is none.
std::uint64_t paletteSize(const App& app);
// Runs the row and records it in the recents. A stale or unknown id shows `StalePaletteTarget`.
void paletteExecute(App& app, std::uint64_t targetId);

// The command text shown for a target.
std::string paletteTargetCommand(const App& app, const command::palette::Target& target);
void clearPaletteSession(App& app);

} // namespace app::palette_session
