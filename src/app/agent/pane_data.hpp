// Where the bound pane's data comes from and how current it is, for agents and for pane tooltips:
// one record per panel kind, and the one-line summary made from it. Neither ever fails; state that
// is missing gives the "unavailable" descriptions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {
struct App;
}
namespace app::chart_pane {
struct PaneChart;
}
namespace history::history_store {
struct Entry;
}

namespace app::rpc {

enum class FetchError : std::uint8_t { network, http, parse, invalid_data, cache };
inline constexpr std::array<std::string_view, 5> fetchErrorNames = {"network", "http", "parse",
                                                                    "invalid_data", "cache"};

struct PaneDataInfo {
    // The data source's short name.
    std::string source;
    // A sentence about the source, or why there is no data; may be empty.
    std::string detail;
    std::optional<std::string> errorText;
    bool loading = false;
    bool fetchFailed = false;
    // The data shown is generated sample data.
    bool simulated = false;
    bool fresh = false;
    // There is data to describe; without it the summary is the detail alone.
    bool ready = false;
    std::optional<FetchError> fetchError;
};

// The chart of the bound pane and the history entry of the series it shows; null without them.
const chart_pane::PaneChart* boundChart(const App& app);
const history::history_store::Entry* boundSeries(const App& app);

// The description of the bound pane's panel.
PaneDataInfo panelDataInfo(const App& app);

// The summary is built as in a buffer of this many bytes, its terminating NUL included.
inline constexpr std::size_t summaryCapacity = 1024;
inline constexpr std::string_view summaryUnavailable = "Pane data status unavailable.";
// "Source: <source>. <detail>" and the simulated, loading and failure sentences; the detail alone
// when not ready; summaryUnavailable when the text would not fit.
std::string paneContentSummary(const PaneDataInfo& info);

} // namespace app::rpc
