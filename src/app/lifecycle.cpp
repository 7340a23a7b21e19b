#include "app/lifecycle.hpp"

#include "app/app.hpp"
#include "app/data_directory.hpp"
#include "app/persistence.hpp"
#include "market/registry_file.hpp"
#include "platform/kesto.h"

#include <cmath>
#include <cstdio>
#include <limits>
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
        app.globals.frame_timing = true;
        app.frameTiming = {};
        kesto_set_frame_timing(1);
    }
    const std::int64_t now = app.clock.unixSeconds();
    DisclosureSchedule& schedule = app.disclosures;
    schedule = {.interval_seconds = environment.refreshSeconds, .last_tick = now};
    if (schedule.interval_seconds != 0 &&
        now <= std::numeric_limits<std::int64_t>::max() - firstRefreshDelaySeconds)
        schedule.next_attempt = now + firstRefreshDelaySeconds;
    app.globals.offline = environment.offline;
}

base::Result<void> openDataDirectory(App& app) {
    data_directory::Opened opened =
        TRY(data_directory::prepare(kesto_data_path(market::registry_file::fileName.data())));
    app.globals.data_directory = {std::move(opened.fd), std::move(opened.path)};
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

base::Result<void> loadRegistry(App& app) {
    const int directory = app.globals.data_directory.fd.get();
    const std::optional<std::string> file =
        TRY(data_directory::readWhole(directory, market::registry_file::fileName.data()));
    if (file) {
        app.registry = TRY(market::securities::Registry::restore(*file));
        app.globals.registry_text = *file;
        return {};
    }
    const std::string legacy = TRY(legacyRegistryText());
    if (!legacy.empty()) app.registry = TRY(market::securities::Registry::restore(legacy));
    return market::registry_file::save(directory, app.registry, app.globals.registry_text);
}

// Watchlist entries need a venue contract to show live prices.
base::Result<void> dropUntradable(App& app) {
    std::vector<std::uint64_t> untradable;
    for (const std::uint64_t index : app.watchlist.items()) {
        const market::securities::Symbol* record = app.registry.at(index);
        if (!record || !record->contract) untradable.push_back(index);
    }
    TRY(app.watchlist.removeBatch(untradable, app.registry.count()));
    return {};
}

void seedUserSettings(App& app) {
    app.prefs = {};
    app.prefs.appearance.mode = app.ui.palette.dark ? settings::ThemeMode::dark : settings::ThemeMode::light;
    app.prefs.appearance.sidebar_side =
        app.globals.sidebar_right ? settings::SidebarSide::right : settings::SidebarSide::left;
}

void show(App& app, const base::Result<void>& result) {
    if (!result) app.globals.status.show(result.error());
}

// The wall clock went back: the next run keeps its distance from now.
void followWallClock(DisclosureSchedule& schedule, std::int64_t now) {
    if (now < schedule.last_tick && schedule.next_attempt)
        schedule.next_attempt = now + std::max<std::int64_t>(0, *schedule.next_attempt - schedule.last_tick);
    schedule.last_tick = now;
}

void tearDown(App& app) {
    app.watchlist = {};
    app.registry = {};
    app.globals.data_directory = {};
}

} // namespace

std::string banner(const App& app) {
    std::string line = "qiv · Dral 0.17 · native Qt kesto · ";
    line += app.globals.offline ? "offline sample data"
                                : "crypto-native testnet · Hyperliquid streaming prices and candles";
    return line;
}

base::Result<void> startUp(App& app, const Environment& environment) {
    app.globals.running = true;
    readEnvironment(app, environment);
    TRY(openDataDirectory(app));
    TRY(loadRegistry(app));
    TRY(app.watchlist.appendBatch(market::watchlist::defaultItems, app.registry.count()));
    TRY(app.securitySlots.ensure(app.registry.count()));
    app.ui.palette = kesto_get_theme() != 0 ? ui::theme::darkPalette : ui::theme::lightPalette;
    persistence::readViewState(app);
    seedUserSettings(app);
    persistence::readUserSettings(app);
    TRY(dropUntradable(app));
    show(app, persistence::applyUserPreferences(app));
    app.globals.started = true;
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

void tick(App& app) {
    app.globals.native_ready = true;
    if (app.globals.prefs_dirty) {
        app.globals.prefs_dirty = false;
        persistence::savePreferences(app);
    }
    followWallClock(app.disclosures, app.clock.unixSeconds());
    kesto_redraw();
}

void shutdown(App& app) {
    app.globals.running = false;
    persistence::savePreferences(app);
}

void frameTiming(App& app, double drawMilliseconds, double intervalMilliseconds) {
    if (!app.globals.running || !app.globals.frame_timing) return;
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
