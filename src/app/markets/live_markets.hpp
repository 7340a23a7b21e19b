// The live-markets pane: the heatmap, activity radar and funding kinds share one model. A pane
// works out the venue contracts it watches, turns the public stream's latest contexts, recorded
// histories and radar events into rows and events, can be paused on a frozen copy while the
// stream keeps recording, and points other panes at a radar event. It never opens a stream.
//
// What the model reads of the stream comes in a Source, so that it can be tested on a stream of
// its own. Times are Unix milliseconds.
#pragma once

#include "app/input/actions.hpp"
#include "base/result.hpp"
#include "market/activity.hpp"
#include "market/public_stream.hpp"
#include "market/securities.hpp"
#include "market/security_slots.hpp"
#include "ui/types.hpp"
#include "workspace/pane.hpp"

#include <boost/describe.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace app {
struct App;
}

namespace app::panes::live_markets {

using market::activity::Event;
using market::activity::EventKind;
using workspace::Pane;
using workspace::PaneId;

inline constexpr std::size_t maxContracts = 80;
inline constexpr std::size_t maxRows = 80;
inline constexpr std::size_t maxEvents = 512;
inline constexpr std::size_t maxEventsPerKind = 128;
inline constexpr std::size_t maxSamples = 90;
inline constexpr std::size_t maxTargets = 80;
inline constexpr std::uint64_t eventAgeMs = 900000;
// A context or quote older than this is not fresh.
inline constexpr std::uint64_t freshMs = 15001;
inline constexpr double maxThreshold = 1e15;
inline constexpr double maxSpreadBps = 10000;
inline constexpr double maxDepthDropPercent = 100;

enum class Metric : std::uint8_t { change, volume, open_interest, funding };
BOOST_DESCRIBE_ENUM(Metric, change, volume, open_interest, funding)
enum class Window : std::uint8_t { m1, m5, h24 };
BOOST_DESCRIBE_ENUM(Window, m1, m5, h24)
enum class EventFilter : std::uint8_t { all, large_trade, volume_burst, wide_spread, depth_drop };
BOOST_DESCRIBE_ENUM(EventFilter, all, large_trade, volume_burst, wide_spread, depth_drop)

// Saved with the pane under "live_markets", members in this order.
struct Settings {
    Metric metric = Metric::change;
    Window window = Window::h24;
    bool paused = false;
    EventFilter event_filter = EventFilter::all;
    double large_trade_usd = 100000;
    double volume_burst_usd = 1000000;
    double spread_bps = 10;
    double depth_drop_percent = 50;

    // Each threshold finite, above 0 and at most 1e15; spreads at most 10000 bps, drops at most 100 %.
    bool valid() const;
    friend bool operator==(const Settings&, const Settings&) = default;
};
BOOST_DESCRIBE_STRUCT(Settings, (),
                      (metric, window, paused, event_filter, large_trade_usd, volume_burst_usd, spread_bps,
                       depth_drop_percent))

// The pane's settings, the defaults for a missing or unreadable record.
Settings settingsOf(const Pane& pane);
void storeSettings(Pane& pane, const Settings& settings);

struct Sample {
    market::activity::Sample sample;
    bool gapBeforeSample = false;
};

// One contract's row.
struct Row {
    std::uint64_t security = 0;
    std::string contract;
    bool live = false;
    std::optional<double> mark;
    std::optional<double> oracle;
    std::optional<double> previousDay;
    std::optional<double> dayVolume;
    std::optional<double> openInterest;
    std::optional<double> funding;
    std::uint64_t contextReceivedMs = 0;
    std::uint64_t markTimestampMs = 0;
    std::optional<double> change1m;
    std::optional<double> change5m;
    std::optional<double> change24h;
    std::vector<Sample> samples;
    std::uint64_t retainedSamples = 0;
    std::uint64_t droppedSamples = 0;
    std::uint64_t gapCount = 0;
    std::optional<std::uint64_t> fromMs;
    std::optional<std::uint64_t> toMs;
    bool fresh = false;

    std::optional<double> change(Window window) const;
};

// The row's value of the pane's metric; funding in percent.
std::optional<double> metricValue(const Row& row, const Settings& settings);

struct EventRow {
    std::uint64_t security = 0;
    std::string contract;
    bool live = false;
    Event event;
};

// A row or cell drawn in the last frame: a radar row holds its event.
struct Target {
    std::uint64_t security = 0;
    std::string contract;
    bool live = false;
    std::optional<Event> event;
};

struct Criteria {
    std::array<double, 4> thresholds{};
    EventFilter filter = EventFilter::all;
    bool apply = false;
};
Criteria criteriaOf(const Settings& settings, bool apply);

// The runtime state of one pane, never saved.
struct State {
    std::uint64_t generation = 0;
    std::uint64_t captureTime = 0;
    std::vector<Row> capturedRows;
    std::vector<EventRow> capturedEvents;
    std::vector<Target> targets;
    bool live = false;
    bool captured = false;
    bool limitsShown = false;
};

struct States {
    std::unordered_map<PaneId, std::unique_ptr<State>> panes;
};

// What the model reads of the application.
struct Source {
    // Null while the public stream is not part of the program.
    const market::public_stream::Controller* stream = nullptr;
    const market::securities::Registry* registry = nullptr;
    const market::security_slots::Slots* slots = nullptr;
    std::span<const std::size_t> watch;
    bool offline = false;
    bool liveNetwork = true;
    std::uint64_t generation = 0;
    std::uint64_t nowMs = 0;

    // The stream runs on the market-data network.
    bool streaming() const;
    // ...and its main stream is connected while the application is online.
    bool connected() const;
};
Source sourceOf(const App& app);

bool isLiveMarketsPane(const Pane& pane);
bool matchesQuery(const market::securities::Registry& registry, std::size_t index, std::string_view query);
// Registers the pane's own symbol when the registry does not know it yet, and grows the security
// slots to cover it; a failure to grow them goes to the status notice. Runs before the pane's
// contracts are worked out: on the tick, at the start of drawing and before a capture.
void registerSymbol(App& app, const Pane& pane);
// The registry indices the pane shows, at most 80, without duplicates. The pane's symbol counts
// once it is registered and has its slot.
std::vector<std::size_t> collectInterest(const Source& source, const Pane& pane);
std::vector<Row> captureRows(const Source& source, const Pane& pane);

// What the visible live-markets panes want streamed, for the tick's MarketInterest: a radar's
// contracts for trades and depth, a heatmap's or funding pane's for asset contexts; each at most
// 80, without duplicates.
struct Interest {
    std::vector<std::size_t> contexts;
    std::vector<std::size_t> flows;
};
Interest marketInterest(App& app);
std::vector<EventRow> captureEvents(const Source& source, const Pane& pane, const Criteria& criteria);

// The pane's state, reset when the network or the workspace changed since.
State& stateOf(States& states, const Source& source, PaneId pane);
// The pane's state as it stands, without creating or resetting it: none when there is none, or
// when it was kept for another network or an earlier workspace.
const State* currentState(const States& states, const Source& source, PaneId pane);
// Takes the paused copy; `OutOfMemory` leaves the state as it was.
base::Result<void> capture(State& state, const Source& source, const Pane& pane);
// A pause that cannot take its copy fails and leaves the pane live.
base::Result<void> setPaused(States& states, const Source& source, Pane& pane, bool paused);
// What the pane shows now: live, or the paused copy filtered again.
std::vector<Row> rowsFor(States& states, const Source& source, const Pane& pane);
std::vector<EventRow> eventsFor(States& states, const Source& source, const Pane& pane);

struct FieldResult {
    base::Error error = base::Error::none;
    bool handled = false;
};
// One settings key from text: "live.query", "live.paused", "live.metric", "live.window",
// "radar.filter" and the four "radar.*" thresholds.
FieldResult field(States& states, const Source& source, Pane& pane, std::string_view key,
                  std::string_view value);

// The pane's ActionIds 15000..15199 for the bound pane; none for ids it does not handle.
std::optional<base::Result<void>> action(App& app, ui::ActionId local);
// A text field of the pane, through its setting key.
std::optional<base::Result<void>> input(App& app, ui::ActionId local, std::string_view text);
// The setting key of a text field.
std::optional<std::string_view> inputField(ui::ActionId local);

// Points the link group's panes, or a trade tape, at the event's window.
base::Result<void> inspectRadarEvent(App& app, const Pane& pane, const Target& target);

// Paints the body of a heatmap, radar or funding pane and declares its controls.
void draw(App& app, const Pane& requested, double width, double height);

} // namespace app::panes::live_markets
