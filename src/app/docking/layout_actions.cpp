#include "app/docking/layout_actions.hpp"

#include "base/ascii.hpp"

#include "app/commands/commands.hpp"
#include "app/disclosures/actions.hpp"
#include "app/disclosures/store.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "app/shell/persistence.hpp"
#include "app/window/popouts.hpp"
#include "app/window/preferences_window.hpp"
#include "boundary/kesto.h"
#include "workspace/sidebar_draw.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

namespace app::layout_actions {
namespace {

using base::Error;
using base::fail;
using workspace::Workspace;
namespace layout_store = workspace::layout_store;

constexpr std::string_view newLayoutPrefix = "Layout ";
constexpr std::size_t maxNewLayoutNumber = 999;

using base::ascii::equalsIgnoringCase;

base::Result<const layout_store::Store*> store(const App& app) {
    if (!app.layouts.store) return fail(Error::LayoutStoreUnavailable);
    return &*app.layouts.store;
}

base::Result<Workspace*> workspaceOf(App& app) {
    Workspace* ws = pane_actions::current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    return ws;
}

bool isCurrent(const App& app, std::string_view name) {
    const Workspace* ws = pane_actions::current(app);
    return ws && equalsIgnoringCase(ws->name(), name);
}

void applyTheme(App& app, const Workspace& next) {
    bool changed = false;
    if (const std::optional<workspace::Theme> theme = next.theme()) {
        const bool dark = *theme == workspace::Theme::dark;
        if (dark != app.ui.palette.dark) {
            app.ui.palette = dark ? ui::theme::darkPalette : ui::theme::lightPalette;
            app.prefs.appearance.mode = dark ? settings::ThemeMode::dark : settings::ThemeMode::light;
            kesto_set_theme(dark ? 1 : 0);
            changed = true;
        }
    }
    if (const std::optional<workspace::SidebarSide> side = next.sidebarSide()) {
        const bool right = *side == workspace::SidebarSide::right;
        if (right != app.view.sidebarRight) {
            app.view.sidebarRight = right;
            changed = true;
        }
    }
    if (!changed) return;
    persistence::saveUserPreferences(app);
    kesto_relayout();
}

// ---- The layouts browser's buttons -----------------------------------------------------------

constexpr std::size_t maxPromptBytes = 4096;
constexpr std::size_t maxChosenPathBytes = 4096;

std::optional<std::string> rowName(const App& app, ui::ActionId id, ui::ActionId first) {
    const workspace::layout_ui::State& browser = app.layouts.layout_browser;
    if (id < first || id >= first + static_cast<ui::ActionId>(workspace::layout_ui::pageRows))
        return std::nullopt;
    const auto row = static_cast<std::size_t>(id - first);
    if (row >= browser.pageCount()) return std::string{};
    return browser.names[browser.pageFirst() + row];
}

base::Result<void> saveAsNamed(App& app) {
    std::string name = app.layouts.layout_browser.name;
    if (name.empty()) {
        // A prompt would hold the agent's request until a person answers it; the agent names the
        // layout in the field instead.
        if (app.rpc.agentRequest) return fail(Error::InputRequiredUseTerminalSetField);
        const Workspace* ws = TRY(workspaceOf(app));
        std::string answer(maxPromptBytes, '\0');
        if (kesto_prompt("Save Workspace As", ws->name().c_str(), answer.data(), answer.size()) != 1)
            return {};
        answer.resize(answer.find('\0'));
        name = std::move(answer);
    }
    TRY(saveLayoutAs(app, name));
    app.layouts.layout_browser.name.clear();
    return {};
}

// Without a path the save panel asks, and only its own confirmation replaces an existing file.
base::Result<void> exportRow(App& app, const std::string& name) {
    const std::string& path = app.layouts.layout_browser.path;
    if (!path.empty()) return commands::exportStoredLayout(app, name, path);
    const layout_store::Store* folder = TRY(store(app));
    if (const Workspace* ws = pane_actions::current(app); ws && equalsIgnoringCase(ws->name(), name))
        TRY(persistence::saveWorkspace(app));
    // Likewise the save panel: the agent gives the path in the field.
    if (app.rpc.agentRequest) return fail(Error::InputRequiredUseTerminalSetField);
    const std::filesystem::path start = commands::downloadsPath(name + std::string{layout_store::extension});
    std::array<char, maxChosenPathBytes> chosen{};
    const std::int32_t answer =
        kesto_choose_file(1, "Export Layout", start.string().c_str(), chosen.data(), chosen.size());
    if (answer == 0) return {};
    if (answer < 0) return fail(Error::InvalidPath);
    return folder->exportLayout(name, std::filesystem::path{chosen.data()}, layout_store::Overwrite::replace);
}

base::Result<void> withPath(App& app, std::string_view word) {
    const std::string& path = app.layouts.layout_browser.path;
    return commands::layoutCommand(app, path.empty() ? std::string{word} : std::string{word} + " " + path);
}

std::optional<base::Result<void>> browserAction(App& app, ui::ActionId id) {
    base::Result<void> result;
    switch (id) {
    case browser::saveAs:
        result = saveAsNamed(app);
        break;
    case browser::importLayout:
        result = withPath(app, "IMPORT");
        break;
    case browser::exportCurrent:
        result = withPath(app, "EXPORT");
        break;
    case browser::openFolder:
        return commands::layoutCommand(app, "FOLDER");
    case browser::newLayout:
        result = newLayout(app);
        break;
    default:
        if (const std::optional<std::string> name = rowName(app, id, browser::firstLoad)) {
            result = name->empty() ? base::Result<void>{} : loadStoredLayout(app, *name);
        } else if (const std::optional<std::string> exported = rowName(app, id, browser::firstExport)) {
            result = exported->empty() ? base::Result<void>{} : exportRow(app, *exported);
        } else if (const std::optional<std::string> deleted = rowName(app, id, browser::firstDelete)) {
            result = deleted->empty() ? base::Result<void>{} : deleteLayout(app, *deleted);
        } else {
            return std::nullopt;
        }
    }
    app.layouts.layout_browser.reload = true;
    return result;
}

} // namespace

base::Result<Workspace> defaultWorkspace(const App& app, std::string_view name) {
    Workspace ws;
    TRY(ws.setName(name));
    const std::size_t selected = app.view.selected < app.registry.count() ? app.view.selected : 0;
    const std::string_view symbol =
        app.registry.count() > 0 ? app.registry.record(selected).key : std::string_view{};
    TRY(ws.add(workspace::PaneKind::chart, symbol, workspace::DockZone::center));
    return ws;
}

void applyPanelDefaults(App& app) {
    Workspace* ws = pane_actions::current(app);
    if (!ws) return;
    pane_actions::syncFocused(app);
    for (const workspace::Pane& pane : ws->panes()) preferences_window::applyPanelDefaults(app, pane.id);
    // The panes hold the defaults now: load them without writing the bound state back.
    app.panes.bound.pane.reset();
    pane_actions::bindFocused(app);
}

base::Result<void> startLayout(App& app, const layout_store::Store& folder, std::string_view name) {
    Workspace next = TRY(defaultWorkspace(app, name));
    TRY(persistence::saveWorkspace(app));
    TRY(folder.save(name, next));
    TRY(replaceWorkspace(app, std::move(next)));
    applyPanelDefaults(app);
    return persistence::saveWorkspace(app);
}

base::Result<void> replaceWorkspace(App& app, Workspace next) {
    pane_actions::syncFocused(app);
    popouts::retireAll(app);
    applyTheme(app, next);
    pane_actions::State& panes = app.panes;
    // The native controls of panes that leave with the old workspace go with them.
    if (panes.workspace) {
        for (const workspace::Pane& old : panes.workspace->panes())
            if (!next.pane(old.id)) kesto_forget_pane(old.id);
    }
    panes.workspace = std::move(next);
    app.panes.workspaceLoaded = true;
    panes.bound.pane.reset();
    panes.lastFocusedDocked.reset();
    panes.tabRename.clear();
    panes.controller.cancel();
    app.layouts.sidebarRename.clear();
    app.layouts.layout_browser.reload = true;
    app.workspaceGeneration.advance();
    app.settingsWindow.focused = false;
    pane_actions::bindFocused(app);
    popouts::reconcilePopouts(app);
    return persistence::saveWorkspace(app);
}

base::Result<void> saveLayoutAs(App& app, std::string_view name) {
    const layout_store::Store* folder = TRY(store(app));
    Workspace* ws = TRY(workspaceOf(app));
    const std::string valid = TRY(layout_store::validateName(name));
    pane_actions::syncFocused(app);
    Workspace named = *ws;
    TRY(named.setName(valid));
    TRY(folder->save(valid, named));
    TRY(ws->setName(valid));
    app.layouts.layout_browser.reload = true;
    return persistence::saveWorkspace(app);
}

base::Result<void> loadStoredLayout(App& app, std::string_view name) {
    const layout_store::Store* folder = TRY(store(app));
    TRY(workspaceOf(app));
    Workspace next = TRY(folder->load(name));
    TRY(pane_actions::checkPaneIds(app, next));
    // The layout being left keeps its last state under its own name.
    TRY(persistence::saveWorkspace(app));
    return replaceWorkspace(app, std::move(next));
}

base::Result<void> newLayout(App& app) {
    const layout_store::Store* folder = TRY(store(app));
    TRY(workspaceOf(app));
    const std::vector<layout_store::Entry> entries = TRY(folder->list());
    std::string name;
    for (std::size_t n = 1; n <= maxNewLayoutNumber && name.empty(); ++n) {
        std::string candidate = std::string{newLayoutPrefix} + std::to_string(n);
        const bool taken = std::any_of(entries.begin(), entries.end(), [&](const layout_store::Entry& e) {
            return equalsIgnoringCase(e.name, candidate);
        });
        if (!taken) name = std::move(candidate);
    }
    if (name.empty()) return fail(Error::AlreadyExists);
    return startLayout(app, *folder, name);
}

base::Result<void> deleteLayout(App& app, std::string_view name) {
    const layout_store::Store* folder = TRY(store(app));
    TRY(folder->remove(name));
    app.layouts.layout_browser.reload = true;
    // The workspace stays; unnamed, the next save does not bring the file back.
    if (Workspace* ws = pane_actions::current(app); ws && equalsIgnoringCase(ws->name(), name)) {
        TRY(ws->setName({}));
        TRY(persistence::saveWorkspace(app));
    }
    return {};
}

base::Result<void> renameLayout(App& app, std::string_view from, std::string_view to) {
    const layout_store::Store* folder = TRY(store(app));
    const std::string valid = TRY(layout_store::validateName(to));
    const bool wasCurrent = isCurrent(app, from);
    if (wasCurrent) TRY(persistence::saveWorkspace(app));
    TRY(folder->rename(from, valid));
    app.layouts.layout_browser.reload = true;
    if (wasCurrent) {
        TRY(pane_actions::current(app)->setName(valid));
        TRY(persistence::saveWorkspace(app));
    }
    return {};
}

base::Result<std::string> duplicateLayout(App& app, std::string_view name) {
    const layout_store::Store* folder = TRY(store(app));
    if (isCurrent(app, name)) TRY(persistence::saveWorkspace(app));
    std::string copy = TRY(folder->duplicate(name));
    app.layouts.layout_browser.reload = true;
    return copy;
}

base::Result<void> saveSidebarCopy(App& app) {
    Workspace* ws = TRY(workspaceOf(app));
    TRY(store(app));
    if (layout_store::validateName(ws->name())) {
        TRY(duplicateLayout(app, ws->name()));
        return {};
    }
    return saveLayoutAs(app, "Workspace");
}

base::Result<void> applyPreset(App& app, std::string_view text) {
    Workspace* ws = TRY(workspaceOf(app));
    const std::optional<workspace::Preset> preset = workspace::presetFromText(text);
    if (!preset) return fail(Error::InvalidInput);
    // New cells take the watchlist's securities that no docked chart shows yet; online, only those
    // the venue lists a market of, since the others have no bars to show there.
    std::vector<std::string> shown;
    for (const workspace::PaneId id : ws->tree().panesInOrder())
        if (const workspace::Pane* pane = ws->pane(id); pane && pane->kind == workspace::PaneKind::chart)
            shown.push_back(pane->symbol);
    std::vector<std::string> symbols;
    for (const std::uint64_t index : app.watchlist.items()) {
        const auto* record = app.registry.at(index);
        if (!record || (!app.session.offline && !record->contract)) continue;
        if (std::find(shown.begin(), shown.end(), record->key) == shown.end())
            symbols.emplace_back(record->key);
    }
    if (symbols.empty()) symbols.emplace_back(app.registry.record(app.view.selected).key);
    pane_actions::syncFocused(app);
    TRY(ws->applyPreset(*preset, symbols));
    pane_actions::bindFocused(app);
    popouts::reconcilePopouts(app);
    return persistence::saveWorkspace(app);
}

std::optional<base::Result<void>> layoutAction(App& app, ui::ActionId id) {
    if (id >= firstGridPreset && id < firstGridPreset + static_cast<ui::ActionId>(gridPresets.size()))
        return applyPreset(app, gridPresets[static_cast<std::size_t>(id - firstGridPreset)]);
    if (id < 0 && (-static_cast<std::int64_t>(id) - 1) % 3 == 0) return sidebarActivate(app, id);
    if (id == action_range::id(workspace::sidebar_ui::LayoutButton::newLayout)) return newLayout(app);
    if (id == action_range::id(workspace::sidebar_ui::LayoutButton::saveCopy)) return saveSidebarCopy(app);
    return browserAction(app, id);
}

void beginSidebarRename(App& app, std::string_view name) { app.layouts.sidebarRename.begin(name); }

base::Result<void> finishSidebarRename(App& app, bool cancel) {
    workspace::layout_ui::RenameState& rename = app.layouts.sidebarRename;
    if (!rename.active()) return {};
    if (cancel) {
        rename.clear();
        return {};
    }
    const std::string name = TRY(layout_store::validateName(rename.typed));
    if (name != rename.layout) TRY(renameLayout(app, rename.layout, name));
    rename.clear();
    return {};
}

namespace {

// A tracked politician's row of the last sidebar frame, checked against the store.
base::Result<SidebarTarget> trackedTarget(App& app, std::size_t row) {
    congress::Db* db = congress_view::database(app);
    if (!db) return fail(Error::CongressUnavailable);
    const auto& tracked = app.congress.tracked;
    if (row >= tracked.size()) return fail(Error::StaleSidebarControl);
    const std::int64_t id = tracked[row].id;
    const bool stillTracked = TRY(db->isTracked(id));
    if (!stillTracked) return fail(Error::StaleSidebarControl);
    return PoliticianTarget{static_cast<std::uint64_t>(id)};
}

} // namespace

ui::ActionId layoutRowId(std::size_t row) { return -1 - 3 * static_cast<ui::ActionId>(row); }
ui::ActionId politicianRowId(std::size_t row) { return -2 - 3 * static_cast<ui::ActionId>(row); }

base::Result<SidebarTarget> sidebarTarget(App& app, ui::ActionId id) {
    if (id >= 0 || id % 3 == 0) return fail(Error::StaleSidebarControl);
    const auto position = static_cast<std::size_t>(-static_cast<std::int64_t>(id) - 1);
    if (position % 3 == 1) return trackedTarget(app, position / 3);
    const layout_store::Store* folder = TRY(store(app));
    const std::vector<std::string>& names = app.layouts.layout_browser.names;
    const std::size_t row = position / 3;
    if (row >= names.size()) return fail(Error::StaleSidebarControl);
    const std::string name = names[row];
    if (const base::Result<std::string> file = folder->readAt(name + std::string{layout_store::extension});
        !file) {
        return fail(file.error() == Error::NotFound ? Error::StaleSidebarControl : file.error());
    }
    return LayoutTarget{name};
}

base::Result<void> sidebarActivate(App& app, ui::ActionId id) {
    const SidebarTarget target = TRY(sidebarTarget(app, id));
    const LayoutTarget* layout = std::get_if<LayoutTarget>(&target);
    if (const auto* politician = std::get_if<PoliticianTarget>(&target)) {
        // A tracked politician's row opens the profile.
        congress::congress_prefs::Congress profile;
        profile.view = congress::congress_prefs::CongressView::profile;
        profile.profileId = static_cast<std::int64_t>(politician->id);
        return congress_actions::openCongressPane(app, workspace::PaneKind::profile, std::move(profile),
                                                  congress_actions::Placement::focusOrAdd);
    }
    if (!layout) return fail(Error::CongressUnavailable);
    if (isCurrent(app, layout->name)) return {};
    return loadStoredLayout(app, layout->name);
}

base::Result<void> layoutField(App& app, std::string_view field, std::string_view value) {
    struct Verb {
        std::string_view field;
        std::string_view verb;
        bool path;
    };
    static constexpr std::array<Verb, 5> verbs = {{
        {"layout.save_as", "SAVEAS", false},
        {"layout.new_name", "NEW", false},
        {"layout.rename", "RENAME", false},
        {"layout.import_path", "IMPORT", true},
        {"layout.export_path", "EXPORT", true},
    }};
    if (field == "layout.io_path") return app.layouts.layout_browser.setPath(value);
    if (field == "layout.sidebar_name") {
        workspace::layout_ui::RenameState& rename = app.layouts.sidebarRename;
        if (!rename.active()) return fail(Error::StaleSidebarControl);
        rename.input(value);
        return finishSidebarRename(app, false);
    }
    for (const Verb& entry : verbs) {
        if (field != entry.field) continue;
        if (entry.path && value.find_first_not_of(" \t") == std::string_view::npos)
            return fail(Error::InvalidPath);
        // The verb leads, so the value is only ever its argument.
        return commands::layoutCommand(app, std::string{entry.verb} + " " + std::string{value});
    }
    return fail(Error::UnknownField);
}

} // namespace app::layout_actions
