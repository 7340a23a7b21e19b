#include "app/markets/live_markets.hpp"

#include "app/charts/flow_cursor.hpp"
#include "app/commands/commands.hpp"
#include "app/commands/security_lookup.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/actions.hpp"
#include "app/shell/app.hpp"
#include "app/shell/persistence.hpp"
#include "base/ascii.hpp"
#include "base/clock_units.hpp"
#include "base/utf8.hpp"
#include "command/command.hpp"
#include "json/record.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace app::panes::live_markets {
namespace {

using action_range::LiveMarkets;
using base::Error;
using workspace::PaneKind;

constexpr std::array<std::string_view, 3> defaultContracts = {"BTCUSD", "ETHUSD", "SOLUSD"};
constexpr std::uint64_t m1Ms = 60000;
constexpr std::uint64_t m5Ms = 300000;
constexpr std::uint64_t quoteAheadMs = 5000;
constexpr std::uint64_t quoteStaleMs = 16000;
constexpr std::uint64_t burstWindowMs = 10000;

constexpr std::array<std::string_view, 5> fieldKeys = {"live.query", "radar.large_trade_usd",
                                                       "radar.volume_burst_usd", "radar.spread_bps",
                                                       "radar.depth_drop_percent"};

bool finitePositive(double value) { return std::isfinite(value) && value > 0; }

std::optional<std::string_view> contractOf(const market::securities::Symbol& record) {
    if (!record.contract) return std::nullopt;
    const std::string_view contract = *record.contract;
    if (contract.empty() || contract.size() >= 96 || !base::utf8::valid(contract) ||
        contract.find('\0') != std::string_view::npos)
        return std::nullopt;
    return contract;
}

bool inGap(const market::orderflow::Gaps& gaps, std::uint64_t from, std::uint64_t to) {
    return std::ranges::any_of(gaps, [&](const market::orderflow::Gap& gap) {
        const std::uint64_t end = gap.end == 0 ? UINT64_MAX : gap.end - 1;
        return gap.start < to && end >= from;
    });
}

template <typename Enum>
std::optional<Enum> tagged(std::string_view text) {
    std::optional<Enum> found;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<Enum>>([&](auto e) {
        if (text == e.name) found = e.value;
    });
    return found;
}

// The tag of the option a press of a choice's buttons picks, the choice's first button being
// `first` and its options those of `Enum` in order; none for a press outside the choice.
template <typename Enum, LiveMarkets first>
std::optional<std::string_view> chosenTag(ui::ActionId local) {
    const ui::ActionId option = local - action_range::id(first);
    std::optional<std::string_view> found;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<Enum>>([&](auto e) {
        if (option == static_cast<ui::ActionId>(e.value)) found = e.name;
    });
    return found;
}

std::optional<double> number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

double threshold(const Settings& settings, EventKind kind) {
    switch (kind) {
    case EventKind::large_trade:
        return settings.large_trade_usd;
    case EventKind::volume_burst:
        return settings.volume_burst_usd;
    case EventKind::wide_spread:
        return settings.spread_bps;
    case EventKind::depth_drop:
        return settings.depth_drop_percent;
    }
    return 0;
}

bool filterAdmits(EventFilter filter, EventKind kind) {
    return filter == EventFilter::all || static_cast<int>(filter) == static_cast<int>(kind) + 1;
}

bool newerFirst(const Event& a, const Event& b) {
    if (a.time != b.time) return a.time > b.time;
    return a.id < b.id;
}

bool largerFirst(const Event& a, const Event& b) {
    if (a.value != b.value) return a.value > b.value;
    return a.time > b.time;
}

std::vector<Row> filteredRows(const Source& source, const Pane& pane, const std::vector<Row>& rows) {
    std::vector<Row> out;
    for (const Row& row : rows) {
        if (out.size() >= maxRows) break;
        if (matchesQuery(*source.registry, row.security, pane.query)) out.push_back(row);
    }
    return out;
}

std::vector<EventRow> lastFilter(const Source& source, const Pane& pane, std::vector<EventRow> events,
                                 std::uint64_t now) {
    const Settings settings = settingsOf(pane);
    std::erase_if(events, [&](const EventRow& row) {
        const std::uint64_t age = now > row.event.time ? now - row.event.time : 0;
        return age > eventAgeMs || !matchesQuery(*source.registry, row.security, pane.query) ||
               !filterAdmits(settings.event_filter, row.event.kind) ||
               row.event.value < threshold(settings, row.event.kind);
    });
    return events;
}

void resetState(State& state, const Source& source) {
    state.live = source.liveNetwork;
    state.generation = source.generation;
    state.captured = false;
    state.captureTime = 0;
    state.capturedRows.clear();
    state.capturedEvents.clear();
    state.targets.clear();
}

Settings clampedThresholds(Settings settings, double factor) {
    settings.large_trade_usd = std::clamp(settings.large_trade_usd * factor, 1.0, maxThreshold);
    settings.volume_burst_usd = std::clamp(settings.volume_burst_usd * factor, 1.0, maxThreshold);
    settings.spread_bps = std::clamp(settings.spread_bps * factor, 1e-4, maxSpreadBps);
    settings.depth_drop_percent = std::clamp(settings.depth_drop_percent * factor, 1e-4, maxDepthDropPercent);
    return settings;
}

std::optional<PaneId> firstGroupActive(const workspace::Workspace& ws) {
    const std::optional<workspace::NodeIndex> root = ws.tree().root();
    if (!root) return std::nullopt;
    workspace::NodeIndex at = *root;
    while (const workspace::Split* split = ws.tree().split(at)) at = split->first;
    const workspace::TabGroup* group = ws.tree().group(at);
    if (!group || group->active >= group->panes.size()) return std::nullopt;
    return group->panes[group->active];
}

Pane* boundLivePane(App& app) {
    const std::optional<PaneId> bound = app.panes.bound.pane;
    if (bound && *bound == workspace::settingsPaneId && !app.settingsWindow.open) return nullptr;
    Pane* pane = bound ? pane_actions::paneForId(app, *bound) : nullptr;
    return pane && isLiveMarketsPane(*pane) ? pane : nullptr;
}

} // namespace

bool Settings::valid() const {
    const auto ok = [](double v) { return finitePositive(v) && v <= maxThreshold; };
    return ok(large_trade_usd) && ok(volume_burst_usd) && ok(spread_bps) && ok(depth_drop_percent) &&
           depth_drop_percent <= maxDepthDropPercent && spread_bps <= maxSpreadBps;
}

Settings settingsOf(const Pane& pane) {
    if (!pane.live_markets) return {};
    base::Result<Settings> read = json::readRecord<Settings>(*pane.live_markets);
    return read ? *read : Settings{};
}

void storeSettings(Pane& pane, const Settings& settings) {
    if (base::Result<json::Value> value = json::parse(json::writeRecordText(settings)))
        pane.live_markets = std::move(*value);
}

std::optional<double> Row::change(Window window) const {
    switch (window) {
    case Window::m1:
        return change1m;
    case Window::m5:
        return change5m;
    case Window::h24:
        return change24h;
    }
    return std::nullopt;
}

Criteria criteriaOf(const Settings& settings, bool apply) {
    return {{settings.large_trade_usd, settings.volume_burst_usd, settings.spread_bps,
             settings.depth_drop_percent},
            settings.event_filter,
            apply};
}

bool Source::streaming() const { return stream && stream->active() && stream->live() == liveNetwork; }

bool Source::connected() const { return streaming() && !offline && stream->mainLane().connected; }

Source sourceOf(const App& app) {
    Source source;
    source.stream = app.feed.stream ? &*app.feed.stream : nullptr;
    source.registry = &app.registry;
    source.slots = &app.securitySlots;
    source.watch = app.watchlist.items();
    source.offline = app.session.offline;
    source.liveNetwork = app.view.liveNetwork();
    source.generation = app.workspaceGeneration.value();
    source.nowMs = app.clock.unixMilliseconds();
    return source;
}

std::optional<double> metricValue(const Row& row, const Settings& settings) {
    switch (settings.metric) {
    case Metric::change:
        return row.change(settings.window);
    case Metric::volume:
        return row.dayVolume;
    case Metric::open_interest:
        return row.openInterest;
    case Metric::funding:
        return row.funding ? std::optional{*row.funding * 100} : std::nullopt;
    }
    return std::nullopt;
}

bool isLiveMarketsPane(const Pane& pane) {
    return pane.kind == PaneKind::heatmap || pane.kind == PaneKind::radar || pane.kind == PaneKind::funding;
}

bool matchesQuery(const market::securities::Registry& registry, std::size_t index, std::string_view query) {
    const market::securities::Symbol* record = registry.at(index);
    if (!record || !record->contract) return false;
    if (query.empty()) return true;
    using base::ascii::containsIgnoringCase;
    return containsIgnoringCase(record->key, query) || containsIgnoringCase(*record->contract, query) ||
           containsIgnoringCase(record->name, query);
}

std::vector<std::size_t> collectInterest(const Source& source, const Pane& pane) {
    std::vector<std::size_t> out;
    if (!isLiveMarketsPane(pane) || !source.registry) return out;
    const market::securities::Registry& registry = *source.registry;
    const auto add = [&](std::size_t index) {
        if (out.size() < maxContracts && std::ranges::find(out, index) == out.end() &&
            matchesQuery(registry, index, pane.query))
            out.push_back(index);
    };
    for (const std::size_t index : source.watch) add(index);
    if (!pane.symbol.empty())
        if (const std::optional<std::size_t> index = registry.find(pane.symbol))
            // A symbol whose slot could not be made is left out.
            if (!source.slots || *index < source.slots->size()) add(*index);
    if (!pane.query.empty()) {
        std::optional<std::size_t> found = registry.findContract(pane.query);
        if (!found) found = registry.find(pane.query);
        if (found) add(*found);
    }
    if (out.empty() && pane.query.empty()) {
        for (const std::string_view key : defaultContracts) {
            const std::optional<std::size_t> index = registry.find(key);
            if (index && registry.record(*index).contract) add(*index);
        }
    }
    return out;
}

void registerSymbol(App& app, const Pane& pane) {
    if (!isLiveMarketsPane(pane) || pane.symbol.empty()) return;
    if (!app.registry.find(pane.symbol))
        // Text that names no security is simply not watched.
        if (!market::securities::registerText(app.registry, pane.symbol)) return;
    if (const base::Result<void> grown = security_lookup::ensureSlots(app); !grown)
        app.status.show(grown.error());
}

Interest marketInterest(App& app) {
    Interest interest;
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return interest;
    std::vector<const Pane*> shown;
    for (const Pane& pane : ws->panes()) {
        if (!isLiveMarketsPane(pane)) continue;
        if (!pane.floating) {
            const std::optional<workspace::NodeIndex> index = ws->tree().groupOf(pane.id);
            const workspace::TabGroup* group = index ? ws->tree().group(*index) : nullptr;
            if (!group || group->active >= group->panes.size() || group->panes[group->active] != pane.id)
                continue;
        }
        shown.push_back(&pane);
    }
    for (const Pane* pane : shown) registerSymbol(app, *pane);
    const Source source = sourceOf(app);
    for (const Pane* shownPane : shown) {
        const Pane& pane = *shownPane;
        std::vector<std::size_t>& into = pane.kind == PaneKind::radar ? interest.flows : interest.contexts;
        for (const std::size_t index : collectInterest(source, pane))
            if (into.size() < maxContracts && std::ranges::find(into, index) == into.end())
                into.push_back(index);
    }
    return interest;
}

std::vector<Row> captureRows(const Source& source, const Pane& pane) {
    std::vector<Row> rows;
    const std::uint64_t now = source.nowMs;
    for (const std::size_t index : collectInterest(source, pane)) {
        const market::securities::Symbol* record = source.registry->at(index);
        const std::optional<std::string_view> contract = record ? contractOf(*record) : std::nullopt;
        if (!contract) continue;
        Row row{.security = index, .contract = std::string{*contract}, .live = source.liveNetwork};
        const market::activity::History* history = nullptr;
        bool hasContext = false;
        if (source.streaming()) {
            if (const market::public_stream::Metric* metric = source.stream->metric(index)) {
                hasContext = metric->time > 0;
                row.mark = metric->markPx;
                row.oracle = metric->oraclePx;
                row.previousDay = metric->prevDayPx;
                row.dayVolume = metric->dayNtlVlm;
                row.openInterest = metric->openInterest;
                row.funding = metric->funding;
                row.contextReceivedMs = metric->time;
                const market::activity::History* h = metric->history.get();
                if (h && h->identity().live() == row.live && h->identity().contract() == row.contract)
                    history = h;
            }
        }
        if (history) {
            const auto samples = history->samples();
            row.retainedSamples = samples.size();
            row.droppedSamples = history->droppedSamples();
            row.gapCount = history->gaps().size();
            if (!samples.empty()) {
                row.fromMs = samples[0].time;
                row.toMs = samples[samples.size() - 1].time;
                if (!hasContext) {
                    const market::activity::Sample& last = samples[samples.size() - 1];
                    row.mark = last.mark;
                    row.funding = last.funding;
                    row.openInterest = last.openInterest;
                    row.dayVolume = last.dayVolume;
                    row.oracle.reset();
                    row.previousDay.reset();
                    row.contextReceivedMs = last.time;
                }
                const std::size_t n = samples.size();
                const std::size_t m = std::min(n, maxSamples);
                for (std::size_t k = 0; k < m; ++k) {
                    const std::size_t at = m == 1 ? 0 : k * (n - 1) / (m - 1);
                    Sample copied{samples[at], false};
                    if (k > 0) {
                        const std::uint64_t previous = row.samples.back().sample.time;
                        copied.gapBeforeSample = previous < history->gaps().droppedMark() ||
                                                 inGap(history->gaps(), previous, copied.sample.time);
                    }
                    row.samples.push_back(copied);
                }
            }
        }
        row.markTimestampMs = row.contextReceivedMs;
        const market::security_slots::SecuritySlot* quoted = source.slots ? source.slots->at(index) : nullptr;
        if (!source.offline && source.connected() && quoted) {
            const market::security_slots::SecuritySlot& slot = *quoted;
            const std::uint64_t quoteMs =
                static_cast<std::uint64_t>(std::max<std::int64_t>(slot.streamedTime, 0)) *
                base::clock_units::msPerSecond;
            if (slot.streamed && slot.streamedPrice && quoteMs > 0 && quoteMs <= now + quoteAheadMs &&
                now < quoteMs + quoteStaleMs) {
                row.mark = slot.streamedPrice;
                row.markTimestampMs = quoteMs;
            }
        }
        row.fresh = source.connected() && row.contextReceivedMs > 0 && row.contextReceivedMs <= now &&
                    now - row.contextReceivedMs < freshMs;
        const bool changes = row.fresh && history && history->live() && row.markTimestampMs > 0 &&
                             row.markTimestampMs <= now && now - row.markTimestampMs < freshMs && row.mark;
        if (changes) {
            if (row.previousDay) {
                const std::optional<double> day =
                    market::activity::changePercent(*row.mark, *row.previousDay);
                row.change24h = day;
            }
            const auto windowChange = [&](std::uint64_t span) -> std::optional<double> {
                if (row.markTimestampMs < span) return std::nullopt;
                const std::uint64_t target = row.markTimestampMs - span;
                if (target < history->gaps().droppedMark() ||
                    inGap(history->gaps(), target, row.markTimestampMs))
                    return std::nullopt;
                const auto samples = history->samples();
                for (std::size_t i = samples.size(); i-- > 0;) {
                    const market::activity::Sample& sample = samples[i];
                    if (sample.time > target) continue;
                    if (target - sample.time >= freshMs || !sample.mark) return std::nullopt;
                    return market::activity::changePercent(*row.mark, *sample.mark);
                }
                return std::nullopt;
            };
            row.change1m = windowChange(m1Ms);
            row.change5m = windowChange(m5Ms);
        }
        rows.push_back(std::move(row));
        if (rows.size() >= maxRows) break;
    }
    return rows;
}

std::vector<EventRow> captureEvents(const Source& source, const Pane& pane, const Criteria& criteria) {
    std::vector<EventRow> result;
    if (!source.streaming()) return result;
    const std::uint64_t now = source.nowMs;
    const std::vector<std::size_t> contracts = collectInterest(source, pane);
    // The events are ranked by reference, and only those kept become rows: a frame of the radar
    // under load weighs thousands of events and shows a few hundred. Stable sorts keep events that
    // rank equal in the order of the contracts and of each contract's list.
    struct Candidate {
        std::size_t index;
        const market::public_stream::FlowSlot* slot;
        const Event* event;
    };
    const auto by = [](auto order) {
        return [order](const Candidate& a, const Candidate& b) { return order(*a.event, *b.event); };
    };
    std::vector<Candidate> kept;
    std::vector<Candidate> ofKind;
    for (std::size_t k = 0; k < market::activity::eventKindCount; ++k) {
        const auto kind = static_cast<EventKind>(k);
        ofKind.clear();
        for (const std::size_t index : contracts) {
            const market::public_stream::FlowSlot* slot = source.stream->flow(index);
            if (!slot || slot->radar.identity().live() != source.liveNetwork) continue;
            for (const Event& event : slot->radar.events(kind)) {
                const std::uint64_t age = now > event.time ? now - event.time : 0;
                if (age > eventAgeMs) continue;
                if (criteria.apply) {
                    if (criteria.filter != EventFilter::all && !filterAdmits(criteria.filter, kind)) continue;
                    if (event.value < criteria.thresholds[k]) continue;
                }
                ofKind.push_back({index, slot, &event});
            }
        }
        if (criteria.apply)
            std::ranges::stable_sort(ofKind, by(newerFirst));
        else
            std::ranges::stable_sort(ofKind, by(largerFirst));
        const std::size_t keep = std::min(ofKind.size(), maxEventsPerKind);
        kept.insert(kept.end(), ofKind.begin(), ofKind.begin() + static_cast<std::ptrdiff_t>(keep));
    }
    std::ranges::stable_sort(kept, by(newerFirst));
    kept.resize(std::min(kept.size(), maxEvents));
    result.reserve(kept.size());
    for (const Candidate& candidate : kept) {
        const auto& identity = candidate.slot->radar.identity();
        result.push_back(
            {candidate.index, std::string{identity.contract()}, identity.live(), *candidate.event});
    }
    return result;
}

State& stateOf(States& states, const Source& source, PaneId pane) {
    std::unique_ptr<State>& slot = states.panes[pane];
    if (!slot) {
        slot = std::make_unique<State>();
        resetState(*slot, source);
    }
    if (slot->live != source.liveNetwork || slot->generation != source.generation) resetState(*slot, source);
    return *slot;
}

const State* currentState(const States& states, const Source& source, PaneId pane) {
    const auto found = states.panes.find(pane);
    if (found == states.panes.end() || !found->second) return nullptr;
    const State& state = *found->second;
    if (state.live != source.liveNetwork || state.generation != source.generation) return nullptr;
    return &state;
}

base::Result<void> capture(State& state, const Source& source, const Pane& pane) try {
    std::vector<Row> rows = captureRows(source, pane);
    std::vector<EventRow> events = captureEvents(source, pane, {});
    state.capturedRows = std::move(rows);
    state.capturedEvents = std::move(events);
    state.captureTime = source.nowMs;
    state.captured = true;
    return {};
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

base::Result<void> setPaused(States& states, const Source& source, Pane& pane, bool paused) try {
    State& state = stateOf(states, source, pane.id);
    Settings settings = settingsOf(pane);
    if (paused) {
        if (!(settings.paused && state.captured)) TRY(capture(state, source, pane));
    } else {
        state.captured = false;
        state.capturedRows.clear();
        state.capturedEvents.clear();
    }
    settings.paused = paused;
    storeSettings(pane, settings);
    return {};
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

std::vector<Row> rowsFor(States& states, const Source& source, const Pane& pane) {
    if (!settingsOf(pane).paused) return captureRows(source, pane);
    const State& state = stateOf(states, source, pane.id);
    if (!state.captured) return {};
    return filteredRows(source, pane, state.capturedRows);
}

std::vector<EventRow> eventsFor(States& states, const Source& source, const Pane& pane) {
    const Settings settings = settingsOf(pane);
    if (!settings.paused)
        return lastFilter(source, pane, captureEvents(source, pane, criteriaOf(settings, true)),
                          source.nowMs);
    const State& state = stateOf(states, source, pane.id);
    if (!state.captured) return {};
    return lastFilter(source, pane, state.capturedEvents, state.captureTime);
}

FieldResult field(States& states, const Source& source, Pane& pane, std::string_view key,
                  std::string_view value) {
    if (!isLiveMarketsPane(pane)) return {};
    Settings settings = settingsOf(pane);
    const auto store = [&](Settings changed) -> FieldResult {
        if (!changed.valid()) return {Error::InvalidPanePreferences, true};
        storeSettings(pane, changed);
        pane.scroll = 0;
        return {Error::none, true};
    };
    if (key == "live.query") {
        if (value.size() > workspace::maxQueryBytes || !base::utf8::valid(value) ||
            value.find('\0') != std::string_view::npos)
            return {Error::InvalidQuery, true};
        pane.query = value;
        pane.scroll = 0;
        return {Error::none, true};
    }
    if (key == "live.paused") {
        if (value != "true" && value != "false") return {Error::InvalidBoolean, true};
        if (const base::Result<void> set = setPaused(states, source, pane, value == "true"); !set)
            return {set.error(), true};
        return {Error::none, true};
    }
    if (key == "live.metric") {
        const std::optional<Metric> metric = tagged<Metric>(value);
        if (!metric) return {Error::InvalidMetric, true};
        settings.metric = *metric;
        return store(settings);
    }
    if (key == "live.window") {
        const std::optional<Window> window = tagged<Window>(value);
        if (!window) return {Error::InvalidWindow, true};
        settings.window = *window;
        return store(settings);
    }
    if (key == "radar.filter") {
        const std::optional<EventFilter> filter = tagged<EventFilter>(value);
        if (!filter) return {Error::InvalidEventFilter, true};
        settings.event_filter = *filter;
        return store(settings);
    }
    double* target = key == "radar.large_trade_usd"      ? &settings.large_trade_usd
                     : key == "radar.volume_burst_usd"   ? &settings.volume_burst_usd
                     : key == "radar.spread_bps"         ? &settings.spread_bps
                     : key == "radar.depth_drop_percent" ? &settings.depth_drop_percent
                                                         : nullptr;
    if (!target) return {};
    const std::optional<double> parsed = number(value);
    if (!parsed) return {Error::InvalidThreshold, true};
    *target = *parsed;
    return store(settings);
}

std::optional<std::string_view> inputField(ui::ActionId local) {
    if (local < action_range::id(LiveMarkets::query) ||
        local >= action_range::id(LiveMarkets::query) + static_cast<ui::ActionId>(fieldKeys.size()))
        return std::nullopt;
    return fieldKeys[static_cast<std::size_t>(local - action_range::id(LiveMarkets::query))];
}

std::optional<base::Result<void>> input(App& app, ui::ActionId local, std::string_view text) {
    const std::optional<std::string_view> key = inputField(local);
    if (!key) return std::nullopt;
    Pane* pane = boundLivePane(app);
    if (!pane) return std::nullopt;
    const FieldResult result = field(app.liveMarkets, sourceOf(app), *pane, *key, text);
    if (result.error != Error::none) return base::fail(result.error);
    app.panes.bound.listOffset = pane->scroll;
    return base::Result<void>{};
}

std::optional<base::Result<void>> action(App& app, ui::ActionId local) {
    if (!actions::range::liveMarkets.contains(local)) return std::nullopt;
    Pane* pane = boundLivePane(app);
    if (!pane) return base::Result<void>{};
    registerSymbol(app, *pane);
    const Source source = sourceOf(app);
    State& state = stateOf(app.liveMarkets, source, pane->id);
    Settings settings = settingsOf(*pane);
    base::Result<void> result;
    const auto setting = [&](std::string_view key, std::string_view value) {
        const FieldResult set = field(app.liveMarkets, source, *pane, key, value);
        if (set.error != Error::none) result = base::fail(set.error);
    };
    if (local == action_range::id(LiveMarkets::pause)) {
        result = setPaused(app.liveMarkets, source, *pane, !settings.paused);
    } else if (local == action_range::id(LiveMarkets::halve) ||
               local == action_range::id(LiveMarkets::doubled)) {
        storeSettings(*pane,
                      clampedThresholds(settings, local == action_range::id(LiveMarkets::halve) ? 0.5 : 2));
    } else if (local == action_range::id(LiveMarkets::limits)) {
        state.limitsShown = !state.limitsShown;
    } else if (local == action_range::id(LiveMarkets::reset)) {
        const Settings defaults;
        settings.large_trade_usd = defaults.large_trade_usd;
        settings.volume_burst_usd = defaults.volume_burst_usd;
        settings.spread_bps = defaults.spread_bps;
        settings.depth_drop_percent = defaults.depth_drop_percent;
        storeSettings(*pane, settings);
    } else if (local == action_range::id(LiveMarkets::clearQuery)) {
        pane->query.clear();
    } else if (local == action_range::id(LiveMarkets::live)) {
        flow_cursor::clear(app, *pane);
    } else if (local >= action_range::id(LiveMarkets::firstTarget) &&
               local < action_range::id(LiveMarkets::firstTarget) + static_cast<ui::ActionId>(maxTargets)) {
        const auto number = static_cast<std::size_t>(local - action_range::id(LiveMarkets::firstTarget));
        if (number >= state.targets.size()) return base::Result<void>{};
        const Target target = state.targets[number];
        const market::securities::Symbol* record = app.registry.at(target.security);
        if (!record || !record->contract || *record->contract != target.contract ||
            target.live != source.liveNetwork)
            return base::Result<void>{};
        if (pane->kind == PaneKind::radar && target.event) {
            result = inspectRadarEvent(app, *pane, target);
        } else {
            // The cell opens its security by index, whatever the security is called.
            result = commands::execute(app, command::securityCommand(app.registry, target.security) + " GP");
        }
        return result;
    } else if (const auto metric = chosenTag<Metric, LiveMarkets::metric>(local)) {
        setting("live.metric", *metric);
    } else if (const auto window = chosenTag<Window, LiveMarkets::window>(local)) {
        setting("live.window", *window);
    } else if (const auto filter = chosenTag<EventFilter, LiveMarkets::filter>(local)) {
        setting("radar.filter", *filter);
    } else {
        return std::nullopt;
    }
    pane->scroll = 0;
    app.panes.bound.listOffset = 0;
    return result;
}

base::Result<void> inspectRadarEvent(App& app, const Pane& pane, const Target& target) {
    if (!target.event) return base::fail(Error::MissingRadarEvent);
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return base::fail(Error::WorkspaceUnavailable);
    const Event& event = *target.event;
    // A burst is measured over the burst window before it; every other event is one instant.
    const std::uint64_t from = event.kind == EventKind::volume_burst
                                   ? std::max<std::uint64_t>(event.time, burstWindowMs + 1) - burstWindowMs
                                   : event.time;
    const flow_cursor::Request window{target.contract, from, event.time + 1, event.time, {}, {}, target.live};
    if (pane.link) {
        for (const Pane& other : ws->panes()) {
            const bool shows =
                other.kind == PaneKind::chart || other.kind == PaneKind::book || other.kind == PaneKind::tape;
            if (other.id == pane.id || !shows || other.link != pane.link) continue;
            TRY(flow_cursor::jumpLinked(app, pane, window));
            const Pane* radar = ws->pane(pane.id);
            if (!radar) return base::fail(Error::UnknownPane);
            return flow_cursor::select(app, *radar, window, true);
        }
    }
    const std::string key{app.registry.record(target.security).key};
    std::optional<PaneId> tape;
    for (const Pane& other : ws->panes())
        if (other.kind == PaneKind::tape && !other.link) {
            tape = other.id;
            break;
        }
    if (!tape) {
        // A floating radar has no place in the dock: the tape goes beside the active pane of the
        // first group, reached through first children from the root.
        const std::optional<PaneId> anchor = pane.floating ? firstGroupActive(*ws) : std::optional{pane.id};
        tape = TRY(pane_actions::addDockedPane(app, PaneKind::tape, key, workspace::DockZone::right, anchor));
    }
    Pane* shown = ws->pane(*tape);
    if (!shown) return base::fail(Error::UnknownPane);
    TRY(shown->setSymbol(key));
    TRY(flow_cursor::select(app, *shown, window, true));
    TRY(pane_actions::focusPane(app, *tape));
    return {};
}

} // namespace app::panes::live_markets
