// The runtime state of a market panel: a pane showing news headlines or the US Treasury yield
// curve. It holds what was fetched, what is selected and scrolled, and a small request machine
// that fetches the sources on a schedule (news every 300 s, curves every 900 s), gives a request
// up after 20 s and always keeps the previous data on failure.
//
// Pure state: times are Unix seconds passed in, the request is handed to the caller to send, and
// the painter's scroll limit is a callable.
#pragma once

#include "base/result.hpp"
#include "boundary/action_offsets.hpp"
#include "market/market_content.hpp"
#include "market/market_prefs.hpp"
#include "market/request_token.hpp"
#include "market/securities.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace market::market_panels {

using base::Error;
using base::Result;
using market_content::CurveRow;
using market_content::NewsFeed;

inline constexpr std::int64_t newsInterval = 300;
inline constexpr std::int64_t curveInterval = 900;
// A request still unanswered this many seconds after it was sent has failed.
inline constexpr std::int64_t requestTimeout = 21;
inline constexpr std::int64_t minClock = 86400;
inline constexpr std::int64_t maxClock = 253402300739;
inline constexpr std::int64_t monthSeconds = 2592000;
inline constexpr std::int64_t yearSeconds = 31536000;
inline constexpr std::size_t maxFilterBytes = 191;
inline constexpr std::size_t maxStatusBytes = 256;
inline constexpr std::size_t maxVisibleRows = 80;
inline constexpr std::size_t defaultTenor = 8; // 10Y

// A short text naming the official Treasury source, shown with its curves.
inline constexpr std::string_view treasuryLabel = "US Treasury";
inline constexpr std::string_view fredLabel = "FRED";
inline constexpr std::string_view sampleLabel = "Sample";

namespace status {
inline constexpr std::string_view timedOut = "Source request timed out; retaining previous data.";
inline constexpr std::string_view newsUnavailable = "News source unavailable; retaining prior headlines.";
inline constexpr std::string_view newsTooLarge = "News response too large; retaining prior headlines.";
inline constexpr std::string_view newsUnreadable = "Cannot read news source; retaining prior headlines.";
inline constexpr std::string_view newsNoMemory =
    "Cannot load headlines into memory; retaining prior headlines.";
inline constexpr std::string_view curvesUnavailable = " and FRED unavailable; previous yield curve retained.";
inline constexpr std::string_view partialCurve =
    "Latest observation has a partial curve; missing tenors are left blank.";
} // namespace status

enum class MonitorStage : std::uint8_t { none, news, treasuryPrevious, treasuryCurrent, fred };

// A request the caller sends with its transport.
struct MonitorRequest {
    std::string url;
    std::uint64_t token = 0;
    MonitorStage stage = MonitorStage::none;
};

class State;
// The body's largest scroll offset at a size, as the painter measures it.
using ScrollLimit = std::function<std::uint64_t(const State& state, double width, double height)>;

// What the agent is told of a panel.
struct MonitorSnapshot {
    bool curveView = false;
    std::string key;
    std::string source;
    std::optional<bool> sample; // curves only
    bool loading = false;
    bool failed = false;
    std::optional<std::string> status;
    std::int64_t updatedAt = 0;
    std::uint64_t scrollOffset = 0;
    std::uint64_t maxScroll = 0;
    std::uint64_t pageIndex = 0;
    std::uint64_t pageSize = 0;
    std::string filter;
    bool cryptoSource = false;
    bool global = false;
    const NewsFeed* headlines = nullptr; // valid until the state next changes
    std::span<const std::uint64_t> filteredRows;
    CurveRow current;
    std::optional<CurveRow> monthAgo;
    std::optional<CurveRow> yearAgo;
    bool curvePresent = false;
    std::uint64_t selectedTenor = defaultTenor;
    bool showMonthAgo = true;
    bool showYearAgo = true;
};

class State {
public:
    // ---- Identity and mode
    bool opened = false; // the state was opened for a pane
    bool curveView = false;
    std::uint64_t security = 0;
    bool offline = false; // such a state never fetches
    bool sample = true;   // the curves shown are the built-in sample

    // ---- News
    std::optional<NewsFeed> feed;            // present: the list is ready
    std::vector<std::uint64_t> filteredRows; // feed indices passing the filter, in feed order
    std::string filter;
    bool global = false;       // top market news, not the security's
    bool cryptoSource = false; // the crypto feed is the source
    std::uint64_t pageSize = 12;
    std::uint64_t pageIndex = 0;
    std::array<std::uint64_t, maxVisibleRows> visibleRows{}; // feed index of each row drawn last frame
    std::size_t visibleCount = 0;
    std::optional<std::uint64_t> openRequest; // feed index whose link is to be opened
    std::optional<std::uint64_t> copyRequest;
    std::optional<int> promptRequest;         // a control whose text is to be prompted for
    std::optional<std::uint64_t> pendingPage; // applied once headlines arrive
    std::optional<std::uint64_t> pendingScroll;

    // ---- Yield curve
    CurveRow currentCurve;
    std::optional<CurveRow> monthAgoCurve;
    std::optional<CurveRow> yearAgoCurve;
    bool curveData = false;
    std::string curveSource{sampleLabel};
    std::vector<CurveRow> curveHistory; // every merged daily curve of the last fetch, oldest first
    std::vector<CurveRow> pendingRows;  // collected by the current fetch
    bool showMonthAgo = true;
    bool showYearAgo = true;
    std::uint64_t selectedTenor = defaultTenor;
    std::uint16_t treasuryYear = 0;
    std::uint64_t tenorCursor = 0; // FRED tenor being fetched

    // ---- Requests and status
    std::int64_t panelClock = 0;
    std::int64_t nextRefresh = 0;
    std::int64_t updatedAt = 0; // 0 = never
    MonitorStage pendingStage = MonitorStage::none;
    MonitorStage inFlightStage = MonitorStage::none;
    bool inFlight = false;
    std::int64_t sentAt = 0;
    std::uint64_t token = 0;
    std::uint64_t requestCount = 0;
    bool failed = false; // the status text tells of a failure or a partial curve
    std::string statusText;
    std::string url;
    std::uint64_t scrollOffset = 0; // points
    double bodyWidth = 0;
    double bodyHeight = 0;

    // `InvalidSelection` for a security beyond the registry or a clock out of range. Reopening
    // with the same view, security and offline flag changes nothing.
    Result<void> open(const securities::Registry& registry, bool curve, std::uint64_t index, bool offlineMode,
                      std::int64_t now);
    // Takes the pane's saved settings; a changed source refetches, a changed filter only rebuilds.
    Result<void> restore(const market_prefs::Market& prefs, std::int64_t now);
    // Makes a fetch due now (unless offline) and the next one after the view's interval.
    Result<void> refresh(std::int64_t now);
    void fail(std::string_view text);
    // Installs the fetched rows as curves. `NoBars` without rows (the state is otherwise unchanged).
    Result<void> finishCurves(std::string_view label, std::int64_t now, const ScrollLimit& limit);
    void rebuildNews();
    Result<void> chooseNewsSource(bool crypto, std::int64_t now);

    // The once-a-second step: the clock, the request time-out and a due refresh.
    void tick(std::int64_t now);
    // The request to send now, marked as in flight; none when nothing is due. `InvalidSelection`,
    // `TokenExhausted` and the URL builders' errors.
    Result<std::optional<MonitorRequest>> nextRequest(const securities::Registry& registry,
                                                      request_token::Counter& tokens, std::int64_t now);

    // The body's controls; false for ids this view does not take.
    bool action(int id, std::int64_t now);
    // The filter field (710 of a news view); `InvalidNewsFilter`.
    Result<bool> field(int control, std::string_view text);
    // Context-menu choices: the news source (718) and a headline's open or copy (760 + k).
    Result<bool> contextAction(int control, int choice);
    // Wheel scrolling by `delta` points within the painter's limit.
    void scroll(double delta, std::uint64_t maxScroll);

    MonitorSnapshot snapshot(const securities::Registry& registry, const ScrollLimit& limit) const;

private:
    std::int64_t interval() const { return curveView ? curveInterval : newsInterval; }
    void forgetHeadlines();
    void clearPaging();
    void setStatus(std::string_view text);
    void installSample(std::int64_t now);
};

// The registry record of a panel's security, or null.
inline const securities::Symbol* symbol(const securities::Registry& registry, std::uint64_t index) {
    return registry.at(index);
}

} // namespace market::market_panels
