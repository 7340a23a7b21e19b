#include "workspace/pane_menus.hpp"

#include "base/utf8.hpp"
#include "ui/menu_tree.hpp"
#include "workspace/workspace_controller.hpp"

#include <optional>

namespace workspace::pane_menus {
namespace {

constexpr std::size_t maxTabLabelBytes = 256;

struct LinkItem {
    std::string_view label;
    std::optional<LinkGroup> group;
};
constexpr std::array<LinkItem, 6> linkItems = {{
    {"None", std::nullopt},
    {"\U0001F534 Red", LinkGroup::red},
    {"\U0001F7E0 Orange", LinkGroup::orange},
    {"\U0001F7E2 Green", LinkGroup::green},
    {"\U0001F535 Blue", LinkGroup::blue},
    {"\U0001F7E3 Purple", LinkGroup::purple},
}};

using ui::menu_tree::Writer;

// These menus mark only the chosen item; the others carry no check member at all.
std::optional<bool> mark(bool chosen) { return chosen ? std::optional{true} : std::nullopt; }

void panelItems(Writer& w, int base) {
    for (std::size_t i = 0; i < panels.size(); ++i) w.item(panels[i].label, base + static_cast<int>(i));
}

void tabItems(Writer& w, const Pane& pane) {
    w.submenu("Split Right", [&] { panelItems(w, splitRightBase); });
    w.submenu("Split Down", [&] { panelItems(w, splitDownBase); });
    w.submenu("Link Group", [&] {
        for (std::size_t i = 0; i < linkItems.size(); ++i)
            w.item(linkItems[i].label, linkNone + static_cast<int>(i), mark(pane.link == linkItems[i].group));
    });
    w.item("Rename Tab\u2026", renameItem);
    w.item("Pop Out to Window", popOutItem);
    w.separator();
    w.item("Close Other Tabs", closeOthersItem);
    w.item("Close", closeItem);
}

void tabList(Writer& w, const Workspace& workspace, const GroupFrame& group) {
    for (const PaneId tab : group.panes) {
        const std::string title =
            base::utf8::cutCopy(workspace_controller::title(*workspace.pane(tab)), maxTabLabelBytes);
        w.item(title, tabItemBase + static_cast<int>(tab), mark(tab == group.active));
    }
}

} // namespace

std::string tree(Menu menu, const Workspace& workspace, const GroupFrame& group, PaneId id) {
    const Pane* pane = workspace.pane(id);
    if (!pane) return {};
    for (const PaneId tab : group.panes)
        if (!workspace.pane(tab)) return {};
    Writer w;
    switch (menu) {
    case Menu::addTab:
        panelItems(w, 0);
        break;
    case Menu::options:
        if (group.panes.size() > 1) w.submenu("Tabs", [&] { tabList(w, workspace, group); });
        tabItems(w, *pane);
        break;
    case Menu::tab:
        tabItems(w, *pane);
        break;
    case Menu::hiddenTabs:
        tabList(w, workspace, group);
        break;
    }
    return w.take();
}

std::string addPanelTree() {
    Writer w;
    panelItems(w, 0);
    return w.take();
}

} // namespace workspace::pane_menus
