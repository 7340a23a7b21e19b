#include "workspace/pane_menus.hpp"

#include "base/utf8.hpp"
#include "workspace/workspace_controller.hpp"
#include "json/write.hpp"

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

void item(json::Writer& w, std::string_view label, int index, bool checked = false) {
    w.beginObject();
    w.member("label", label);
    w.key("index");
    w.integer(index);
    if (checked) {
        w.key("checked");
        w.boolean(true);
    }
    w.endObject();
}

void separator(json::Writer& w) {
    w.beginObject();
    w.key("separator");
    w.boolean(true);
    w.endObject();
}

void panelItems(json::Writer& w, int base) {
    for (std::size_t i = 0; i < panels.size(); ++i) item(w, panels[i].label, base + static_cast<int>(i));
}

void submenu(json::Writer& w, std::string_view label, auto&& children) {
    w.beginObject();
    w.member("label", label);
    w.key("children");
    w.beginArray();
    children();
    w.endArray();
    w.endObject();
}

void tabItems(json::Writer& w, const Pane& pane) {
    submenu(w, "Split Right", [&] { panelItems(w, splitRightBase); });
    submenu(w, "Split Down", [&] { panelItems(w, splitDownBase); });
    submenu(w, "Link Group", [&] {
        for (std::size_t i = 0; i < linkItems.size(); ++i)
            item(w, linkItems[i].label, linkNone + static_cast<int>(i), pane.link == linkItems[i].group);
    });
    item(w, "Rename Tab\u2026", renameItem);
    item(w, "Pop Out to Window", popOutItem);
    separator(w);
    item(w, "Close Other Tabs", closeOthersItem);
    item(w, "Close", closeItem);
}

} // namespace

std::string tree(Menu menu, const Workspace& workspace, const GroupFrame& group, PaneId id) {
    const Pane* pane = workspace.pane(id);
    if (!pane) return {};
    for (const PaneId tab : group.panes)
        if (!workspace.pane(tab)) return {};
    json::Writer w;
    w.beginArray();
    switch (menu) {
    case Menu::addTab:
        panelItems(w, 0);
        break;
    case Menu::options:
        if (group.panes.size() > 1) {
            submenu(w, "Tabs", [&] {
                for (const PaneId tab : group.panes) {
                    const std::string title = base::utf8::cutCopy(
                        workspace_controller::title(*workspace.pane(tab)), maxTabLabelBytes);
                    item(w, title, tabItemBase + static_cast<int>(tab), tab == group.active);
                }
            });
        }
        tabItems(w, *pane);
        break;
    case Menu::tab:
        tabItems(w, *pane);
        break;
    }
    w.endArray();
    return w.take();
}

std::string addPanelTree() {
    json::Writer w;
    w.beginArray();
    panelItems(w, 0);
    w.endArray();
    return w.take();
}

} // namespace workspace::pane_menus
