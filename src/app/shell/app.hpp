// The one application: every piece of core state hangs off app::App, one struct per feature.
// Only the exported entry points reach it through a global (exports.cpp); everything else is
// handed the App it works on.
#pragma once

#include "app/agent/menu_replies.hpp"
#include "app/agent/rpc.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/charts/flow_cursor.hpp"
#include "app/charts/history_requests.hpp"
#include "app/commands/commands.hpp"
#include "app/crypto/panes/panes_draw.hpp"
#include "app/disclosures/store.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/input/actions.hpp"
#include "app/markets/live_markets.hpp"
#include "app/markets/market_panes.hpp"
#include "app/markets/monitor_panes.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/environment.hpp"
#include "app/shell/notifications.hpp"
#include "app/shell/persistence.hpp"
#include "app/window/palette_session.hpp"
#include "app/window/popouts.hpp"
#include "app/window/preferences_window.hpp"
#include "app/window/sidebar_nav.hpp"
#include "market/securities.hpp"
#include "market/security_slots.hpp"
#include "market/watchlist.hpp"
#include "settings/preferences.hpp"
#include "ui/context.hpp"
#include "ui/toasts.hpp"
#include "workspace/sidebar_draw.hpp"

#include "base/clock_units.hpp"
#include "base/files.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

inline constexpr std::size_t maxStatusBytes = 256;
// What a pane of live data says in offline mode, which opens no connection.
inline constexpr std::string_view offlineNoLiveData = "Offline \u00B7 no live data";

// The one-line notice at the right of the status strip: failures, with the is-error flag, and
// short informational sentences. Agents read a failure by its error name; the strip shows its
// readable message.
struct StatusNotice {
    std::string text;
    // What the strip shows: the text, or for a failure shown by its error, the error's message.
    std::string shown;
    bool isError = false;

    // Cut to maxStatusBytes at a character boundary.
    void set(std::string_view message, bool error);
    void show(base::Error error);
    void clear() { set({}, false); }
};

// The open owner-only data directory; its files are opened relative to the descriptor.
struct DataDirectory {
    base::files::Fd fd;
    // The directory's path, for the copies of rejected files.
    std::string path;
    bool open() const { return static_cast<bool>(fd); }
};

// The automatic disclosure refresh. Times are Unix seconds.
struct DisclosureSchedule {
    std::int64_t interval_seconds = defaultRefreshSeconds;
    std::optional<std::int64_t> last_attempt;
    std::optional<std::int64_t> next_attempt;
    std::int64_t last_tick = 0;
    // A scheduled run has been asked for and has not started yet.
    bool awaiting_start = false;
};

// The frame clock's reports of timed redraw passes, in milliseconds.
struct FrameTiming {
    // The figures are kept and shown (TR_FPS, or the view menu's Frame Timing).
    bool enabled = false;
    std::uint64_t reports = 0;
    double lastDraw = 0;
    double maxDraw = 0;
    // Exponential averages, the newest report weighing 0.1.
    double averageDraw = 0;
    double averageInterval = 0;
    // An interval has been received: the status strip shows figures only then.
    bool sample = false;

    // The rate the average interval gives; an interval below the floor counts as the floor.
    double framesPerSecond() const {
        constexpr double shortestIntervalMs = 0.1;
        return base::clock_units::msPerSecond / std::max(averageInterval, shortestIntervalMs);
    }
};

// Where this run of the core is in its life, and how it was started.
struct Session {
    // From the first step of start-up until shutdown.
    bool running = false;
    // Start-up has finished: the workspace is loaded and the focused pane bound.
    bool started = false;
    // The native layer has ticked once, so windows can be opened, moved and closed.
    bool nativeReady = false;
    // Sample data only: no connection is opened.
    bool offline = false;
    // Start-up found no crypto state: a first run, which shows where balances will be.
    bool cryptoStateAbsent = false;
};

// The data directory and what is known to be in it.
struct Storage {
    DataDirectory directory;
    // The registry file text known to be on disk.
    std::string registryText;
    // The preferences changed where saving at once is not wanted (a window moving or closing);
    // the next tick saves them.
    bool prefsDirty = false;
};

// Range presets by index: "1D", "5D", "1M", "3M", "6M", "YTD", "1Y", "5Y", "ALL".
inline constexpr std::uint8_t rangePresetCount = 9;
inline constexpr std::uint8_t defaultRange = 3;

enum class DataNetwork : std::uint8_t { live, testnet };

// What the main window shows, persisted as the view state.
struct ViewState {
    DataNetwork marketDataNetwork = DataNetwork::live;
    bool liveNetwork() const { return marketDataNetwork == DataNetwork::live; }
    bool watchlistVisible = true;
    settings::Timeframe interval = settings::Timeframe::d1;
    bool sidebarVisible = true;
    bool sidebarRight = false;
    std::uint8_t range = defaultRange;
    // The selected security, a registry index.
    std::size_t selected = 0;
};

// The main window's content size in points, as last given to the layout.
struct WindowSize {
    double width = 1440;
    double height = 940;
};

// The venue network orders go to; the header's environment pill shows it.
enum class TradingNetwork : std::uint8_t { testnet, live };

// What the header shows of features that keep their own state; they set these as they run.
struct Indicators {
    // The public market streams are running, and their main stream is open.
    bool publicStreamActive = false;
    bool mainStreamOpen = false;
    TradingNetwork tradingNetwork = TradingNetwork::testnet;
    std::uint64_t unreadAlerts = 0;
    bool disclosureRefreshRunning = false;
};

struct App {
    Clock clock;
    Session session;
    Storage storage;
    StatusNotice status;
    ViewState view;
    WindowSize window;
    settings::Prefs prefs;
    ui::Context ui;
    market::securities::Registry registry;
    market::watchlist::List watchlist;
    market::security_slots::Slots securitySlots;
    DisclosureSchedule disclosures;
    FrameTiming frameTiming;
    sidebar_nav::State sidebarNav;
    Indicators indicators;
    // Rises each time the workspace is replaced; deferred native events compare it.
    workspace::Generation workspaceGeneration;
    pane_actions::State panes;
    layout_actions::State layouts;
    persistence::WorkspaceCopies workspaceCopies;
    popouts::State popouts;
    workspace_draw::DockMotion dockMotion;
    workspace::sidebar_ui::State sidebar;
    commands::State commands;
    actions::State actions;
    rpc::Replies rpc;
    rpc::MenuReplies agentMenus;
    history_requests::State history;
    chart_pane::Charts charts;
    palette_session::State palette;
    preferences_window::State settingsWindow;
    quote_feed::State feed;
    panes::State marketPanes;
    monitor_panes::Monitors monitors;
    panes::live_markets::States liveMarkets;
    panes::flow_cursor::Table flowCursor;
    congress_view::State congress;
    crypto::crypto::Controller crypto;
    crypto::crypto_ui::State cryptoUi;
    notifications::State notifications;
    ui::toasts::Queue toasts;
};

} // namespace app
