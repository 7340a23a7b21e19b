#include "platform/kesto/chart_menu.hpp"

#include "boundary/action_offsets.hpp"
#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/context_menu_tree.hpp"
#include "platform/kesto/context_menus.hpp"
#include "platform/kesto/keyboard.hpp"
#include "platform/kesto/native.hpp"

#include <QMenu>
#include <QString>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace kesto::chart_menu {
namespace {

constexpr std::int64_t firstToolTag = action_range::id(action_range::ChartMenu::tools);
constexpr std::array<std::string_view, 4> toolCommands = {"TREND", "HL", "VL", "FIB"};

QString Title(std::string_view label) {
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

// A chosen item reaches the core only while nothing it was built from has changed.
void Chosen(const Snapshot& snapshot, std::int32_t tag, QAction* item) {
    if (!keyboard::MenuShortcutAllowed(item, CommandOf(tag)) || nativeShuttingDown ||
        NativeConfirmationOpen())
        return;
    kesto_commit_inputs();
    kesto_flush();
    if (nativeShuttingDown) return;
    if (StillCurrent(snapshot, tag, qiv_workspace_generation(), qiv_chart_menu_fingerprint(snapshot.owner)))
        qiv_sidebar_context(snapshot.owner, tag);
}

} // namespace

bool ShowAt(std::int32_t surface, double x, double y, QPoint globalPosition) {
    if (!OffersMenu(surface) || nativeShuttingDown || NativeConfirmationOpen()) return false;
    ActivateSurface(surface);
    if (qiv_context_target(surface, x, y) == 0) return false;
    const char* text = qiv_chart_menu_json();
    const std::int32_t owner = qiv_chart_menu_owner();
    const std::uint64_t fingerprint = qiv_chart_menu_fingerprint(owner);
    std::unique_ptr<QMenu> menu = Build(text, owner, fingerprint, qiv_workspace_generation(), Chosen);
    if (!menu) return false;
    PopUp(std::move(menu), globalPosition);
    return true;
}

bool OffersMenu(std::int32_t surface) { return surface == workspaceSurface || surface >= firstPopoutSurface; }

std::string_view CommandOf(std::int64_t tag) {
    const std::int64_t i = tag - firstToolTag;
    return i >= 0 && i < static_cast<std::int64_t>(toolCommands.size())
               ? toolCommands[static_cast<std::size_t>(i)]
               : std::string_view{};
}

std::unique_ptr<QMenu> Build(const char* text, std::int32_t owner, std::uint64_t fingerprint,
                             std::uint64_t generation, const Choose& choose) {
    if (!text || owner < firstPaneAction || fingerprint == 0) return nullptr;
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > maxMenuTreeBytes) return nullptr;
    std::optional<json::Value> tree = ReadMenuTree({text, length});
    if (!tree) return nullptr;
    Snapshot snapshot{owner, fingerprint, std::make_shared<const json::Value>(std::move(*tree)), generation};

    auto root = std::make_unique<QMenu>();
    root->setTitle(QStringLiteral("Chart"));
    std::vector<std::pair<QMenu*, const json::Array*>> work = {{root.get(), snapshot.nodes->asArray()}};
    for (std::size_t w = 0; w < work.size(); ++w) {
        const auto [menu, nodes] = work[w];
        for (const json::Value& node : *nodes) {
            const MenuItem item = ReadMenuItem(node);
            if (item.separator) {
                menu->addSeparator();
                continue;
            }
            QAction* action = nullptr;
            if (item.children) {
                QMenu* submenu = menu->addMenu(Title(item.label));
                submenu->setTitle(Title(item.label));
                work.emplace_back(submenu, item.children);
                action = submenu->menuAction();
            } else {
                action = menu->addAction(Title(item.label));
                const auto tag = static_cast<std::int32_t>(item.index);
                if (const std::string_view command = CommandOf(tag); !command.empty())
                    keyboard::SetMenuShortcut(action, command);
                QObject::connect(action, &QAction::triggered, action,
                                 [snapshot, tag, action, choose] { choose(snapshot, tag, action); });
            }
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
    }
    return root;
}

bool StillCurrent(const Snapshot& snapshot, std::int64_t tag, std::uint64_t generation,
                  std::uint64_t fingerprint) {
    if (snapshot.owner < firstPaneAction || snapshot.fingerprint == 0 || !snapshot.nodes) return false;
    const json::Array* nodes = snapshot.nodes->asArray();
    if (!nodes || tag < 0 || tag > maxMenuIndex || !TreeContains(*nodes, tag)) return false;
    return snapshot.generation == generation && snapshot.fingerprint == fingerprint;
}

} // namespace kesto::chart_menu
