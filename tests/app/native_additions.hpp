// Recording definitions of the native calls that the shared recording layer does not have yet:
// the shortcut list, menu trees on controls and the command field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace native_additions {

struct MenuTree {
    std::int32_t surface = 0;
    std::int32_t action = 0;
    std::string json;
};

struct Search {
    std::int32_t surface = 0;
    double x = 0, y = 0, w = 0, h = 0;
};

struct Log {
    std::vector<std::string> shortcutLists;
    // What kesto_set_shortcuts answers.
    std::int32_t acceptShortcuts = 1;
    std::vector<MenuTree> menuTrees;
    std::vector<Search> searches;
};

Log& log();
void reset();

} // namespace native_additions
