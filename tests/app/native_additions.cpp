#include "app/native_additions.hpp"

#include "platform/kesto.h"

namespace native_additions {

Log& log() {
    static Log instance;
    return instance;
}

void reset() { log() = {}; }

} // namespace native_additions

extern "C" {

int32_t kesto_set_shortcuts(const char* shortcutsJson) {
    native_additions::log().shortcutLists.emplace_back(shortcutsJson ? shortcutsJson : "");
    return native_additions::log().acceptShortcuts;
}

void kesto_control_menu_tree(int32_t surface, int32_t action, const char* treeJson, int32_t) {
    native_additions::log().menuTrees.push_back({surface, action, treeJson ? treeJson : ""});
}

void kesto_search(int32_t surface, double x, double y, double w, double h) {
    native_additions::log().searches.push_back({surface, x, y, w, h});
}

} // extern "C"
