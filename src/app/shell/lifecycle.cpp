#include "app/shell/lifecycle.hpp"

#include "app/charts/history_requests.hpp"
#include "app/commands/security_lookup.hpp"
#include "app/crypto/runtime.hpp"
#include "app/disclosures/panes.hpp"
#include "app/disclosures/store.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/app.hpp"
#include "app/shell/data_directory.hpp"
#include "app/shell/exports.hpp"
#include "app/shell/notifications.hpp"
#include "app/shell/persistence.hpp"
#include "app/shell/replies.hpp"
#include "app/window/popouts.hpp"
#include "boundary/kesto.h"
#include "market/registry_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace app::lifecycle {
namespace {

using base::Error;
using base::fail;

constexpr std::int64_t firstRefreshDelaySeconds = 3;
constexpr const char* legacyRegistryKey = "security-registry";
constexpr double newestWeight = 0.1;

void readEnvironment(App& app, const Environment& environment) {
    if (environment.frameTiming) {
        app.frameTiming = {.enabled = true};
        kesto_set_frame_timing(1);
    }
    const std::int64_t now = app.clock.unixSeconds();
    DisclosureSchedule& schedule = app.disclosures;
    schedule = {.interval_seconds = environment.refreshSeconds, .last_tick = now};
    if (schedule.interval_seconds != 0 &&
        now <= std::numeric_limits<std::int64_t>::max() - firstRefreshDelaySeconds)
        schedule.next_attempt = now + firstRefreshDelaySeconds;
    app.session.offline = environment.offline;
    app.congress.legacyHome = environment.home;
}

base::Result<void> openDataDirectory(App& app) {
    data_directory::Opened opened =
        TRY(data_directory::prepare(kesto_data_path(market::registry_file::fileName.data())));
    app.storage.directory = {std::move(opened.fd), std::move(opened.path)};
    // A store that is not saved again soon would otherwise keep what a killed write left beside it.
    for (const std::string_view prefix :
         {base::files::WriteOptions{}.tempPrefix, market::registry_file::tempPrefix})
        base::files::removeStaleTemporaries(app.storage.directory.fd.get(), prefix);
    return {};
}

// The legacy preference, imported once when there is no registry file; "" when absent.
base::Result<std::string> legacyRegistryText() {
    const std::size_t length = kesto_pref_read(legacyRegistryKey, nullptr, 0);
    if (length == 0) return std::string{};
    if (length == std::numeric_limits<std::size_t>::max()) return fail(Error::Overflow);
    std::string text(length + 1, '\0');
    if (kesto_pref_read(legacyRegistryKey, text.data(), text.size()) != length)
        return fail(Error::RegistryChanged);
    text.resize(length);
    return text;
}

// Loads the registry from its file, or else from the legacy preference or the built-ins; then the
// text still to be written as its file.
base::Result<std::optional<std::string>> loadRegistry(App& app) {
    const int directory = app.storage.directory.fd.get();
    const std::optional<std::string> file =
        TRY(data_directory::readWhole(directory, market::registry_file::fileName.data()));
    if (file) {
        app.registry = TRY(market::securities::Registry::restore(*file));
        app.storage.registryText = *file;
        return std::optional<std::string>{};
    }
    const std::string legacy = TRY(legacyRegistryText());
    if (!legacy.empty()) app.registry = TRY(market::securities::Registry::restore(legacy));
    return market::registry_file::changedText(app.registry, app.storage.registryText);
}

// Writes the registry's new file: waiting on the disk, on the opening's thread.
std::function<base::Result<void>()> registryWrite(const App& app, const std::optional<std::string>& text) {
    if (!text) return {};
    return [directory = app.storage.directory.fd.get(), text = *text] {
        return market::registry_file::write(directory, text);
    };
}

constexpr std::string_view defaultWorkspaceName = "Default";

void keepRejectedLayout(App& app, std::string_view text) {
    const std::filesystem::path path =
        app.layouts.store->path() / std::string{workspace::layout_store::currentFile};
    if (const auto kept = base::files::keepRejectedCopy(path, text, app.clock.unixSeconds()); !kept)
        app.status.show(kept.error());
}

void seedUserSettings(App& app) {
    app.prefs = {};
    app.prefs.appearance.mode = app.ui.palette.dark ? settings::ThemeMode::dark : settings::ThemeMode::light;
    app.prefs.appearance.sidebar_side =
        app.view.sidebarRight ? settings::SidebarSide::right : settings::SidebarSide::left;
}

void show(App& app, const base::Result<void>& result) {
    if (!result) app.status.show(result.error());
}

// The wall clock went back: the next run keeps its distance from now.
void followWallClock(DisclosureSchedule& schedule, std::int64_t now) {
    if (now < schedule.last_tick && schedule.next_attempt)
        schedule.next_attempt = now + std::max<std::int64_t>(0, *schedule.next_attempt - schedule.last_tick);
    schedule.last_tick = now;
}

// Steps 14 to 16: the default workspace, then the stored one, then the layouts folder's current
// file. A stored text that does not load is copied aside before the next save replaces it.
base::Result<void> loadWorkspace(App& app) {
    app.panes.workspace = TRY(layout_actions::defaultWorkspace(app, defaultWorkspaceName));
    app.panes.workspaceLoaded = true;

    const persistence::Stored stored =
        persistence::readStored(persistence::workspaceKey, persistence::maxStoredWorkspaceBytes);
    if (stored.state == persistence::Stored::State::tooLong) {
        persistence::keepRejected(app, persistence::workspaceKey, stored.text);
    } else if (stored.state == persistence::Stored::State::read) {
        base::Result<workspace::Workspace> read = workspace::Workspace::fromJson(stored.text);
        if (read) {
            if (const base::Result<void> checked = pane_actions::checkPaneIds(app, *read); !checked) {
                read = base::fail(checked.error());
            }
        }
        if (read) {
            app.workspaceCopies.preference = stored.text;
            show(app, layout_actions::replaceWorkspace(app, std::move(*read)));
        } else {
            persistence::keepRejected(app, persistence::workspaceKey, stored.text);
            app.status.show(read.error());
        }
    }

    const char* folder = kesto_data_path(workspace::layout_store::folderName.data());
    if (!folder) return fail(Error::DataDirectoryUnavailable);
    app.layouts.store = TRY(workspace::layout_store::Store::open(folder));
    const workspace::layout_store::Store& store = *app.layouts.store;
    const base::Result<std::string> current = store.readAt(workspace::layout_store::currentFile);
    if (!current) {
        if (current.error() != Error::NotFound) app.status.show(current.error());
        return {};
    }
    base::Result<workspace::Workspace> parsed = workspace::layout_store::parseDocument(*current);
    if (parsed) {
        if (const base::Result<void> checked = pane_actions::checkPaneIds(app, *parsed); !checked)
            parsed = base::fail(checked.error());
    }
    if (!parsed) {
        if (parsed.error() == Error::NotFound) return {};
        keepRejectedLayout(app, *current);
        app.status.show(parsed.error());
        return {};
    }
    show(app, layout_actions::replaceWorkspace(app, std::move(*parsed)));
    return {};
}

void tearDown(App& app) {
    quote_feed::stop(app);
    app.feed = {};
    app.charts = {};
    app.monitors = {};
    app.liveMarkets = {};
    app.history = {};
    app.panes = {};
    app.layouts = {};
    app.watchlist = {};
    app.registry = {};
    app.storage.directory = {};
    crypto::runtime::teardown(app);
}

// One running qiv per data directory and preferences suite: a second one ends before it reads
// or writes either, since it would hold a stale copy of the order journal.
base::Result<void> claimFiles() {
    switch (kesto_claim_files()) {
    case 0:
        return {};
    case 1:
        return fail(Error::DataDirectoryInUse);
    case 2:
        return fail(Error::PreferencesInUse);
    default:
        return fail(Error::DataDirectoryUnavailable);
    }
}

} // namespace

std::string banner(const App& app) {
    std::string line = "qiv · Dral 0.17 · native Qt kesto · ";
    line += app.session.offline ? "offline sample data"
                                : "crypto-native testnet · Hyperliquid streaming prices and candles";
    return line;
}

base::Result<void> startUp(App& app, const Environment& environment) {
    TRY(claimFiles());
    app.session.running = true;
    readEnvironment(app, environment);
    TRY(openDataDirectory(app));
    std::optional<std::string> unwritten = TRY(loadRegistry(app));
    TRY(app.watchlist.appendBatch(market::watchlist::defaultItems, app.registry.count()));
    TRY(security_lookup::ensureSlots(app));
    // A registry file that was missing is written, and then the candle database opened, on a
    // thread while the theme and the settings are read. None of those steps can end the start-up
    // or reads either file, so this is doing both as their own steps would, only sooner; the first
    // error of the two still ends it, once those reads are done.
    history_requests::Opening history = history_requests::beginOpen(registryWrite(app, unwritten));
    crypto::crypto::installCallbacks(exports::cryptoCallbacks());
    app.ui.palette = kesto_get_theme() != 0 ? ui::theme::darkPalette : ui::theme::lightPalette;
    persistence::readViewState(app);
    seedUserSettings(app);
    persistence::readUserSettings(app);
    TRY(history_requests::open(app, std::move(history)));
    if (unwritten) app.storage.registryText = std::move(*unwritten);
    app.congress.views.priceHistory = {history_requests::congressPriceHistory,
                                       history_requests::refreshCongressPriceHistory};
    show(app, crypto::runtime::start(app));
    show(app, persistence::applyUserPreferences(app));
    const std::uint64_t generation = app.workspaceGeneration.value();
    TRY(loadWorkspace(app));
    // Nothing stored took the default workspace's place.
    if (app.workspaceGeneration.value() == generation) layout_actions::applyPanelDefaults(app);
    show(app, monitor_panes::restoreWorkspaceMonitors(app));
    // A first run shows where balances and positions will be once a wallet is connected.
    if (app.session.cryptoStateAbsent)
        show(app, pane_actions::openPanel(app, pane_actions::BoundPanel::portfolio));
    TRY(security_lookup::ensureSlots(app));
    app.session.started = true;
    pane_actions::bindFocused(app);
    pane_actions::followFocusedCrypto(app);
    quote_feed::start(app);
    quote_feed::syncStreams(app);
    history_requests::pumpHistory(app);
    std::fprintf(stderr, "%s\n", banner(app).c_str());
    return {};
}

base::Result<void> run(App& app, const Environment& environment) {
    if (const auto started = startUp(app, environment); !started) {
        tearDown(app);
        return started;
    }
    kesto_run();
    tearDown(app);
    return {};
}

int runProcess(App& app, const Environment& environment, std::FILE* errors) {
    const base::Result<void> result = run(app, environment);
    if (result) return 0;
    std::fprintf(errors, "error: %s\n", std::string{base::errorName(result.error())}.c_str());
    return 1;
}

namespace {

// The first tick brings a floating focused pane's window to the front.
void raiseFirstFloating(App& app) {
    const workspace::Pane* pane =
        app.settingsWindow.focused ? &app.panes.settingsPane : pane_actions::focusedPane(app);
    if (!pane || !pane->floating) return;
    if (pane->id == workspace::settingsPaneId) {
        kesto_popout_focus(ui::surface::settingsWindow);
    } else if (const popouts::PopoutRecord* record = popouts::recordOfPane(app, pane->id)) {
        kesto_popout_focus(record->surface);
    }
}

// Runtime states kept per pane for the tape, book, live-markets and congress panes: those of panes
// that left the workspace are released (monitor panels release theirs in their own step).
void releaseRemovedPanes(App& app) {
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!app.panes.workspaceLoaded || ws == nullptr) return;
    std::vector<ui::PaneId> present;
    present.reserve(ws->panes().size());
    for (const workspace::Pane& pane : ws->panes()) present.push_back(pane.id);
    const auto gone = [&](ui::PaneId pane) { return std::ranges::find(present, pane) == present.end(); };
    app.marketPanes.tapes.releaseMissing(present);
    std::erase_if(app.marketPanes.details, [&](const panes::DetailsFlag& flag) { return gone(flag.pane); });
    std::erase_if(app.liveMarkets.panes, [&](const auto& entry) { return gone(entry.first); });
    congress_ui::releaseRemoved(app);
}

// The active tab of every tab group, then every floating pane, may open its series' older bars.
void requestOlder(App& app) {
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!app.panes.workspaceLoaded || ws == nullptr) return;
    for (const workspace::Node& node : ws->tree().nodes())
        if (const auto* group = std::get_if<workspace::TabGroup>(&node);
            group && group->active < group->panes.size())
            history_requests::requestOlderFor(app, group->panes[group->active]);
    for (const workspace::Pane& pane : ws->panes())
        if (pane.floating) history_requests::requestOlderFor(app, pane.id);
}

} // namespace

void tick(App& app) {
    const bool wasReady = app.session.nativeReady;
    app.session.nativeReady = true;
    popouts::reconcilePopouts(app);
    if (!wasReady) raiseFirstFloating(app);
    if (app.storage.prefsDirty) {
        app.storage.prefsDirty = false;
        persistence::savePreferences(app);
    }
    followWallClock(app.disclosures, app.clock.unixSeconds());
    crypto::runtime::tick(app, app.clock.mediaSeconds());
    congress_view::tick(app);
    notifications::tickToasts(app);
    requestOlder(app);
    history_requests::pumpHistory(app);
    quote_feed::syncStreams(app);
    quote_feed::drainStreams(app);
    releaseRemovedPanes(app);
    monitor_panes::tick(app);
    kesto_redraw();
}

void shutdown(App& app) {
    crypto::runtime::shutdown(app);
    app.session.running = false;
    congress_view::shutdown(app);
    pane_actions::syncFocused(app);
    persistence::savePreferences(app);
}

void frameTiming(App& app, double drawMilliseconds, double intervalMilliseconds) {
    if (!app.session.running || !app.frameTiming.enabled) return;
    if (!std::isfinite(drawMilliseconds) || !std::isfinite(intervalMilliseconds) || drawMilliseconds < 0 ||
        intervalMilliseconds < 0)
        return;
    FrameTiming& timing = app.frameTiming;
    if (timing.reports != std::numeric_limits<std::uint64_t>::max()) ++timing.reports;
    timing.lastDraw = drawMilliseconds;
    timing.maxDraw = std::max(timing.maxDraw, drawMilliseconds);
    timing.averageDraw = newestWeight * drawMilliseconds + (1 - newestWeight) * timing.averageDraw;
    if (intervalMilliseconds > 0) {
        timing.averageInterval =
            timing.sample ? newestWeight * intervalMilliseconds + (1 - newestWeight) * timing.averageInterval
                          : intervalMilliseconds;
        timing.sample = true;
    }
}

} // namespace app::lifecycle
