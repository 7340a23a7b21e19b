// Context menus on native buttons. The core attaches a menu to a button right after declaring it
// (kesto_control_menu, kesto_control_menu_tree); a secondary click opens it, and so does a plain
// click on a button marked so. A chosen item reaches the core as qiv_sidebar_context with the
// button's ActionId and the item's index, and only while the button still shows what the menu was
// built from. The agent reads and chooses the same items (kesto_control_menu_json, _invoke).
#pragma once

#include "json/value.hpp"

#include <QPoint>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace kesto {

class KestoButton;

// The menu a button carries, in one form at a time. It stays on the button, hidden or not, until
// another accepted text replaces it.
struct ButtonMenu {
    std::vector<std::string> labels;         // the flat list; "" is a separator
    std::shared_ptr<const json::Value> tree; // the parsed tree, an array; null without one
    std::string text;                        // the accepted text of the current form, as sent
    // The menu as the agent reads it, a tree written compactly; empty when it has no items. Kept
    // with the accepted form, since the agent reads every menu on each state.
    std::string agentText;
    bool popupOnClick = false;

    bool hasTree() const { return tree && !tree->asArray()->empty(); }
    bool hasLabels() const { return !labels.empty(); }
};

// What a built menu remembers of the moment it was built.
struct MenuStamp {
    std::int32_t action = 0;
    std::string label;
    std::string tooltip;
    // The whole menu it was built from: the tree, or the label list when there is no tree.
    std::shared_ptr<const json::Value> tree;
    std::vector<std::string> labels;
    std::uint64_t generation = 0;
};
MenuStamp StampMenu(const KestoButton& button);

// The menu of a secondary click on the button, or null when it shows none.
std::unique_ptr<QMenu> ContextMenuFor(KestoButton& button);
// The tree menu alone, as a plain click on a popup-on-click button opens it.
std::unique_ptr<QMenu> TreeMenuFor(KestoButton& button);
// Shows a built menu at a point on the screen; the menu deletes itself once it closes.
void PopUp(std::unique_ptr<QMenu> menu, QPoint globalPosition);

// Sends the chosen item to the core unless the button changed since its menu was built.
void ChooseMenuItem(KestoButton& button, const MenuStamp& stamp, std::int32_t tag);

// A middle click on a tab that carries a tree is its one-item "Close" menu.
inline constexpr std::int32_t closeItemTag = 403;
struct CloseGesture {
    MenuStamp stamp;
    const QWidget* window = nullptr;
    std::int32_t surface = 0;
    bool cancelled = false;
};

} // namespace kesto
