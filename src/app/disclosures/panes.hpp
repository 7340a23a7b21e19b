// The live state of the congress panes: each pane's view, filter, position and row caches, kept
// per pane so that panes side by side read the store only when it or their filter changed; the
// pane record's "congress" object is written from it and read into it as panes are bound.
#pragma once

#include "congress/congress.hpp"
#include "congress/congress_prefs.hpp"
#include "congress/profile.hpp"
#include "workspace/pane.hpp"

#include "base/result.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {
struct App;
}

namespace app::congress_ui {

using congress::congress_prefs::CongressView;
using congress::congress_prefs::ScrollRegion;

inline constexpr double rowHeight = 16; // points
inline constexpr std::int64_t maxRowsPerPage = 50;
inline constexpr std::size_t maxWindowRows = 100;
inline constexpr std::size_t maxDrawnRows = 100;
inline constexpr std::size_t maxMessageBytes = 256;
inline constexpr std::int64_t directoryLimit = 100'000;
inline constexpr std::size_t profileTickersShown = 12;

// Navigation left behind by a row action, carried out by drain (congress_actions).
struct Requests {
    struct Profile {
        std::optional<workspace::PaneId> source;
        std::int64_t id = 0;
        std::string name; // at most 191 bytes
    };
    struct TickerPane {
        std::optional<workspace::PaneId> source;
        std::string ticker; // 1 to 31 bytes
    };
    // At most one of the two is pending.
    std::optional<Profile> profile;
    std::optional<TickerPane> tickerPane;
    std::optional<std::string> watchCommand; // "WL ADD " + ticker + " US Equity"
    std::optional<std::string> chartTicker;  // at most 32 bytes
};

struct Live {
    CongressView view = CongressView::feed;
    congress::TradeFilter filter;
    bool unseenOnly = false;
    std::optional<std::int64_t> profileId;
    std::string profileName;

    // Position, in points; the painter keeps it laid out.
    std::uint64_t page = 0;
    double horizontalOffset = 0;
    double verticalOffset = 0;
    ScrollRegion region = ScrollRegion::legacy;
    double headerHeight = 0;
    std::optional<std::uint64_t> pendingPage;

    // Row caches.
    congress::Rows<congress::TradeRow> trades;
    congress::Rows<congress::PoliticianSummary> politicians;
    std::vector<std::size_t> directory; // positions into `politicians` that pass the filter
    congress::Rows<congress::Alert> alerts;
    std::int64_t windowStart = 0;
    std::int64_t rowsPerPage = 12;
    std::int64_t total = 0;
    std::int64_t unread = 0;
    std::int64_t windowSize = 0;
    bool reloadNeeded = true;
    bool moreBelow = false;
    congress::TradeSummary tickerSummary;
    congress::Stats stats;
    std::optional<std::string> newestFiled;
    // The store the caches were read from.
    std::uint64_t storeRevision = 0;
    std::uint64_t generation = 0;

    std::optional<congress::profile::Model> profile;
    bool profileTracked = false;

    std::string failure; // at most 256 bytes
    std::string notice;  // at most 256 bytes

    // Row ids of the last frame, in screen order, and the view they were drawn in.
    std::vector<std::int64_t> drawnIds;
    CongressView drawnView = CongressView::feed;

    // Layout written by the painter.
    double paneWidth = 900;
    double contentWidth = 1100;
    double rowsTop = 0;
    double bodyHeight = 0;
    double maxVertical = 0;
    bool maxValid = false;

    // The record this state was last restored from or written to.
    std::optional<congress::congress_prefs::Congress> record;
};

// Where the profile's prices come from; start-up hands over the market history's two functions.
struct PriceHistoryProvider {
    congress::profile::PriceHistory (*lookup)(App&, std::string_view ticker) = nullptr;
    void (*refresh)(App&, std::string_view ticker) = nullptr;
};

struct State {
    std::map<workspace::PaneId, Live> panes;
    // The state of the pane bound now; a scratch state outside any congress pane.
    std::optional<workspace::PaneId> bound;
    Live scratch;
    Requests requests;
    PriceHistoryProvider priceHistory;
    // Row-cache rebuilds, which read the store; for the frame-cost measurements.
    std::uint64_t reads = 0;
};

bool isCongressKind(workspace::PaneKind kind);

// The view a pane of its own kind opens on: profile, directory or alerts; none for the feed kinds.
std::optional<CongressView> viewOfKind(workspace::PaneKind kind);

// The live state of the bound congress pane (or the scratch state).
Live& live(App& app);
const Live& live(const App& app);

// Pane binding: write the live state back into the pane's record, and take a pane's record.
void syncPane(App& app, workspace::Pane& pane);
void bindPane(App& app, const workspace::Pane& pane);
// Drops the live states of panes that are no longer in the current workspace.
void releaseRemoved(App& app);

congress::congress_prefs::Congress captureView(const Live& state);
void restore(Live& state, const congress::congress_prefs::Congress& record);

// "congress.query" and "congress.ticker": `InvalidInput`, `UnknownField`.
base::Result<void> setField(App& app, std::string_view name, std::string_view text);
// The agent's field route: the same, followed by a reload.
base::Result<void> setFieldRoute(App& app, std::string_view name, std::string_view text);

// The position after a filter or view change: top of the list, laid out afresh.
void resetPosition(Live& state);
void openFeed(App& app);

// Rebuilds the caches when marked for reload or when the store changed.
base::Result<void> reload(App& app);
base::Result<void> loadWindow(App& app, std::int64_t start);
void clearRows(Live& state);
void refresh(App& app);
void deinit(App& app);

base::Result<congress::Rows<congress::PoliticianSummary>> selectedPolitician(App& app, std::string_view name);
base::Result<congress::profile::Model*> ensureProfile(App& app);
// Brings the profile's statistics up to date with the held price history; a failure becomes the
// failure message.
void updateProfileStatistics(App& app, congress::profile::Model& model);
// In the profile view, asks anew for the price history of the profile's first 40 tickers.
void refreshProfileHistory(App& app);

// A scrollbar drag or a wheel: points along the axis, clamped to the laid-out content.
void scrollTo(App& app, bool vertical, double value);
void scrollBy(App& app, double dx, double dy);

// The failure message an error gives: the store's wording, else the error's name.
void setFailure(Live& state, base::Error error);
// What the pane shows as its failure: its own, else why the store could not be opened or is empty.
std::string_view shownFailure(const App& app, const Live& state);

// The trade-window row at a drawn position, when it is still the row that was drawn there.
std::optional<congress::TradeRow> tradeAt(const Live& state, std::size_t position);
// Whether a drawn position still shows the row with this id in the current view.
bool drawnRowMatches(const Live& state, std::size_t position, std::int64_t id);

} // namespace app::congress_ui
