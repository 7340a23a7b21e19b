// A recording stand-in for the core (qiv.h) for the keyboard, command bar and palette tests:
// frames run the declarations a test sets, answers come from settable values, and every call
// that reports input is kept as one line of text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace keys {

struct Core {
    std::map<std::int32_t, std::function<void()>> frames;
    // "qiv_search ESC", "qiv_action 121", "qiv_pan_bars -5", "qiv_shortcut_recorded 8201 Cmd+K",
    // "qiv_command_draft AA", "qiv_palette_execute 7", ... in call order.
    std::vector<std::string> calls;
    bool chartFocused = false;
    std::uint64_t generation = 1;
    std::map<std::int32_t, std::uint64_t> owners;
    std::string hint = "Press GO";
    // Suggestions per draft; an unknown draft answers "[]".
    std::map<std::string, std::string, std::less<>> suggestions;
    // The palette's JSON for every query.
    std::string palette = "[]";
    std::vector<std::string> paletteQueries;
    // Commands that open an order ticket.
    std::vector<std::string> ticketCommands;
};

Core& core();
void ResetCore();
std::vector<std::string> CallsStartingWith(std::string_view prefix);

} // namespace keys
