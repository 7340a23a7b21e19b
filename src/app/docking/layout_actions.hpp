// Whole workspaces: the default one, swapping a loaded one in, the layouts folder's named
// layouts (save, load, switch, rename, duplicate, delete) and the sidebar's layout entries.
#pragma once

#include "app/input/actions.hpp"
#include "base/result.hpp"
#include "ui/types.hpp"
#include "workspace/layout_list.hpp"
#include "workspace/layout_store.hpp"
#include "workspace/workspace.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace app {
struct App;
}

namespace app::layout_actions {

struct State {
    // The layouts folder, open once start-up has prepared it.
    std::optional<workspace::layout_store::Store> store;
    // The saved-layouts list the sidebar and the layouts browser show.
    workspace::layout_ui::State layout_browser;
    workspace::layout_ui::RenameState sidebarRename;
};

// One chart pane of the selected security in a workspace of that name.
base::Result<workspace::Workspace> defaultWorkspace(const App& app, std::string_view name);
// The panes of the default workspace, once it is current, take the panel defaults.
void applyPanelDefaults(App& app);
// Saves the current workspace, then makes a default workspace of that name the current one and
// stores it in the folder.
base::Result<void> startLayout(App& app, const workspace::layout_store::Store& folder, std::string_view name);

// Swaps the workspace in: retires every popout window, applies its theme and sidebar side,
// binds its focused pane, saves, and raises the WorkspaceGeneration. The symbols must have been
// checked (pane_actions::checkPaneIds); the errors are those of that check.
base::Result<void> replaceWorkspace(App& app, workspace::Workspace next);

// Named layouts. `LayoutStoreUnavailable` without the layouts folder, `WorkspaceUnavailable`
// without a workspace; the store's errors otherwise.
// Stores the current workspace under the name and makes it the current layout.
base::Result<void> saveLayoutAs(App& app, std::string_view name);
// Saves the current layout, then makes the stored one the workspace.
base::Result<void> loadStoredLayout(App& app, std::string_view name);
// A new layout with the default workspace, named "Layout N" for the first free N.
base::Result<void> newLayout(App& app);
base::Result<void> deleteLayout(App& app, std::string_view name);
// Renames a stored layout; the current workspace follows when it is that layout.
base::Result<void> renameLayout(App& app, std::string_view from, std::string_view to);
base::Result<std::string> duplicateLayout(App& app, std::string_view name);
// Stores a copy of the current layout as a new sidebar entry.
base::Result<void> saveSidebarCopy(App& app);
// The header's grid-preset buttons raise firstGridPreset + i for gridPresets[i].
inline constexpr ui::ActionId firstGridPreset = actions::range::gridPresets.first;
inline constexpr std::array<std::string_view, 6> gridPresets = {"1", "2", "2H", "3", "4", "6"};
// Arranges the docked panes in a grid preset ("1", "2", "2H", "3", "4", "6"); `InvalidInput`.
base::Result<void> applyPreset(App& app, std::string_view text);

// The layouts browser's buttons that need native help or act on a stored layout.
namespace browser {
inline constexpr ui::ActionId first = actions::range::layoutBrowser.first;
inline constexpr ui::ActionId saveAs = first + 390;
inline constexpr ui::ActionId importLayout = saveAs + 1;
inline constexpr ui::ActionId exportCurrent = saveAs + 2;
inline constexpr ui::ActionId openFolder = saveAs + 3;
inline constexpr ui::ActionId newLayout = saveAs + 4;
// + row of the browser's current page.
inline constexpr ui::ActionId firstLoad = first + 490;
inline constexpr ui::ActionId firstExport = first + 540;
inline constexpr ui::ActionId firstDelete = first + 590;
// Text fields: the name "Save As" stores under, the import path, and the import and export path.
inline constexpr ui::ActionId nameField = first + 193;
inline constexpr ui::ActionId importPathField = first + 198;
inline constexpr ui::ActionId pathField = first + 240;
} // namespace browser

// The controls whose handlers live here: the grid presets (firstGridPreset + i), a sidebar layout
// row (switches to it), "New" (12700) and "Save Copy" (12701), and the layouts browser's buttons:
// "Save As" stores under the name field's name or, with none, the name a prompt asks for; import
// and export use the path field's path, or a file panel without one (only the save panel's own
// confirmation replaces an existing file); the folder is shown in the file browser. None for any
// other id.
std::optional<base::Result<void>> layoutAction(App& app, ui::ActionId id);

// The in-place rename of a sidebar layout entry.
void beginSidebarRename(App& app, std::string_view name);
// Ends the rename: a cancel drops it; a commit validates the typed name (`InvalidName`) and
// renames the stored layout (`AlreadyExists`). An unchanged name only ends the rename.
base::Result<void> finishSidebarRename(App& app, bool cancel);

// Sidebar rows: layout entries are −1 − 3 × row, tracked politicians −2 − 3 × row.
ui::ActionId layoutRowId(std::size_t row);
ui::ActionId politicianRowId(std::size_t row);
struct LayoutTarget {
    std::string name;
};
struct PoliticianTarget {
    std::uint64_t id = 0;
};
using SidebarTarget = std::variant<LayoutTarget, PoliticianTarget>;
// What a sidebar row id names now: `StaleSidebarControl` when it names no live row, the
// layout's file is gone or the politician is no longer tracked, `LayoutStoreUnavailable` without
// the folder, `CongressUnavailable` for a politician row without the disclosure database.
base::Result<SidebarTarget> sidebarTarget(App& app, ui::ActionId id);
// Switches to the layout entry.
base::Result<void> sidebarActivate(App& app, ui::ActionId id);

// An agent's "layout." field: sets that layout input and runs what its control runs.
// "layout.io_path" sets the layouts browser's path; "layout.save_as", "layout.new_name",
// "layout.rename", "layout.import_path" and "layout.export_path" run LAYOUT SAVEAS, NEW, RENAME,
// IMPORT and EXPORT with the value as their whole argument (an empty path is `InvalidPath`: a
// file chooser is for people); "layout.sidebar_name" commits the sidebar rename in progress with
// the value (`StaleSidebarControl` when none is). `UnknownField` for any other name.
base::Result<void> layoutField(App& app, std::string_view field, std::string_view value);

} // namespace app::layout_actions
