// The LAYOUT command's words over the layouts folder: presets, saving and switching, the
// sidebar's nine slots, renaming, copies and deletion, export and import of layout files, the
// folder itself, and whether a layout keeps its theme.
#include "app/commands/commands.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "app/shell/environment.hpp"
#include "app/shell/persistence.hpp"
#include "base/ascii.hpp"
#include "boundary/kesto.h"
#include "workspace/layout_store.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>

#include <sys/stat.h>

namespace app::commands {
namespace {

using base::Error;
using base::fail;
using base::ascii::equalsIgnoringCase;
namespace layout_store = workspace::layout_store;

constexpr std::string_view unnamedLayout = "Workspace";
constexpr std::string_view downloadsFolder = "Downloads";
// A Downloads folder the export has to make is the owner's alone, as every folder qiv makes.
constexpr mode_t downloadsMode = 0700;
constexpr std::size_t slotCount = 9;
// A chosen file's path, NUL included.
constexpr std::size_t maxPathBytes = 4096;

std::filesystem::path home() {
    const std::optional<std::string_view> value = processVariable("HOME");
    return value ? std::filesystem::path{*value} : std::filesystem::path{};
}

base::Result<const layout_store::Store*> store(const App& app) {
    if (!app.layouts.store) return fail(Error::LayoutStoreUnavailable);
    return &*app.layouts.store;
}

base::Result<workspace::Workspace*> currentWorkspace(App& app) {
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    return ws;
}

// The named layout, else the current one's name.
base::Result<std::string> nameOr(App& app, std::string_view name) {
    if (!name.empty()) return std::string{name};
    const workspace::Workspace* ws = TRY(currentWorkspace(app));
    return layout_store::validateName(ws->name());
}

base::Result<void> save(App& app, std::string_view name) {
    const workspace::Workspace* ws = TRY(currentWorkspace(app));
    if (!name.empty()) return layout_actions::saveLayoutAs(app, name);
    if (!layout_store::validateName(ws->name())) return layout_actions::saveLayoutAs(app, unnamedLayout);
    TRY(store(app));
    return persistence::saveWorkspace(app);
}

base::Result<void> newLayout(App& app, std::string_view name) {
    if (name.empty()) return layout_actions::newLayout(app);
    const layout_store::Store* folder = TRY(store(app));
    TRY(currentWorkspace(app));
    const std::string valid = TRY(layout_store::validateName(name));
    for (const layout_store::Entry& entry : TRY(folder->list()))
        if (equalsIgnoringCase(entry.name, valid)) return fail(Error::AlreadyExists);
    return layout_actions::startLayout(app, *folder, valid);
}

// The nine slots are the stored layouts in the sidebar's order.
base::Result<void> slot(App& app, std::string_view word) {
    std::size_t n = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), n);
    if (error != std::errc{} || end != word.data() + word.size() || n < 1 || n > slotCount)
        return fail(Error::InvalidInput);
    const std::vector<layout_store::Entry> entries = TRY(TRY(store(app))->list());
    if (n > entries.size()) return fail(Error::NotFound);
    return layout_actions::loadStoredLayout(app, entries[n - 1].name);
}

base::Result<void> rename(App& app, std::string_view to) {
    const std::string current = TRY(nameOr(app, {}));
    if (to.empty()) {
        layout_actions::beginSidebarRename(app, current);
        return {};
    }
    return layout_actions::renameLayout(app, current, to);
}

// Without a path the save panel asks, and it confirms replacing a file; a typed path never
// replaces one.
base::Result<void> exportCurrent(App& app, std::string_view path) {
    const workspace::Workspace* ws = TRY(currentWorkspace(app));
    const std::string document = TRY(ws->toJson(json::Layout::indented));
    if (!path.empty()) {
        const std::filesystem::path target = TRY(layout_store::expandPath(path, home()));
        // An agent writes only new files of the user's own, under home.
        if (app.rpc.agentRequest) return layout_store::exportUnderHome(document, target, home());
        return layout_store::exportDocument(document, target, layout_store::Overwrite::refuse);
    }
    // A file panel would hold an agent's request until a person answers it; an agent gives the path.
    if (app.rpc.agentRequest) return fail(Error::InputRequiredUseTerminalSetField);
    const std::string name = layout_store::validateName(ws->name()).value_or(std::string{unnamedLayout});
    const std::string start =
        (home() / downloadsFolder / (name + std::string{layout_store::extension})).string();
    std::array<char, maxPathBytes> chosen{};
    const std::int32_t answer =
        kesto_choose_file(1, "Export Layout", start.c_str(), chosen.data(), chosen.size());
    if (answer == 0) return {};
    if (answer < 0) return fail(Error::InvalidPath);
    return layout_store::exportDocument(document, std::filesystem::path{chosen.data()},
                                        layout_store::Overwrite::replace);
}

// An imported layout never replaces a stored one.
base::Result<void> importLayout(App& app, std::string_view path) {
    const layout_store::Store* folder = TRY(store(app));
    std::filesystem::path source;
    if (!path.empty()) {
        source = TRY(layout_store::expandPath(path, home()));
    } else {
        if (app.rpc.agentRequest) return fail(Error::InputRequiredUseTerminalSetField);
        std::array<char, maxPathBytes> chosen{};
        const std::int32_t answer =
            kesto_choose_file(0, "Import Layout", home().string().c_str(), chosen.data(), chosen.size());
        if (answer == 0) return {};
        if (answer < 0) return fail(Error::InvalidPath);
        source = chosen.data();
    }
    TRY(folder->importLayout(source, layout_store::Overwrite::refuse));
    app.layouts.layout_browser.reload = true;
    return {};
}

base::Result<void> openFolder(App& app) {
    const layout_store::Store* folder = TRY(store(app));
    if (kesto_open_folder(folder->path().c_str()) == 0) return fail(Error::DirectoryOpen);
    return {};
}

base::Result<void> layoutTheme(App& app, std::string_view word) {
    workspace::Workspace* ws = TRY(currentWorkspace(app));
    if (equalsIgnoringCase(word, "ON")) {
        ws->setTheme(app.ui.palette.dark ? workspace::Theme::dark : workspace::Theme::light);
    } else if (equalsIgnoringCase(word, "OFF")) {
        ws->setTheme(std::nullopt);
    } else {
        return fail(Error::InvalidInput);
    }
    return persistence::saveWorkspace(app);
}

} // namespace

std::filesystem::path downloadsPath(std::string_view file) { return home() / downloadsFolder / file; }

base::Result<void> exportStoredLayout(App& app, std::string_view name, std::string_view path) {
    const layout_store::Store* folder = TRY(store(app));
    if (const workspace::Workspace* ws = pane_actions::current(app);
        ws && equalsIgnoringCase(ws->name(), name))
        TRY(persistence::saveWorkspace(app));
    if (path.empty()) {
        // A fresh home may have no Downloads folder yet; the export makes it rather than fail.
        const std::filesystem::path downloads = home() / downloadsFolder;
        if (downloads.is_absolute() && ::mkdir(downloads.c_str(), downloadsMode) != 0 && errno != EEXIST)
            return fail(Error::DirectoryCreate);
        return folder->exportLayout(name,
                                    downloads / (std::string{name} + std::string{layout_store::extension}),
                                    layout_store::Overwrite::refuse);
    }
    return folder->exportLayout(name, TRY(layout_store::expandPath(path, home())),
                                layout_store::Overwrite::refuse);
}

base::Result<void> layoutCommand(App& app, std::string_view args) {
    const command::Taken words = command::take(args);
    const std::string_view word = words.first;
    const std::string_view rest = words.rest;
    const auto is = [word](std::string_view keyword) { return equalsIgnoringCase(word, keyword); };
    if (word.empty()) return fail(Error::MissingArgument);
    if (workspace::presetFromText(args)) return layout_actions::applyPreset(app, args);
    if (is("SAVE")) return save(app, rest);
    if (is("SAVEAS")) return layout_actions::saveLayoutAs(app, rest);
    if (is("NEW")) return newLayout(app, rest);
    if (is("LOAD")) return layout_actions::loadStoredLayout(app, rest);
    if (is("SLOT")) return slot(app, rest);
    if (is("RENAME")) return rename(app, rest);
    if (is("DUPLICATE") || is("DUP")) {
        TRY(layout_actions::duplicateLayout(app, TRY(nameOr(app, rest))));
        return {};
    }
    if (is("DELETE") || is("DEL")) return layout_actions::deleteLayout(app, TRY(nameOr(app, rest)));
    if (is("EXPORT")) return exportCurrent(app, rest);
    if (is("IMPORT")) return importLayout(app, rest);
    if (is("FOLDER")) return openFolder(app);
    if (is("THEME")) return layoutTheme(app, rest);
    // A bare name switches to that layout.
    return layout_actions::loadStoredLayout(app, args);
}

} // namespace app::commands
