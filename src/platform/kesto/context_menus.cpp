#include "platform/kesto/context_menus.hpp"
#include "boundary/action_offsets.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/chart_menu.hpp"
#include "platform/kesto/context_menu_tree.hpp"
#include "platform/kesto/controls.hpp"
#include "platform/kesto/controls_registry.hpp"
#include "platform/kesto/keyboard.hpp"
#include "json/write.hpp"

#include <QMenu>
#include <QPointer>

#include <cstring>

namespace kesto {
namespace {

constexpr const char* untitledMenu = "Actions";

// A label as the menu shows it, character for character: no mnemonic, no shortcut column.
QString ItemTitle(std::string_view label) {
    QString title = FromUtf8(label);
    title.replace(QLatin1Char('&'), QLatin1String("&&"));
    title.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return title;
}

std::unique_ptr<QMenu> NewMenu(const KestoButton& button) {
    auto menu = std::make_unique<QMenu>();
    const std::string label = button.label();
    menu->setTitle(ItemTitle(label.empty() ? untitledMenu : label));
    return menu;
}

void AddChoice(QAction* item, const QPointer<KestoButton>& button,
               const std::shared_ptr<const MenuStamp>& stamp, std::int32_t tag) {
    QObject::connect(item, &QAction::triggered, item, [button, stamp, tag] {
        if (button) ChooseMenuItem(*button, *stamp, tag);
    });
}

// The shortcut command whose bound keys a tree item shows: the header View menu's sidebar and
// timing items, and the drawing tools of a chart's options menu.
std::string_view ShortcutCommand(std::int32_t button, std::int32_t tag) {
    constexpr std::int32_t viewMenu = action_range::id(action_range::AppToggle::toggleSidebar);
    constexpr std::int32_t chartOptions = action_range::id(action_range::ChartView::studies);
    switch (LocalIndex(button)) {
    case viewMenu:
        return tag == 0 ? "SIDEBAR" : tag == 3 ? "SIDEBAR SWAP" : tag == 9 ? "TIMING" : "";
    case chartOptions:
        return chart_menu::CommandOf(tag);
    default:
        return {};
    }
}

void AddTreeItems(QMenu& menu, const json::Array& items, const QPointer<KestoButton>& button,
                  const std::shared_ptr<const MenuStamp>& stamp) {
    for (const json::Value& entry : items) {
        const MenuItem item = ReadMenuItem(entry);
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (item.children) {
            QMenu* submenu = menu.addMenu(ItemTitle(item.label));
            AddTreeItems(*submenu, *item.children, button, stamp);
            action = submenu->menuAction();
        } else {
            action = menu.addAction(ItemTitle(item.label));
            const auto tag = static_cast<std::int32_t>(item.index);
            if (const std::string_view command = ShortcutCommand(button->actionID, tag); !command.empty())
                keyboard::SetMenuShortcut(action, command);
            AddChoice(action, button, stamp, tag);
        }
        // Only items that are on carry a check: an unchecked checkable item would show an empty box.
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

bool SameMenu(const MenuStamp& stamp, const ButtonMenu& menu) {
    if (menu.tree) return stamp.tree && (stamp.tree == menu.tree || *stamp.tree == *menu.tree);
    return !stamp.tree && stamp.labels == menu.labels;
}

// Security rows are negative multiples of 3; their label and tooltip follow the quotes, so a
// choice on them is not bound to either.
bool SecurityRow(std::int32_t action) { return action < 0 && action % 3 == 0; }

// The button the core declared under the action and has not hidden since.
KestoButton* ShownButton(std::int32_t surface, std::int32_t action) {
    CanvasControls* controls = FindControls(surface);
    if (!controls) return nullptr;
    const auto found = controls->controls.find(action);
    if (found == controls->controls.end() || !found->second || found->second->isHidden()) return nullptr;
    return found->second;
}

// The text of an attach call within `limit` bytes, or none.
std::optional<std::string_view> BoundedText(const char* text, std::size_t limit) {
    if (!text) return std::nullopt;
    const std::size_t length = strnlen(text, limit + 1);
    if (length > limit) return std::nullopt;
    return std::string_view{text, length};
}

} // namespace

MenuStamp StampMenu(const KestoButton& button) {
    return {
        .action = button.actionID,
        .label = button.label(),
        .tooltip = button.tooltip(),
        .tree = button.contextMenu.tree,
        .labels = button.contextMenu.tree ? std::vector<std::string>{} : button.contextMenu.labels,
        .generation = qiv_workspace_generation(),
    };
}

std::unique_ptr<QMenu> TreeMenuFor(KestoButton& button) {
    if (!button.contextMenu.hasTree()) return nullptr;
    auto menu = NewMenu(button);
    const auto stamp = std::make_shared<const MenuStamp>(StampMenu(button));
    AddTreeItems(*menu, *button.contextMenu.tree->asArray(), &button, stamp);
    return menu;
}

std::unique_ptr<QMenu> ContextMenuFor(KestoButton& button) {
    if (!NativeControlVisible(&button)) return nullptr;
    if (button.contextMenu.hasTree()) return TreeMenuFor(button);
    if (!button.contextMenu.hasLabels()) return nullptr;
    auto menu = NewMenu(button);
    const auto stamp = std::make_shared<const MenuStamp>(StampMenu(button));
    const std::vector<std::string>& labels = button.contextMenu.labels;
    for (std::size_t position = 0; position < labels.size(); ++position) {
        if (labels[position].empty()) {
            menu->addSeparator();
            continue;
        }
        AddChoice(menu->addAction(ItemTitle(labels[position])), &button, stamp,
                  static_cast<std::int32_t>(position));
    }
    return menu;
}

void PopUp(std::unique_ptr<QMenu> menu, QPoint globalPosition) {
    if (!menu) return;
    QMenu* shown = menu.release();
    // A chosen item runs after the menu hid; deleting later keeps it alive until the choice is done.
    QObject::connect(shown, &QMenu::aboutToHide, shown, &QObject::deleteLater);
    shown->popup(globalPosition);
}

void ChooseMenuItem(KestoButton& button, const MenuStamp& stamp, std::int32_t tag) {
    // Menu items carry no live key equivalents here, so the shortcut gate is the confirmation test.
    if (NativeConfirmationOpen()) return;
    const std::uint64_t generation = stamp.generation;
    if (generation == 0 || generation != qiv_workspace_generation()) return;

    const std::int32_t action = button.actionID;
    const std::int32_t surface = button.surface;
    const QWidget* window = button.window();
    QPointer<KestoButton> self(&button);

    // The core must see pending text and draw this state first; the frame may change the button.
    kesto_commit_inputs();
    if (!self) return;
    DrawNow(button);
    if (!self || nativeShuttingDown || qiv_workspace_generation() != generation) return;
    if (!NativeControlVisible(&button) || !StillInWindow(button, window)) return;
    if (button.surface != surface || stamp.action != action) return;
    if (!SecurityRow(action) && (stamp.label != button.label() || stamp.tooltip != button.tooltip())) return;
    if (!SameMenu(stamp, button.contextMenu)) return;
    if (PressActivatesSurface(surface)) ActivateSurface(surface);
    qiv_sidebar_context(action, tag);
}

} // namespace kesto

// ---- The C interface ---------------------------------------------------------------------------

using namespace kesto;

extern "C" void kesto_control_menu(std::int32_t surface, std::int32_t action, const char* labelsJson) {
    const std::optional<std::string_view> text = BoundedText(labelsJson, maxMenuLabelsBytes);
    if (!text) return;
    KestoButton* button = ShownButton(surface, action);
    if (!button) return;
    std::optional<std::vector<std::string>> labels = ReadMenuLabels(*text);
    if (!labels) return;
    std::string agentText = labels->empty() ? std::string{} : LabelsAsTreeJson(*labels);
    button->contextMenu = {.labels = std::move(*labels),
                           .tree = nullptr,
                           .text = std::string{*text},
                           .agentText = std::move(agentText),
                           .popupOnClick = false};
}

extern "C" void kesto_control_menu_tree(std::int32_t surface, std::int32_t action, const char* treeJson,
                                        std::int32_t popupOnClick) {
    const std::optional<std::string_view> text = BoundedText(treeJson, maxMenuTreeBytes);
    if (!text) return;
    KestoButton* button = ShownButton(surface, action);
    if (!button) return;
    ButtonMenu& menu = button->contextMenu;
    // The core sends its trees again every frame; an unchanged text is parsed once.
    if (menu.tree && menu.text == *text) {
        menu.popupOnClick = popupOnClick != 0;
        return;
    }
    std::optional<json::Value> tree = ReadMenuTree(*text);
    if (!tree) return;
    std::string agentText = tree->asArray()->empty() ? std::string{} : json::write(*tree);
    menu = {.labels = {},
            .tree = std::make_shared<const json::Value>(std::move(*tree)),
            .text = std::string{*text},
            .agentText = std::move(agentText),
            .popupOnClick = popupOnClick != 0};
}

extern "C" const char* kesto_control_menu_json(std::int32_t surface, std::int32_t action) {
    const KestoButton* button = ShownButton(surface, action);
    if (!button || button->contextMenu.agentText.empty()) return nullptr;
    return button->contextMenu.agentText.c_str();
}

extern "C" std::int32_t kesto_control_menu_invoke(std::int32_t surface, std::int32_t action,
                                                  std::int32_t index) {
    if (surface < 0 || index < 0 || nativeShuttingDown) return 0;
    CanvasControls* controls = FindControls(surface);
    if (!controls) return 0;
    const auto found = controls->controls.find(action);
    if (found == controls->controls.end() || !NativeControlVisible(found->second)) return 0;
    const ButtonMenu& menu = found->second->contextMenu;
    const auto position = static_cast<std::size_t>(index);
    const bool offered = menu.tree ? TreeContains(*menu.tree->asArray(), index)
                                   : position < menu.labels.size() && !menu.labels[position].empty();
    if (!offered) return 0;
    // The agent checked the control's token before it asked; the menu is not re-checked here.
    if (PressActivatesSurface(surface)) ActivateSurface(surface);
    qiv_sidebar_context(action, index);
    return 1;
}
